/*
 * Finds SOAP elements by local name, the part of a tag after its first colon, so any prefix or
 * none matches.
 */
#include "support/xml_local_names.h"

namespace vantrel {

std::string_view LocalName(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    // Only the first colon splits: "a:b:c" gives "b:c".
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node ElementChild(const pugi::xml_node& node, std::string_view localName) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        // Only element nodes count; text, comments and processing instructions are skipped.
        if (child.type() == pugi::node_element &&
            (localName.empty() || LocalName(child) == localName)) {
            return child;
        }
    }
    return {};
}

pugi::xml_node FindDescendant(const pugi::xml_node& from, std::string_view localName) {
    if (!from) return {};
    return from.find_node([localName](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && LocalName(node) == localName;
    });
}

pugi::xml_node SoapBody(const pugi::xml_document& document) {
    const pugi::xml_node envelope = document.document_element();
    // Only the document element is checked, so a Body is found only as a direct child of a root
    // Envelope.
    if (LocalName(envelope) != "Envelope") return {};
    return ElementChild(envelope, "Body");
}

}  // namespace vantrel
