#include "support/soap_message.h"

#include <pugixml.hpp>

#include "platform/limits.h"
#include "support/xml_local_names.h"

namespace vantrel {

std::string SoapMessage::Value(std::string_view localName) const {
    for (const auto& [name, text] : values) {
        if (name == localName) return text;
    }
    return {};
}

std::optional<SoapMessage> ReadSoapMessage(std::string_view body) {
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    SoapMessage message;
    const pugi::xml_node soapBody = SoapBody(document);
    const pugi::xml_node element = ElementChild(soapBody);
    message.element = LocalName(element);
    // One pass over the children, bounded: a hostile answer may hold millions.
    for (pugi::xml_node child = element.first_child();
         child && message.values.size() < limits::kMaxActionResponseValues;
         child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            message.values.emplace_back(LocalName(child), child.text().get());
    }
    if (const pugi::xml_node fault = FindDescendant(soapBody, "Fault")) {
        SoapFault parsed;
        parsed.code = FindDescendant(fault, "errorCode").text().as_int(0);
        parsed.description = FindDescendant(fault, "errorDescription").text().get();
        if (parsed.description.empty())
            parsed.description = FindDescendant(fault, "faultstring").text().get();
        message.fault = std::move(parsed);
    }
    return message;
}

}  // namespace vantrel
