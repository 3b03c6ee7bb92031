#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// The UPnP error of a SOAP fault: its errorCode and errorDescription (the
// faultstring when there is no description).
struct SoapFault {
    int code = 0;
    std::string description;
};

// What one SOAP message carries, read by local element names whatever
// prefixes the other side writes (s:, SOAP-ENV:, u:, m:, none): the Body's
// first element (an action, its response, or a Fault) and that element's
// children. Requests to the emulated renderer and answers from renderers are
// read by this one reader.
struct SoapMessage {
    // The local name of the Body's first element: "SetAVTransportURI",
    // "GetMediaInfoResponse", "Fault"; empty without an Envelope and Body.
    std::string element;
    // Its child elements as (local name, text), in document order, at most
    // limits::kMaxActionResponseValues of them, and after those the first of
    // each name the reader was asked to find wherever it stands.
    std::vector<std::pair<std::string, std::string>> values;
    // The fault anywhere in the Body.
    std::optional<SoapFault> fault;

    // The text of the first value with that local name; empty when none.
    std::string Value(std::string_view localName) const;
};

// Reads a SOAP message; nothing when the bytes are not well-formed XML.
// Entities are decoded; DTD entity declarations are never expanded. The
// arguments named in `wanted` are read even when they follow more children
// than are otherwise kept (a controller padding its request).
std::optional<SoapMessage> ReadSoapMessage(std::string_view body,
                                           std::initializer_list<std::string_view> wanted = {});

}  // namespace vantrel
