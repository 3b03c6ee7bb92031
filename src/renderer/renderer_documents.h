#pragma once

#include <string_view>

namespace vantrel::renderer {

// The fixed documents of the emulated renderer, in renderer_documents.cpp.
extern const std::string_view kDescriptionTemplate;
extern const std::string_view kServiceDescription;
extern const std::string_view kSetResponse;
extern const std::string_view kTransportInfoResponse;
extern const std::string_view kMediaInfoResponseTemplate;

// The paths it serves, in the order they are bound.
inline constexpr std::string_view kDescriptionPath = "/description.xml";
inline constexpr std::string_view kServiceDescriptionPath = "/AVTransport.scpd.xml";
inline constexpr std::string_view kAvTransportControlPath =
    "/_urn:schemas-upnp-org:service:AVTransport_control";
inline constexpr std::string_view kConnectionManagerControlPath =
    "/_urn:schemas-upnp-org:service:ConnectionManager_control";
inline constexpr std::string_view kRenderingControlControlPath =
    "/_urn:schemas-upnp-org:service:RenderingControl_control";

// The name the program's renderer is announced under.
inline constexpr std::string_view kFriendlyName = "Quorlen";

}  // namespace vantrel::renderer
