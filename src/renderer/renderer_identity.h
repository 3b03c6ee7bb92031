/*
 * Names the emulated renderer as its description, search answers and announcements present it: the
 * friendly name, the MediaRenderer device type, the three service types written out in full, the
 * first port it tries, and its URL paths. Each control and event path is a slash and an
 * underscore, then the service URN without its ":1" version, then "_control" or "_event".
 */
#pragma once

#include <string_view>

namespace vantrel::renderer {

// Who the emulated renderer is, as its description, its search answers and
// its announcements name it.
inline constexpr std::string_view kFriendlyName = "Quorlen";
inline constexpr std::string_view kDeviceType = "urn:schemas-upnp-org:device:MediaRenderer:1";
inline constexpr std::string_view kAvTransportType = "urn:schemas-upnp-org:service:AVTransport:1";
inline constexpr std::string_view kConnectionManagerType =
    "urn:schemas-upnp-org:service:ConnectionManager:1";
inline constexpr std::string_view kRenderingControlType =
    "urn:schemas-upnp-org:service:RenderingControl:1";

// It takes the first free port of ten from here.
inline constexpr int kFirstPort = 18889;

// The paths it serves.
inline constexpr std::string_view kDescriptionPath = "/description.xml";
// Each description path is the service's short name followed by ".scpd.xml".
inline constexpr std::string_view kAvTransportDescriptionPath = "/AVTransport.scpd.xml";
inline constexpr std::string_view kConnectionManagerDescriptionPath = "/ConnectionManager.scpd.xml";
inline constexpr std::string_view kRenderingControlDescriptionPath = "/RenderingControl.scpd.xml";
inline constexpr std::string_view kAvTransportControlPath =
    "/_urn:schemas-upnp-org:service:AVTransport_control";
inline constexpr std::string_view kConnectionManagerControlPath =
    "/_urn:schemas-upnp-org:service:ConnectionManager_control";
inline constexpr std::string_view kRenderingControlControlPath =
    "/_urn:schemas-upnp-org:service:RenderingControl_control";
// Subscription requests arrive on these three paths, one for each service.
inline constexpr std::string_view kAvTransportEventPath =
    "/_urn:schemas-upnp-org:service:AVTransport_event";
inline constexpr std::string_view kConnectionManagerEventPath =
    "/_urn:schemas-upnp-org:service:ConnectionManager_event";
inline constexpr std::string_view kRenderingControlEventPath =
    "/_urn:schemas-upnp-org:service:RenderingControl_event";

}  // namespace vantrel::renderer
