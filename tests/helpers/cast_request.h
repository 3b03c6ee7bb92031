#pragma once

#include <string>

#include "helpers/raw_http.h"
#include "renderer/renderer_identity.h"

namespace vantrel::testing {

// What a controller sends the emulated renderer to cast `url`: a
// SetAVTransportURI to its AVTransport control path, with "Connection: close".
inline std::string CastRequest(const std::string& url) {
    const std::string body =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
        "<InstanceID>0</InstanceID><CurrentURI>" +
        url + "</CurrentURI></u:SetAVTransportURI></s:Body></s:Envelope>";
    return Request(
        "POST", std::string(renderer::kAvTransportControlPath),
        "SOAPACTION: \"urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI\"\r\n", body);
}

}  // namespace vantrel::testing
