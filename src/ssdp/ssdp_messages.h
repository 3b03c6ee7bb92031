#pragma once

#include <string>
#include <string_view>

namespace vantrel::ssdp {

// Every SSDP message the program sends, as it goes on the wire; placeholders
// in brackets are filled in by ssdp_messages.cpp.

inline constexpr std::string_view kMulticastGroup = "239.255.255.250";
inline constexpr int kPort = 1900;
inline constexpr std::string_view kRootDevice = "upnp:rootdevice";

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

// The searches that follow the first one, once and again, for the targets of
// kFollowUpSearchTargets: the same lines but MX 1, so that a device that
// waits a random moment within MX before it answers (Rygel, most TVs) answers
// within a second, and one lost datagram costs nothing. [st] is the target.
inline constexpr std::string_view kFollowUpSearchTemplate =
    "M-SEARCH * HTTP/1.1\r\n"
    "MX: 1\r\n"
    "ST: [st]\r\n"
    "MAN: \"ssdp:discover\"\r\n"
    "User-Agent: UPnP/1.0 DLNADOC/1.50 Platinum/1.0.5.13\r\n"
    "Connection: close\r\n"
    "Host: 239.255.255.250:1900\r\n"
    "\r\n";
inline constexpr std::string_view kFollowUpSearchTargets[] = {
    "upnp:rootdevice",
    "urn:schemas-upnp-org:device:MediaRenderer:1",
};

// The answer to a search: nine lines, each ended by CR LF, then the empty
// line that ends an HTTP message. [st] is the target answered, [usn] its
// USN, [ip] the local address and the device's port. gssdp
// (gssdp-discover, GUPnP controllers) drops an answer that does not end with
// the empty line.
inline constexpr std::string_view kSearchReplyTemplate =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=\"utf-8\"\r\n"
    "Server: Linux/3.4.0-perf-g321a2b0 UPnP/1.0 CyberLinkJava/1.8\r\n"
    "Content-Length: 0\r\n"
    "Cache-Control: max-age=1800\r\n"
    "EXT: \r\n"
    "ST: [st]\r\n"
    "USN: [usn]\r\n"
    "Location: http://[ip]/description.xml\r\n"
    "\r\n";

// The announcement that a device is there, for each of its targets: [ip]
// is the address of the interface it goes out on and the device's port,
// [nt] the target, [usn] its USN. max-age matches the search answer's.
inline constexpr std::string_view kNotifyAliveTemplate =
    "NOTIFY * HTTP/1.1\r\n"
    "HOST: 239.255.255.250:1900\r\n"
    "CACHE-CONTROL: max-age=1800\r\n"
    "LOCATION: http://[ip]/description.xml\r\n"
    "SERVER: Linux/3.4.0-perf-g321a2b0 UPnP/1.0 CyberLinkJava/1.8\r\n"
    "NT: [nt]\r\n"
    "NTS: ssdp:alive\r\n"
    "USN: [usn]\r\n"
    "\r\n";

// The announcement that a device is going.
inline constexpr std::string_view kNotifyByebyeTemplate =
    "NOTIFY * HTTP/1.1\r\n"
    "HOST: 239.255.255.250:1900\r\n"
    "NT: [nt]\r\n"
    "NTS: ssdp:byebye\r\n"
    "USN: [usn]\r\n"
    "\r\n";

// The templates filled in.
std::string FollowUpSearch(std::string_view st);
std::string SearchReply(std::string_view hostPort, std::string_view st, std::string_view usn);
std::string NotifyAlive(std::string_view hostPort, std::string_view nt, std::string_view usn);
std::string NotifyByebye(std::string_view nt, std::string_view usn);

}  // namespace vantrel::ssdp
