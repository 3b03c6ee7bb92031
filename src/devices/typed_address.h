#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Where the user says a renderer is, on a network whose multicast does not
// carry SSDP (guest Wi-Fi, mesh routers, VLANs): the URL of its description,
// or just host[:port], which is tried at the ports and paths renderers
// usually serve their description at.
struct TypedAddress {
    std::string host;
    int port = 0;      // 0: not given, the usual ports are tried
    std::string path;  // empty: not given, the usual paths are tried
};

// "http://10.0.0.5:49494/description.xml", "10.0.0.5:49494", "10.0.0.5",
// "tv.local:9197/dmr"; nothing for text that names no host (or another
// scheme, a port out of range, spaces).
std::optional<TypedAddress> ReadTypedAddress(std::string_view typed);

// The description URLs worth trying at `address` on `port`, in order.
std::vector<std::string> DescriptionUrlsAt(const TypedAddress& address, int port);

// The ports tried when none is given: those renderers on the market serve
// their description at (gmediarender 49494, Samsung 9197 and 7676, Sonos
// 1400, the libupnp and Platinum range from 49152, Windows 2869, ...).
const std::vector<int>& UsualDescriptionPorts();

// A renderer's description found at a typed address.
struct FoundDescription {
    enum class Problem { None, NotAnAddress, NoAnswer, NotARenderer };
    Problem problem = Problem::NotAnAddress;
    std::string location;     // where it was fetched
    std::string description;  // its bytes
};

// Looks for a renderer's description at what the user typed: the URL as
// given, else the usual paths on the given port, else on each usual port
// that accepts a connection (probed at once, briefly). Bounded: each fetch
// times out within seconds; `cancel` ends it early.
FoundDescription FindRendererDescription(std::string_view typed,
                                         const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
