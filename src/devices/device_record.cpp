#include "devices/device_record.h"

#include <charconv>

namespace vantrel {
namespace {

// A version: one to five digits, nothing else.
bool ReadVersion(std::string_view text, int& version) {
    if (text.empty() || text.size() >= 6) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
    return error == std::errc() && end == text.data() + text.size() &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

ServiceAddress AddressOf(const DeviceRecord& record, const ServiceEntry& service) {
    return {record.baseUrl, service.controlUrl, service.eventUrl, true};
}

}  // namespace

// A later version of a service keeps every action of the earlier ones, so a
// renderer that offers only AVTransport:2 (Rygel) is controlled through it
// with the version 1 actions; without this the push went to the base address
// and Rygel answered 501.
bool IsSameServiceAtLeastVersion(std::string_view offered, std::string_view wanted) {
    const size_t wantedColon = wanted.rfind(':');
    const size_t offeredColon = offered.rfind(':');
    if (wantedColon == std::string_view::npos || offeredColon != wantedColon ||
        offered.substr(0, wantedColon + 1) != wanted.substr(0, wantedColon + 1)) {
        return false;
    }
    int offeredVersion = 0;
    int wantedVersion = 0;
    return ReadVersion(offered.substr(offeredColon + 1), offeredVersion) &&
           ReadVersion(wanted.substr(wantedColon + 1), wantedVersion) &&
           offeredVersion >= wantedVersion;
}

ServiceAddress FindService(const DeviceRecord& record, std::string_view serviceType) {
    for (const ServiceEntry& service : record.services) {
        if (service.type == serviceType) return AddressOf(record, service);
    }
    for (const ServiceEntry& service : record.services) {
        if (IsSameServiceAtLeastVersion(service.type, serviceType))
            return AddressOf(record, service);
    }
    return {record.baseUrl, {}, {}, false};
}

}  // namespace vantrel
