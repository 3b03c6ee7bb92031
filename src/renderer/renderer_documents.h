/*
 * Declares the emulated renderer's fixed texts, which are defined in another translation unit,
 * together with the URL paths it serves, the service types it announces and its friendly name. The
 * request handler compares request paths against these values exactly, so a path that differs by
 * one character is not recognised. The three service types are taken by index from
 * ssdp::kRendererServiceTypes, so the order of that array decides which type each constant gets.
 */
#pragma once

#include <string_view>

#include "ssdp/ssdp_messages.h"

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
// Served as the AVTransport service description; the other two services have their own description
// paths below.
inline constexpr std::string_view kServiceDescriptionPath = "/AVTransport.scpd.xml";
inline constexpr std::string_view kAvTransportControlPath =
    "/_urn:schemas-upnp-org:service:AVTransport_control";
inline constexpr std::string_view kConnectionManagerControlPath =
    "/_urn:schemas-upnp-org:service:ConnectionManager_control";
inline constexpr std::string_view kRenderingControlControlPath =
    "/_urn:schemas-upnp-org:service:RenderingControl_control";
inline constexpr std::string_view kConnectionManagerDescriptionPath = "/ConnectionManager.scpd.xml";
inline constexpr std::string_view kRenderingControlDescriptionPath = "/RenderingControl.scpd.xml";
inline constexpr std::string_view kAvTransportEventPath =
    "/_urn:schemas-upnp-org:service:AVTransport_event";
inline constexpr std::string_view kConnectionManagerEventPath =
    "/_urn:schemas-upnp-org:service:ConnectionManager_event";
inline constexpr std::string_view kRenderingControlEventPath =
    "/_urn:schemas-upnp-org:service:RenderingControl_event";

// The service types, as the SSDP side announces them.
inline constexpr std::string_view kAvTransportType = ssdp::kRendererServiceTypes[0];
// Index 1 here and index 2 below follow the order of ssdp::kRendererServiceTypes; reordering that
// array would swap these types.
inline constexpr std::string_view kConnectionManagerType = ssdp::kRendererServiceTypes[1];
inline constexpr std::string_view kRenderingControlType = ssdp::kRendererServiceTypes[2];

// The name the program's renderer is announced under.
inline constexpr std::string_view kFriendlyName = "Quorlen";

}  // namespace vantrel::renderer
