/*
 * Parses SOAP answer bodies with pugixml, reading them as UTF-8 and finding elements by local
 * name, so any namespace prefix matches.
 */
#include "control/soap_response.h"

#include <pugixml.hpp>

#include "devices/xml_local_names.h"

namespace vantrel {
namespace {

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
    // A missing or non-numeric errorCode gives 0.
    parsed.code = FindDescendant(fault, "errorCode").text().as_int(0);
    parsed.description = FindDescendant(fault, "errorDescription").text().get();
    // A fault without a UPnP errorDescription falls back to the SOAP faultstring.
    if (parsed.description.empty())
        parsed.description = FindDescendant(fault, "faultstring").text().get();
    return parsed;
}

std::string SoapResponseValue(std::string_view body, std::string_view localName) {
    pugi::xml_document document;
    // A body that is not XML yields empty text, just as a missing element does.
    if (!Load(document, body)) return {};
    return FindDescendant(SoapBody(document), localName).text().get();
}

}  // namespace vantrel
