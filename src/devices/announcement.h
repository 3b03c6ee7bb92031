#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device_description.h"
#include "devices/device_registry.h"
#include "ssdp/header_map.h"

namespace vantrel {

// Fetches a device description: the response body, or empty bytes.
using DescriptionFetcher = std::function<std::string(const std::string& location)>;

// The program's fetch: one plain GET with the HTTP client.
std::string FetchDescription(const std::string& location);

// How long a listed device is kept without a word from it before it is
// checked: the max-age its datagrams announce, within bounds, plus grace.
struct Lifetime {
    std::chrono::seconds grace{30};
    std::chrono::seconds shortest{60};  // a max-age below this counts as this
    std::chrono::seconds longest{86400};
    std::chrono::seconds fallback{1800};  // without a max-age, and after a check it passed

    // The lifetime a CACHE-CONTROL header ("max-age=1800") gives.
    std::chrono::seconds Of(std::string_view cacheControl) const;
};

// Where a description came from, and how long what it lists is good for.
struct DescriptionSource {
    std::string location;  // loopback host already replaced by the sender
    std::string sender;
    std::string uuid;  // the uuid the datagram or the cache named
    std::chrono::seconds lifetime = Lifetime{}.Of({});
    bool addedByHand = false;  // the user gave its address
};

// The uuid a datagram's USN names ("uuid:abcd::upnp:rootdevice" gives
// "abcd"); empty when it names none.
std::string UsnUuid(const HeaderMap& headers);

// Where the datagram says a description is, with the lifetime its
// CACHE-CONTROL gives; nothing without a uuid or a location (a byebye, a
// search).
std::optional<DescriptionSource> DescriptionSourceOf(const HeaderMap& headers,
                                                     const std::string& sender,
                                                     const Lifetime& lifetime);

// What AddRenderers did.
struct AddedRenderers {
    std::vector<int> numbers;        // newly listed
    bool named = false;              // a renderer of the source's uuid was listed or refreshed
    std::vector<std::string> uuids;  // every renderer listed or refreshed
};

// Lists the renderers of a fetched description, as AddDeviceFromAnnouncement
// describes; with `onlyNamed`, only the renderer of the source's uuid (a
// remembered location may serve another device by now).
AddedRenderers AddRenderers(DeviceRegistry& registry, std::string_view description,
                            const DescriptionSource& source, bool onlyNamed = false);

// Handles one SSDP datagram (a search answer or an announcement): each
// renderer of the description it names (the root device or one embedded in
// it, IsRenderer) whose uuid is new is appended, then `notifier` is called
// with its number, outside the lock. A renderer listed already is refreshed
// in place (a new location). Everything else is dropped silently. The
// description is fetched without holding the lock, so emptying the list
// never waits for a slow device. With `sender`, the datagram's source
// address, a loopback host in the location or URLBase stands for the
// sender: some devices advertise http://127.0.0.1:PORT/..., which from here
// would name this machine.
void AddDeviceFromAnnouncement(DeviceRegistry& registry, std::string_view message,
                               const std::function<void(int number)>& notifier,
                               const DescriptionFetcher& fetch = FetchDescription,
                               const std::string& sender = {}, const Lifetime& lifetime = {});

}  // namespace vantrel
