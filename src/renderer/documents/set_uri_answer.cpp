#include "renderer/documents.h"

namespace vantrel::renderer {

// The answer to SetAVTransportURI (321 bytes, no line end after the last line).
const std::string_view kSetUriAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
    "   <s:Body>\n"
    "      <u:SetAVTransportURIResponse "
    "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"></u:SetAVTransportURIResponse>\n"
    "   </s:Body>\n"
    "</s:Envelope>";

}  // namespace vantrel::renderer
