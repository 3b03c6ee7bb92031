/*
 * Parses a SOAP body with pugixml into the local name of the Body's first element, that element's
 * child values, and any fault. The xml_local_names helpers are used throughout, so namespace
 * prefixes never matter.
 */
#include "support/soap_message.h"

#include <pugixml.hpp>

#include <algorithm>

#include "platform/limits.h"
#include "support/xml_local_names.h"

namespace vantrel {

// Searches in document order, so a repeated name yields its first occurrence.
std::string SoapMessage::Value(std::string_view localName) const {
    for (const auto& [name, text] : values) {
        if (name == localName) return text;
    }
    return {};
}

std::optional<SoapMessage> ReadSoapMessage(std::string_view body,
                                           std::initializer_list<std::string_view> wanted) {
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    SoapMessage message;
    const pugi::xml_node soapBody = SoapBody(document);
    const pugi::xml_node element = ElementChild(soapBody);
    message.element = LocalName(element);
    // One pass over the children, keeping a bounded number: a hostile
    // answer may hold millions, and each lookup walks the kept ones.
    std::vector<std::string_view> missing(wanted);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string name(LocalName(child));
        const auto found = std::find(missing.begin(), missing.end(), name);
        const bool isWanted = found != missing.end();
        // A wanted name is struck off at its first sight, so only that occurrence gets past the
        // cap; later duplicates count like any other child.
        if (isWanted) missing.erase(found);
        if (message.values.size() < limits::kMaxActionResponseValues || isWanted) {
            message.values.emplace_back(name, child.text().get());
        } else if (missing.empty()) {
            // Stops once the cap is full and no wanted name is still missing.
            break;
        }
    }
    if (const pugi::xml_node fault = FindDescendant(soapBody, "Fault")) {
        SoapFault parsed;
        // A missing errorCode gives 0.
        parsed.code = FindDescendant(fault, "errorCode").text().as_int(0);
        parsed.description = FindDescendant(fault, "errorDescription").text().get();
        if (parsed.description.empty())
            parsed.description = FindDescendant(fault, "faultstring").text().get();
        message.fault = std::move(parsed);
    }
    return message;
}

}  // namespace vantrel
