/*
 * Orders and names renderers for display. ListsBefore compares the lowercased name, the exact
 * name, host and port, then uuid; InListOrder sorts by it, and DistinctName adds the address only
 * when a record with another uuid shares the name.
 */
#include "devices/device_order.h"

#include <algorithm>
#include <tuple>

#include "platform/url_parts.h"

namespace vantrel {

std::string DeviceAddress(const DeviceRecord& record) {
    return UrlHost(record.baseUrl, true);
}

namespace {

// Names sort as a person reads them: "gmr-test" before "Rygel".
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool ListsBefore(const DeviceRecord& a, const DeviceRecord& b) {
    // The exact name breaks ties between names that differ only in case, so "TV" and "tv" keep a
    // fixed order.
    return std::make_tuple(AsciiLower(a.friendlyName), a.friendlyName, DeviceAddress(a), a.uuid) <
           std::make_tuple(AsciiLower(b.friendlyName), b.friendlyName, DeviceAddress(b), b.uuid);
}

std::vector<DeviceRecord> InListOrder(std::vector<DeviceRecord> records) {
    std::sort(records.begin(), records.end(), ListsBefore);
    return records;
}

std::string DistinctName(const DeviceRecord& record, const std::vector<DeviceRecord>& all) {
    const bool shared = std::any_of(all.begin(), all.end(), [&](const DeviceRecord& other) {
        return other.uuid != record.uuid && other.friendlyName == record.friendlyName;
    });
    return shared ? record.friendlyName + " (" + DeviceAddress(record) + ")" : record.friendlyName;
}

}  // namespace vantrel
