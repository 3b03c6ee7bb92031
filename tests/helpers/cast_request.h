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

// A SetAVTransportURI body casting `uri`, with empty metadata.
// `metadata` goes in as written: escape a DIDL-Lite document first.
inline std::string SetUriBody(const std::string& uri, const std::string& metadata = {}) {
    return "<?xml version=\"1.0\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<s:Body><u:SetAVTransportURI "
           "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
           "<InstanceID>0</InstanceID><CurrentURI>" +
           uri + "</CurrentURI><CurrentURIMetaData>" + metadata +
           "</CurrentURIMetaData></u:SetAVTransportURI></s:Body></s:Envelope>";
}

// The body of an AVTransport action that takes nothing but InstanceID 0.
inline std::string ActionBody(const std::string& action) {
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
           action +
           " xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</"
           "InstanceID></u:" +
           action + "></s:Body></s:Envelope>";
}

// A SOAP request with `body` to `path` of the server on `port`.
inline RawResponse Soap(int port, const std::string& path, const std::string& body) {
    return Exchange(port,
                    Request("POST", path,
                            "Content-Type: text/xml; charset=\"utf-8\"\r\n"
                            "SOAPACTION: \"urn:schemas-upnp-org:service:AVTransport:1#X\"\r\n",
                            body));
}

}  // namespace vantrel::testing
