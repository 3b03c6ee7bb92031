#pragma once

#include <string>
#include <vector>

namespace vantrel {

// A device of this program that SSDP makes known: answered to searches and
// announced with NOTIFY. Its description is served over HTTP on `port` of
// each local address at "/description.xml".
struct AdvertisedDevice {
    std::string uuid;  // "uuid:..."
    std::string deviceType;
    std::vector<std::string> serviceTypes;
    int port = 0;
};

// One notification type of a device (NT in a NOTIFY, ST in a search answer)
// and the USN that goes with it.
struct SsdpTarget {
    std::string type;
    std::string usn;
};

// Everything `device` is known as, in the order it is announced:
// upnp:rootdevice, its uuid, its device type, then each service type.
std::vector<SsdpTarget> AdvertisedTargets(const AdvertisedDevice& device);

}  // namespace vantrel
