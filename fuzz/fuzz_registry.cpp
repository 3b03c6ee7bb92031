// A datagram and the description its LOCATION would deliver, through the
// registry with the HTTP fetch replaced by the input; the sender's address
// stands in for a loopback host.
#include "devices/announcement.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = vantrel::fuzz::Parts(vantrel::fuzz::Text(data, size), 2);
    vantrel::DeviceRegistry registry;
    const std::string description = parts[1];
    vantrel::AddDeviceFromAnnouncement(
        registry, parts[0],
        [&](int n) {
            if (const auto record = registry.Copy(n))
                vantrel::FindService(*record, "urn:schemas-upnp-org:service:AVTransport:1");
        },
        [&description](const std::string&) { return description; }, "10.0.0.7");
    return 0;
}
