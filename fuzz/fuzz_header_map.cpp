// SSDP datagrams as the receive thread hands them on.
#include "fuzz_input.h"
#include "ssdp/header_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantrel::HeaderMap headers;
    headers.Parse(vantrel::fuzz::Text(data, size));
    for (const char* name : {"location", "usn", "st", "nts", "bootid.upnp.org", "x[1]", ""})
        headers.Get(name);
    return 0;
}
