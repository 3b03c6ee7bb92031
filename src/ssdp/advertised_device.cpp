/*
 * Lists every SSDP target of a device, pairing each notification type with its USN.
 */
#include "ssdp/advertised_device.h"

#include "ssdp/ssdp_messages.h"

namespace vantrel {

std::vector<SsdpTarget> AdvertisedTargets(const AdvertisedDevice& device) {
    const std::string root(ssdp::kRootDevice);
    // For uuid "uuid:1", the root target's USN is "uuid:1::upnp:rootdevice", while the uuid
    // target's USN is the uuid alone.
    std::vector<SsdpTarget> targets{{root, device.uuid + "::" + root},
                                    {device.uuid, device.uuid},
                                    {device.deviceType, device.uuid + "::" + device.deviceType}};
    for (const std::string& service : device.serviceTypes)
        targets.push_back({service, device.uuid + "::" + service});
    return targets;
}

}  // namespace vantrel
