#pragma once

#include <string_view>

namespace vantrel::renderer {

// The emulated renderer's fixed documents, one per file in documents/, each
// written as it goes on the wire.

// The device description; [ip] becomes the address and port the controller
// reached us at, [NAME] the friendly name.
extern const std::string_view kDescriptionTemplate;
// The service descriptions (SCPD) of the three services.
extern const std::string_view kAvTransportDescription;
extern const std::string_view kConnectionManagerDescription;
extern const std::string_view kRenderingControlDescription;
// The answer to SetAVTransportURI.
extern const std::string_view kSetUriAnswer;
// The answer to every action and path without an answer of its own.
extern const std::string_view kCatchAllAnswer;
// ConnectionManager's SinkProtocolInfo: what the renderer plays.
extern const std::string_view kSinkProtocolInfo;

}  // namespace vantrel::renderer
