#include "devices/announcement.h"

#include "platform/http_client.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"
#include "ssdp/header_map.h"

namespace vantrel {

std::string FetchDescription(const std::string& location) {
    return HttpRequest(location);
}

bool IsListedDevice(const DeviceDescription& description) {
    return !description.dlnaDoc.empty();
}

void AddDeviceFromAnnouncement(DeviceRegistry& registry, std::string_view message,
                               const std::function<void(int count)>& notifier,
                               const DescriptionFetcher& fetch, const std::string& sender) {
    HeaderMap headers;
    headers.Parse(message);
    const std::string location = WithHostForLoopback(headers.Get("location"), sender);
    if (location.empty()) return;  // byebye notifications, searches
    const std::string uuid = TextBetween(headers.Get("usn"), ":", ":");
    if (uuid.empty()) return;
    // A device announces itself again and again: known ones cost nothing.
    if (!registry.WouldAdd(uuid)) return;

    DeviceDescription description = ParseDeviceDescription(Utf8ToAnsi(fetch(location)));
    if (!IsListedDevice(description)) return;

    DeviceRecord record;
    record.uuid = uuid;
    record.friendlyName = std::move(description.friendlyName);
    record.manufacturer = std::move(description.manufacturer);
    record.modelName = std::move(description.modelName);
    record.baseUrl = WithHostForLoopback(DeriveUrlBase(description.urlBase, location), sender);
    record.location = location;
    record.heardFrom = sender;
    record.services = std::move(description.services);
    const int count = registry.Add(std::move(record));
    if (count > 0 && notifier) notifier(count);
}

}  // namespace vantrel
