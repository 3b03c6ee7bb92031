#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The UPnP error of a SOAP fault: its errorCode and errorDescription.
struct SoapFault {
    int code = 0;
    std::string description;
};

// The fault in a SOAP answer, found by local element names whatever prefixes
// the device uses; nothing when the body is no fault (or not XML).
std::optional<SoapFault> ParseSoapFault(std::string_view body);

// The text of the first element named `localName` (any prefix) inside the
// SOAP Body, such as CurrentTransportState; empty when there is none.
std::string SoapResponseValue(std::string_view body, std::string_view localName);

}  // namespace vantrel
