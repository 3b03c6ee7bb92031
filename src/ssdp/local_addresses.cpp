/*
 * Lists the IPv4 addresses of interfaces that are up, and picks the one that seems to share a
 * network with a peer by comparing the dotted prefix.
 */
#include "ssdp/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

namespace vantrel {
namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

}  // namespace

std::vector<std::string> GetLocalAddresses() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) return {};
    // Owns the list from here, so freeifaddrs runs on every return.
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);

    std::vector<std::string> addresses;
    std::vector<std::string> loopback;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        // Entries without an address or not IPv4 are skipped; one interface may appear in several
        // entries.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP)) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
        (entry->ifa_flags & IFF_LOOPBACK ? loopback : addresses).emplace_back(text);
    }
    // Loopback goes last, so it is the fallback pick only when no other address is up.
    addresses.insert(addresses.end(), loopback.begin(), loopback.end());
    return addresses;
}

std::string PickLocalAddressFrom(const std::vector<std::string>& addresses, std::string_view peer) {
    if (addresses.empty()) return {};
    const size_t lastDot = peer.rfind('.');
    const std::string_view prefix =
        lastDot == std::string_view::npos ? std::string_view{} : peer.substr(0, lastDot + 1);
    for (const std::string& address : addresses) {
        if (address.find(prefix) != std::string::npos) return address;
    }
    return addresses.front();
}

std::string PickLocalAddress(std::string_view peer) {
    return PickLocalAddressFrom(GetLocalAddresses(), peer);
}

}  // namespace vantrel
