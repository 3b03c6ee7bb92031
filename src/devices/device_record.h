#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One service of a device, as its description lists it; URLs as written.
struct ServiceEntry {
    std::string type;            // serviceType, "urn:schemas-upnp-org:service:AVTransport:1"
    std::string id;              // serviceId
    std::string controlUrl;      // controlURL
    std::string eventUrl;        // eventSubURL
    std::string descriptionUrl;  // SCPDURL
};

// One known device, parsed once from its description.
struct DeviceRecord {
    std::string uuid;      // its UDN without "uuid:"
    std::string rootUuid;  // the root device it belongs to; `uuid` for a root device
    std::string friendlyName;
    std::string manufacturer;
    std::string modelName;
    std::string baseUrl;    // what relative URLs are joined to
    std::string location;   // where the description was fetched
    std::string heardFrom;  // the address of the datagram that named it
    std::vector<ServiceEntry> services;
    bool addedByHand = false;  // the user added it by its address
};

// Where to send one service's requests: the device's base address and the
// service's paths as written.
struct ServiceAddress {
    std::string baseUrl;
    std::string controlPath;
    std::string eventPath;
    bool found = false;
};

// The first service of `serviceType`, else the first later version of it; a
// device offering neither gives its base address with empty paths (actions
// then go to the base address followed by "/").
ServiceAddress FindService(const DeviceRecord& record, std::string_view serviceType);

// Whether `offered` is `wanted` in the same or a later version
// ("...:AVTransport:2" for "...:AVTransport:1"). Names compare exactly.
bool IsSameServiceAtLeastVersion(std::string_view offered, std::string_view wanted);

}  // namespace vantrel
