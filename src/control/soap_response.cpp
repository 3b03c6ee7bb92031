#include "control/soap_response.h"

#include <pugixml.hpp>

namespace vantrel {
namespace {

std::string_view LocalName(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first element below `from`, in document order, with that local name.
// pugixml walks the tree without recursion, so hostile nesting is harmless.
pugi::xml_node FindDescendant(const pugi::xml_node& from, std::string_view localName) {
    if (!from) return {};
    return from.find_node([localName](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && LocalName(node) == localName;
    });
}

// The SOAP Body of an answer, or an empty node.
pugi::xml_node SoapBody(const pugi::xml_document& document) {
    const pugi::xml_node envelope = document.document_element();
    if (LocalName(envelope) != "Envelope") return {};
    for (pugi::xml_node child = envelope.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalName(child) == "Body") return child;
    }
    return {};
}

bool Load(pugi::xml_document& document, std::string_view body) {
    return static_cast<bool>(
        document.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8));
}

}  // namespace

std::optional<SoapFault> ParseSoapFault(std::string_view body) {
    pugi::xml_document document;
    if (!Load(document, body)) return std::nullopt;
    const pugi::xml_node fault = FindDescendant(SoapBody(document), "Fault");
    if (!fault) return std::nullopt;
    SoapFault parsed;
    parsed.code = FindDescendant(fault, "errorCode").text().as_int(0);
    parsed.description = FindDescendant(fault, "errorDescription").text().get();
    if (parsed.description.empty())
        parsed.description = FindDescendant(fault, "faultstring").text().get();
    return parsed;
}

std::string SoapResponseValue(std::string_view body, std::string_view localName) {
    pugi::xml_document document;
    if (!Load(document, body)) return {};
    return FindDescendant(SoapBody(document), localName).text().get();
}

}  // namespace vantrel
