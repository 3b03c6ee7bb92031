#pragma once

#include <string>
#include <vector>

#include "control/service_client.h"

namespace vantrel {

inline constexpr const char* kConnectionManagerType =
    "urn:schemas-upnp-org:service:ConnectionManager:1";

// GetProtocolInfo: what a device can send and play, one protocolInfo
// ("http-get:*:video/mp4:*") per entry.
struct ProtocolInfo {
    std::vector<std::string> source;
    std::vector<std::string> sink;
};

// The ConnectionManager service of one device.
class ConnectionManagerClient {
public:
    explicit ConnectionManagerClient(const DeviceRecord& device,
                                     const std::atomic<bool>* cancel = nullptr)
        : service_(FindService(device, kConnectionManagerType), kConnectionManagerType, cancel) {}

    ActionResult<ProtocolInfo> GetProtocolInfo() const;

private:
    ServiceClient service_;
};

// A comma-separated protocolInfo list split into its entries, each trimmed
// of spaces and line breaks; empty entries dropped.
std::vector<std::string> SplitProtocolList(const std::string& list);

}  // namespace vantrel
