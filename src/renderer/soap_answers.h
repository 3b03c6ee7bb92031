#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/upnp_error.h"

namespace vantrel {

// A SOAP answer in the layout of the renderer's fixed documents: the
// response element "u:<action>Response" of `serviceType`, with one child per
// value (escaped here), or empty start and end tags on one line.
std::string SoapAnswer(std::string_view serviceType, std::string_view action,
                       const std::vector<std::pair<std::string, std::string>>& values = {});

// A UPnP error answer (sent with HTTP status 500).
std::string SoapFaultAnswer(UpnpError error);

// A GENA property set: one e:property per (name, value), values escaped.
std::string EventPropertySet(const std::vector<std::pair<std::string, std::string>>& properties);

}  // namespace vantrel
