#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kv_list.h"
#include "platform/shared_lock.h"

namespace vantrel {

// The shared list of known DLNA devices: `deviceList` holds one DeviceRecord
// map per device ("uuid", "name", "url", "service"), numbered from 1 in the
// order found. Every change happens under the exclusive side of
// `deviceListLock`, every read under its shared side. `generation` counts the
// emptyings, so that a reader can tell a record of an earlier list.
struct DeviceRegistry {
    KvList& deviceList;
    SharedLock& deviceListLock;
    uint64_t& generation;  // guarded by deviceListLock
};

// Fetches a device description: the response body, or empty bytes.
using DescriptionFetcher = std::function<std::string(const std::string& location)>;

// The program's fetch: one plain GET with the HTTP client.
std::string FetchDescription(const std::string& location);

// Handles one SSDP datagram (a search answer or an announcement): a device
// whose uuid (from USN) is new and whose description marks it as DLNA
// (root/device/dlna:X_DLNADOC) is appended, then `notifier` is called with
// the new count, outside the lock. Everything else is dropped silently. The
// description is fetched without holding the lock, so emptying the list
// never waits for a slow device. With `sender`, the datagram's source
// address, a loopback host in the location or URLBase stands for the sender:
// some devices advertise http://127.0.0.1:PORT/..., which from here would
// name this machine.
void AddDeviceFromAnnouncement(DeviceRegistry registry, std::string_view message,
                               const std::function<void(int count)>& notifier,
                               const DescriptionFetcher& fetch = FetchDescription,
                               const std::string& sender = {});

// Whether a device with `uuid` would be added now: it is not listed yet and
// the list has room (limits::kMaxListedDevices).
bool WouldAddDevice(DeviceRegistry registry, const std::string& uuid);

// Empties the list and starts a new generation; returns it.
uint64_t ClearDeviceRegistry(DeviceRegistry registry);

// The base address for a device's relative URLs: URLBase as written when it
// is not empty, else the location cut before its first "/" from the tenth
// character on (http://h:1/d.xml gives http://h:1), else the location.
std::string DeriveUrlBase(std::string_view urlBase, std::string_view location);

// The text before the first `marker` at or after character position `start`
// (from 1; below 1 counts as 1); empty when not found.
std::string TextBefore(std::string_view text, std::string_view marker, int start);

}  // namespace vantrel
