#pragma once

#include <string_view>

namespace vantrel::renderer {

// The fixed documents of the emulated renderer, in renderer_documents.cpp.
extern const std::string_view kDescriptionTemplate;
extern const std::string_view kServiceDescription;
extern const std::string_view kConnectionManagerDescription;
extern const std::string_view kRenderingControlDescription;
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
inline constexpr std::string_view kConnectionManagerDescriptionPath = "/ConnectionManager.scpd.xml";
inline constexpr std::string_view kRenderingControlDescriptionPath = "/RenderingControl.scpd.xml";
inline constexpr std::string_view kAvTransportEventPath = "/_urn:schemas-upnp-org:service:AVTransport_event";
inline constexpr std::string_view kConnectionManagerEventPath =
    "/_urn:schemas-upnp-org:service:ConnectionManager_event";
inline constexpr std::string_view kRenderingControlEventPath =
    "/_urn:schemas-upnp-org:service:RenderingControl_event";

// The renderer's identity, as announced and searched for.
inline constexpr std::string_view kUuid = "uuid:KMTZKMTZKMTZ";
inline constexpr std::string_view kDeviceType = "urn:schemas-upnp-org:device:MediaRenderer:1";
inline constexpr std::string_view kAvTransportType = "urn:schemas-upnp-org:service:AVTransport:1";
inline constexpr std::string_view kConnectionManagerType =
    "urn:schemas-upnp-org:service:ConnectionManager:1";
inline constexpr std::string_view kRenderingControlType = "urn:schemas-upnp-org:service:RenderingControl:1";

// The name the program's renderer is announced under.
inline constexpr std::string_view kFriendlyName = "Quorlen";

}  // namespace vantrel::renderer
