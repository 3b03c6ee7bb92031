// Device descriptions, read once into what the registry keeps.
#include "devices/device_description.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vantrel::DeviceDescription description =
        vantrel::ParseDeviceDescription(vantrel::fuzz::Text(data, size));
    vantrel::DeriveUrlBase(description.urlBase, "http://10.0.0.7:49152/description.xml");
    return 0;
}
