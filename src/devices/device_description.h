#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devices/device_record.h"

namespace vantrel {

// One device of a description: the root device or one embedded in it.
struct DescribedDevice {
    std::string udn;  // "uuid:..."
    std::string deviceType;
    std::string friendlyName;
    std::string manufacturer;
    std::string modelName;
    std::string dlnaDoc;  // dlna:X_DLNADOC, the DLNA device class ("DMR-1.50")
    // Every child element of serviceList, whatever its name, up to
    // limits::kMaxServicesPerDevice.
    std::vector<ServiceEntry> services;
};

// What the program reads of a device description, element names compared
// exactly, namespace prefix included.
struct DeviceDescription {
    bool wellFormed = false;  // the document is well-formed XML (whatever its root)
    std::string urlBase;      // root/URLBase
    // root/device first, then the devices of its deviceList and theirs,
    // depth first in document order, up to limits::kMaxDevicesPerDescription.
    // Empty when the document has no root/device.
    std::vector<DescribedDevice> devices;
};

// Reads a description; a document that is not well-formed XML, or whose root
// element is not "root", reads as an empty description. Entities are
// decoded; DTD entity declarations are never expanded.
DeviceDescription ParseDeviceDescription(std::string_view utf8);

// Whether `device` can be pushed to: it offers AVTransport, in any version.
// Media servers, routers and the like do not.
bool IsRenderer(const DescribedDevice& device);

// The base address for a device's relative URLs: URLBase as written when it
// is not empty, else the location cut before its first "/" from the tenth
// character on (http://h:1/d.xml gives http://h:1), else the location.
std::string DeriveUrlBase(std::string_view urlBase, std::string_view location);

// The text before the first `marker` at or after character position `start`
// (from 1; below 1 counts as 1); empty when not found.
std::string TextBefore(std::string_view text, std::string_view marker, int start);

}  // namespace vantrel
