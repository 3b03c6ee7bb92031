#include "devices/device_registry.h"

#include "devices/xml_path_reader.h"
#include "platform/http_client.h"
#include "platform/kv_map.h"
#include "platform/limits.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"
#include "ssdp/header_map.h"

namespace vantrel {
namespace {

// A device is added when it is new and the list has room; the caller holds
// either side of the lock.
bool TakesDevice(const KvList& deviceList, const std::string& uuid) {
    if (deviceList.Count() >= limits::kMaxListedDevices) return false;
    for (int i = 1; i <= deviceList.Count(); ++i) {
        if (deviceList.GetString(i, "uuid") == uuid) return false;
    }
    return true;
}

KvList ServiceEntries(const XmlPathReader& description) {
    KvList services;
    for (const XmlElement& service :
         description.Children("root/device/serviceList", limits::kMaxServicesPerDevice)) {
        services.AppendMap(CreateStoreMap(
            "serviceId", service.Text("serviceId"), "SCPDURL", service.Text("SCPDURL"),
            "serviceType", service.Text("serviceType"), "controlURL", service.Text("controlURL")));
    }
    return services;
}

}  // namespace

std::string FetchDescription(const std::string& location) {
    return HttpRequest(location);
}

std::string TextBefore(std::string_view text, std::string_view marker, int start) {
    const size_t from = Utf8CharacterOffset(text, start < 1 ? 1 : start);
    const size_t at = text.find(marker, from);
    return at == std::string_view::npos ? std::string{} : std::string(text.substr(0, at));
}

std::string DeriveUrlBase(std::string_view urlBase, std::string_view location) {
    if (!urlBase.empty()) return std::string(urlBase);
    if (location.find('/', Utf8CharacterOffset(location, 10)) != std::string_view::npos) {
        return TextBefore(location, "/", 10);
    }
    return std::string(location);
}

bool WouldAddDevice(DeviceRegistry registry, const std::string& uuid) {
    SharedLock::ReadScope read(registry.deviceListLock);
    return TakesDevice(registry.deviceList, uuid);
}

uint64_t ClearDeviceRegistry(DeviceRegistry registry) {
    SharedLock::WriteScope write(registry.deviceListLock);
    registry.deviceList.Clear();
    return ++registry.generation;
}

void AddDeviceFromAnnouncement(DeviceRegistry registry, std::string_view message,
                               const std::function<void(int count)>& notifier,
                               const DescriptionFetcher& fetch, const std::string& sender) {
    HeaderMap headers;
    headers.Parse(message);
    const std::string location = WithHostForLoopback(headers.Get("location"), sender);
    if (location.empty()) return;  // byebye notifications, searches
    const std::string uuid = TextBetween(headers.Get("usn"), ":", ":");
    if (uuid.empty()) return;
    // A device announces itself again and again: known ones cost nothing.
    if (!WouldAddDevice(registry, uuid)) return;

    XmlPathReader description;
    description.Load(Utf8ToAnsi(fetch(location)));
    if (description.Text("root/device/dlna:X_DLNADOC").empty()) return;

    const KvMap record = CreateStoreMap(
        "uuid", uuid, "name", description.Text("root/device/friendlyName"), "url",
        WithHostForLoopback(DeriveUrlBase(description.Text("root/URLBase"), location), sender),
        "service", ServiceEntries(description));
    int count = 0;
    {
        SharedLock::WriteScope write(registry.deviceListLock);
        // Checked again: the list may have been emptied during the fetch.
        if (!TakesDevice(registry.deviceList, uuid)) return;
        registry.deviceList.AppendMap(record);
        count = registry.deviceList.Count();
    }
    if (notifier) notifier(count);
}

}  // namespace vantrel
