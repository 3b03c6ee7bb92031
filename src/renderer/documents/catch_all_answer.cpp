#include "renderer/documents.h"

namespace vantrel::renderer {

// The answer to every action and path that has no answer of its own: a
// transport that plays, so that controllers never see an error from us
// (491 bytes, no line end after the last line).
const std::string_view kCatchAllAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
    "   <s:Body>\n"
    "      <u:GetTransportInfoResponse xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\n"
    "         <CurrentTransportState>PLAYING</CurrentTransportState>\n"
    "         <CurrentTransportStatus>OK</CurrentTransportStatus>\n"
    "         <CurrentSpeed>1</CurrentSpeed>\n"
    "      </u:GetTransportInfoResponse>\n"
    "   </s:Body>\n"
    "</s:Envelope>";

}  // namespace vantrel::renderer
