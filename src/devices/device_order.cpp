#include "devices/device_order.h"

#include <algorithm>
#include <tuple>

#include "platform/url_parts.h"

namespace vantrel {

std::string DeviceAddress(const DeviceRecord& record) {
    return UrlHost(record.baseUrl, true);
}

bool ListsBefore(const DeviceRecord& a, const DeviceRecord& b) {
    return std::forward_as_tuple(a.friendlyName, DeviceAddress(a), a.uuid) <
           std::forward_as_tuple(b.friendlyName, DeviceAddress(b), b.uuid);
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
