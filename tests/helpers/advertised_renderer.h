#pragma once

#include "ssdp/advertised_device.h"

namespace vantrel::testing {

// The emulated renderer as the SSDP layer is told to advertise it.
inline const AdvertisedDevice kAdvertisedRenderer{
    "uuid:KMTZKMTZKMTZ",
    "urn:schemas-upnp-org:device:MediaRenderer:1",
    {"urn:schemas-upnp-org:service:AVTransport:1",
     "urn:schemas-upnp-org:service:ConnectionManager:1",
     "urn:schemas-upnp-org:service:RenderingControl:1"},
    18889};

}  // namespace vantrel::testing
