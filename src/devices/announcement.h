#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "devices/device_description.h"
#include "devices/device_registry.h"

namespace vantrel {

// Fetches a device description: the response body, or empty bytes.
using DescriptionFetcher = std::function<std::string(const std::string& location)>;

// The program's fetch: one plain GET with the HTTP client.
std::string FetchDescription(const std::string& location);

// Handles one SSDP datagram (a search answer or an announcement): each
// renderer of the description it names (the root device or one embedded in
// it, IsRenderer) whose uuid is new is appended, then `notifier` is called
// with the new count, outside the lock. A datagram whose USN names a listed
// device, or the root of one, is not fetched at all. Everything else is
// dropped silently. The description is fetched without holding the lock,
// so emptying the list never waits for a slow device. With `sender`, the
// datagram's source address, a loopback host in the location or URLBase
// stands for the sender: some devices advertise http://127.0.0.1:PORT/...,
// which from here would name this machine.
void AddDeviceFromAnnouncement(DeviceRegistry& registry, std::string_view message,
                               const std::function<void(int count)>& notifier,
                               const DescriptionFetcher& fetch = FetchDescription,
                               const std::string& sender = {});

}  // namespace vantrel
