#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vantrel {

// What a controller's SOAP request asks: the action's name and, for
// SetAVTransportURI, the CurrentURI text with entities decoded.
struct RendererRequest {
    std::string action;
    std::string currentUri;
    // The action's arguments by local name; from a body that is no
    // well-formed XML, the URI arguments found whole in it.
    std::map<std::string, std::string> arguments;

    // The argument of that local name; empty when absent.
    std::string Argument(const std::string& name) const;
};

// Reads the body as XML and matches the action and CurrentURI by local name,
// whatever prefixes and line breaks the controller uses; a body that is not
// well-formed XML is read by text ("Body>" ... "</s:Body", "<u:" ... "xmlns").
RendererRequest ParseRendererRequest(std::string_view body);

}  // namespace vantrel
