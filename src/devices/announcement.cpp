/*
 * Turns SSDP datagrams into registry entries. DescriptionSourceOf pulls the location, USN uuid and
 * lifetime from the headers; AddDeviceFromAnnouncement skips devices the registry needs no fetch
 * for, fetches the description and lets AddRenderers list each renderer device in it. Lifetime::Of
 * turns a CACHE-CONTROL max-age into how long an entry is kept.
 */
#include "devices/announcement.h"

#include <algorithm>

#include "platform/http_client.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"

namespace vantrel {

std::string FetchDescription(const std::string& location) {
    return HttpRequest(location);
}

std::chrono::seconds Lifetime::Of(std::string_view cacheControl) const {
    // With no max-age, fallback plus grace applies, 1830 seconds with the default fields.
    const size_t at = FindIgnoringCase(cacheControl, "max-age");
    if (at == std::string_view::npos) return fallback + grace;
    // Skips spaces and '=' after the seven letters of "max-age"; an npos here makes the loop below
    // run zero times.
    size_t digit = cacheControl.find_first_not_of(" =", at + 7);
    long long seconds = 0;
    bool any = false;
    for (; digit < cacheControl.size() && cacheControl[digit] >= '0' && cacheControl[digit] <= '9';
         ++digit) {
        // Capping after each digit keeps a long run from overflowing, so
        // "max-age=99999999999999999999" stays at longest.
        seconds = std::min<long long>(seconds * 10 + (cacheControl[digit] - '0'), longest.count());
        any = true;
    }
    if (!any) return fallback + grace;
    // With the default fields, "max-age=10" gives 60 + 30 = 90 seconds and "max-age=1800" gives
    // 1830.
    return std::clamp(std::chrono::seconds(seconds), shortest, longest) + grace;
}

namespace {

// "uuid:abcd" gives "abcd"; a UDN without the prefix is taken as written.
std::string UuidOf(const std::string& udn) {
    return udn.starts_with("uuid:") ? udn.substr(5) : udn;
}

}  // namespace

std::string UsnUuid(const HeaderMap& headers) {
    return TextBetween(headers.Get("usn"), ":", ":");
}

std::optional<DescriptionSource> DescriptionSourceOf(const HeaderMap& headers,
                                                     const std::string& sender,
                                                     const Lifetime& lifetime) {
    DescriptionSource source;
    source.location = WithHostForLoopback(headers.Get("location"), sender);
    source.uuid = UsnUuid(headers);
    if (source.location.empty() || source.uuid.empty()) return std::nullopt;
    source.sender = sender;
    source.lifetime = lifetime.Of(headers.Get("cache-control"));
    return source;
}

AddedRenderers AddRenderers(DeviceRegistry& registry, std::string_view descriptionBytes,
                            const DescriptionSource& source, bool onlyNamed) {
    AddedRenderers added;
    const DeviceDescription description =
        ParseDeviceDescription(ValidUtf8UpToNul(descriptionBytes));
    // A description with no devices adds nothing, and named stays false.
    if (description.devices.empty()) return added;
    // The datagram names the root or one of its embedded devices; a root
    // without a UDN is known by the datagram's uuid.
    const std::string rootUdn = UuidOf(description.devices.front().udn);
    // The first device is taken as the root; when its UDN is empty, the datagram's uuid stands in.
    const std::string rootUuid = rootUdn.empty() ? source.uuid : rootUdn;
    // Every record shares one base URL, the description's URLBase or one derived from its
    // location, with a loopback host swapped for the sender.
    const std::string baseUrl =
        WithHostForLoopback(DeriveUrlBase(description.urlBase, source.location), source.sender);
    for (size_t i = 0; i < description.devices.size(); ++i) {
        const DescribedDevice& device = description.devices[i];
        if (!IsRenderer(device)) continue;
        DeviceRecord record;
        // Only the root may borrow the datagram's uuid; embedded devices need their own UDN.
        record.uuid = i == 0 ? rootUuid : UuidOf(device.udn);
        if (record.uuid.empty()) continue;  // an embedded device without a UDN
        // With onlyNamed, other renderers of the description are neither added nor counted in
        // uuids.
        if (onlyNamed && record.uuid != source.uuid) continue;
        added.named = added.named || record.uuid == source.uuid;
        record.rootUuid = rootUuid;
        record.friendlyName = device.friendlyName;
        record.manufacturer = device.manufacturer;
        record.modelName = device.modelName;
        record.baseUrl = baseUrl;
        record.location = source.location;
        record.heardFrom = source.sender;
        record.addedByHand = source.addedByHand;
        // uuids gets every renderer handed to Add, while numbers gets only those Add answers with
        // a nonzero number.
        added.uuids.push_back(record.uuid);
        record.services = device.services;
        if (const int number = registry.Add(std::move(record), source.lifetime))
            added.numbers.push_back(number);
    }
    return added;
}

void AddDeviceFromAnnouncement(DeviceRegistry& registry, std::string_view message,
                               const std::function<void(int number)>& notifier,
                               const DescriptionFetcher& fetch, const std::string& sender,
                               const Lifetime& lifetime) {
    HeaderMap headers;
    headers.Parse(message);
    const std::optional<DescriptionSource> source = DescriptionSourceOf(headers, sender, lifetime);
    if (!source) return;  // byebye notifications, searches
    // A device announces itself again and again: known ones cost nothing.
    if (!registry.NeedsFetch(source->uuid, source->location)) return;
    // Each new number reaches notifier in order; an empty notifier is skipped.
    for (const int number : AddRenderers(registry, fetch(source->location), *source).numbers)
        if (notifier) notifier(number);
}

}  // namespace vantrel
