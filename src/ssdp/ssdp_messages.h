#pragma once

#include <string_view>

namespace vantrel::ssdp {

inline constexpr std::string_view kMulticastGroup = "239.255.255.250";
inline constexpr int kPort = 1900;

// The emulated renderer's identity, as it answers searches and announces.
inline constexpr std::string_view kRendererUuid = "uuid:KMTZKMTZKMTZ";
inline constexpr std::string_view kRootDevice = "upnp:rootdevice";
inline constexpr std::string_view kRendererDeviceType =
    "urn:schemas-upnp-org:device:MediaRenderer:1";
inline constexpr std::string_view kRendererServiceTypes[] = {
    "urn:schemas-upnp-org:service:AVTransport:1",
    "urn:schemas-upnp-org:service:ConnectionManager:1",
    "urn:schemas-upnp-org:service:RenderingControl:1",
};
inline constexpr std::string_view kServerHeader =
    "Linux/3.4.0-perf-g321a2b0 UPnP/1.0 CyberLinkJava/1.8";
inline constexpr int kMaxAgeSeconds = 1800;

// The search for root devices: seven lines, each ended by CR LF, then the
// empty line that ends an HTTP message (173 bytes). Without the empty line
// gssdp (Rygel and every GUPnP device) takes the search for an unfinished
// message and never answers it.
inline constexpr std::string_view kSearchRequest =
    "M-SEARCH * HTTP/1.1\r\n"
    "MX: 5\r\n"
    "ST: upnp:rootdevice\r\n"
    "MAN: \"ssdp:discover\"\r\n"
    "User-Agent: UPnP/1.0 DLNADOC/1.50 Platinum/1.0.5.13\r\n"
    "Connection: close\r\n"
    "Host: 239.255.255.250:1900\r\n"
    "\r\n";

// The emulated renderer's answer to a search: nine lines, each ended by CR
// LF, then the empty line that ends an HTTP message (279 bytes); [ip]
// becomes the local address and renderer port. gssdp (gssdp-discover, GUPnP
// controllers) drops an answer that does not end with the empty line.
inline constexpr std::string_view kSearchReplyTemplate =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=\"utf-8\"\r\n"
    "Server: Linux/3.4.0-perf-g321a2b0 UPnP/1.0 CyberLinkJava/1.8\r\n"
    "Content-Length: 0\r\n"
    "Cache-Control: max-age=1800\r\n"
    "EXT: \r\n"
    "ST: upnp:rootdevice\r\n"
    "USN: uuid:KMTZKMTZKMTZ::upnp:rootdevice\r\n"
    "Location: http://[ip]/description.xml\r\n"
    "\r\n";

}  // namespace vantrel::ssdp
