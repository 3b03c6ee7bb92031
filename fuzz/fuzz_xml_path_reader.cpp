// Device descriptions and SOAP answers through the XML path reader.
#include "devices/xml_path_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantrel::XmlPathReader reader;
    reader.Load(vantrel::fuzz::Text(data, size));
    // Besides real description and SOAP paths, these include steps with no names, an "@0", and a
    // number too large for 32 bits.
    for (const char* path :
         {"root/device/friendlyName", "root/device/dlna:X_DLNADOC", "root/device/serviceList",
          "root/device/serviceList/@1/controlURL", "s:Envelope/s:Body/@1",
          "s:Envelope/s:Body/@1/@2", "@1/@1/@1", "root/@0", "root/@99999999999"}) {
        reader.Text(path);
        reader.ChildCount(path);
        reader.Name(path);
        // At most 8 children per path are asked for; each is queried by a plain name and by an "@"
        // path relative to itself.
        for (const vantrel::XmlElement& child : reader.Children(path, 8)) {
            child.Name();
            child.Text();
            child.Text("controlURL");
            child.Text("@2/@1");
        }
    }
    return 0;
}
