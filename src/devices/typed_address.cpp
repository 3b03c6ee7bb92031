/*
 * Turns what the user typed for a renderer into a fetched description. ReadTypedAddress splits the
 * text into host, optional port and optional path. FindRendererDescription then picks the ports:
 * the typed one, or those among UsualDescriptionPorts that accept a TCP connection at the host's
 * IPv4 address. It asks DescriptionUrlsAt for the URLs at each port and returns the first fetched
 * description that has a renderer device in it. Its problem field records how far the search got.
 */
#include "devices/typed_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <future>
#include <memory>

#include "devices/device_description.h"
#include "platform/http_client.h"
#include "platform/tcp_probe.h"
#include "platform/text_encoding.h"

namespace vantrel {
namespace {

// Where renderers serve their description: gmediarender, Macast and most
// libupnp devices "/description.xml"; miniupnp-based ones "/rootDesc.xml";
// Samsung "/dmr"; Sonos "/xml/device_description.xml"; others below.
constexpr std::string_view kUsualPaths[] = {"/description.xml",
                                            "/rootDesc.xml",
                                            "/dmr",
                                            "/DeviceDescription.xml",
                                            "/dmr.xml",
                                            "/xml/device_description.xml",
                                            "/dd.xml",
                                            "/upnp/desc.xml",
                                            "/MediaRenderer/desc.xml"};

// The wait of each connection probe. The probes run together, so the whole probe phase costs about
// one wait.
constexpr auto kPortProbe = std::chrono::milliseconds(800);
// The limit on each HTTP fetch. With no port and no path given, each open port is tried at up to
// nine paths.
constexpr auto kFetchTimeout = std::chrono::milliseconds(3000);

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

// The IPv4 address of `host` (dotted already, or a name); empty when none.
std::string Ipv4Of(const std::string& host) {
    in_addr parsed{};
    // Dotted text is returned unchanged, with no lookup.
    if (::inet_pton(AF_INET, host.c_str(), &parsed) == 1) return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &raw) != 0 || !raw) return {};
    // Frees the address list on every return below.
    const std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
    char text[INET_ADDRSTRLEN] = {};
    // Only the first address is used; the AF_INET hint makes ai_addr a sockaddr_in.
    const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) return {};
    return text;
}

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool HasRenderer(const std::string& description) {
    // True when any device in the parsed description, root or embedded, passes IsRenderer.
    const DeviceDescription parsed = ParseDeviceDescription(ValidUtf8UpToNul(description));
    return std::any_of(parsed.devices.begin(), parsed.devices.end(),
                       [](const DescribedDevice& device) { return IsRenderer(device); });
}

}  // namespace

std::optional<TypedAddress> ReadTypedAddress(std::string_view typed) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    if (typed.starts_with("http://")) {
        typed.remove_prefix(7);
    } else if (typed.find("://") != std::string_view::npos) {
        return std::nullopt;  // https and others: renderers serve plain HTTP
    }
    TypedAddress address;
    const size_t slash = typed.find('/');
    if (slash != std::string_view::npos) {
        address.path = std::string(typed.substr(slash));
        typed = typed.substr(0, slash);
        // A bare "/" counts as no path, so the usual paths are tried.
        if (address.path == "/") address.path.clear();
    }
    // The path is pasted into URLs verbatim, so whitespace rejects it.
    if (address.path.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    const size_t colon = typed.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = typed.substr(colon + 1);
        const auto [end, error] =
            std::from_chars(port.data(), port.data() + port.size(), address.port);
        // from_chars reads digits only, so "tv:80" gives 80 while "tv:", "tv:80x" and "tv:0" give
        // nothing.
        if (port.empty() || error != std::errc() || end != port.data() + port.size() ||
            address.port < 1 || address.port > 65535)
            return std::nullopt;
        typed = typed.substr(0, colon);
    }
    // The host may hold only letters, digits, dots, dashes and underscores; "user@host" or a
    // bracketed IPv6 address fails.
    if (typed.empty() || !std::all_of(typed.begin(), typed.end(), IsHostCharacter))
        return std::nullopt;
    address.host = std::string(typed);
    return address;
}

std::vector<std::string> DescriptionUrlsAt(const TypedAddress& address, int port) {
    // The port is always written, even 80.
    const std::string origin = "http://" + address.host + ":" + std::to_string(port);
    // A typed path is the only URL tried on that port.
    if (!address.path.empty()) return {origin + address.path};
    std::vector<std::string> urls;
    for (const std::string_view path : kUsualPaths) urls.push_back(origin + std::string(path));
    return urls;
}

const std::vector<int>& UsualDescriptionPorts() {
    static const std::vector<int> ports = {49152, 49153, 49154, 49494, 9197, 7676,
                                           1400,  2869,  8080,  52235, 8008, 80};
    return ports;
}

FoundDescription FindRendererDescription(std::string_view typed, const std::atomic<bool>* cancel) {
    FoundDescription found;
    const std::optional<TypedAddress> address = ReadTypedAddress(typed);
    if (!address) return found;
    // The address is valid from here, so the result stays NoAnswer until some server replies.
    found.problem = FoundDescription::Problem::NoAnswer;
    std::vector<int> ports;
    if (address->port > 0) {
        ports.push_back(address->port);
    } else if (const std::string ip = Ipv4Of(address->host); !ip.empty()) {
        // Every usual port at once: a host that drops connections costs
        // one probe's wait, not one per port.
        std::vector<std::future<bool>> probes;
        for (const int port : UsualDescriptionPorts())
            probes.push_back(std::async(std::launch::async, [ip, port] {
                return TcpConnectSucceeds(ip, port, kPortProbe);
            }));
        for (size_t i = 0; i < probes.size(); ++i)
            if (probes[i].get()) ports.push_back(UsualDescriptionPorts()[i]);
    }
    HttpRequestParams get;
    get.cancel = cancel;
    get.timeout = kFetchTimeout;
    HttpOutcome outcome;
    get.outcome = &outcome;
    for (const int port : ports) {
        for (const std::string& url : DescriptionUrlsAt(*address, port)) {
            // Checked before each fetch; a cancel returns the problem reached so far.
            if (cancel && *cancel) return found;
            std::string description = HttpRequest(url, get);
            // A body or a positive status shows that an HTTP server answered, so a failure now
            // reads NotARenderer rather than NoAnswer. Nothing sets it back.
            if (!description.empty() || outcome.status > 0)
                found.problem = FoundDescription::Problem::NotARenderer;
            // An empty description, or one without a renderer, moves on to the next URL.
            if (description.empty() || !HasRenderer(description)) continue;
            found.problem = FoundDescription::Problem::None;
            found.location = url;
            found.description = std::move(description);
            return found;
        }
    }
    return found;
}

}  // namespace vantrel
