/*
 * Reads a UPnP device description into DeviceDescription with pugixml. The document is parsed
 * once, root/URLBase is read, and root/device and its embedded devices are walked depth first on
 * an explicit stack, each device's fields and serviceList copied as text. Every element lookup
 * goes through Child, which matches names exactly, prefix included. IsRenderer, DeriveUrlBase and
 * TextBefore then work on the parsed fields and the fetch location.
 */
#include "devices/device_description.h"

#include <pugixml.hpp>

#include "platform/limits.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

// The first child element named exactly `name`.
pugi::xml_node Child(const pugi::xml_node& node, const char* name) {
    // Only element children count; text and comment nodes are passed over. No match gives the null
    // node, whose text reads as empty, so TextOf of an absent element is "".
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::string_view(child.name()) == name)
            return child;
    }
    return {};
}

std::string TextOf(const pugi::xml_node& node, const char* name) {
    return Child(node, name).text().get();
}

ServiceEntry ServiceFrom(const pugi::xml_node& service) {
    return {TextOf(service, "serviceType"), TextOf(service, "serviceId"),
            TextOf(service, "controlURL"), TextOf(service, "eventSubURL"),
            TextOf(service, "SCPDURL")};
}

DescribedDevice DeviceFrom(const pugi::xml_node& device) {
    DescribedDevice described;
    described.udn = TextOf(device, "UDN");
    described.deviceType = TextOf(device, "deviceType");
    described.friendlyName = TextOf(device, "friendlyName");
    described.manufacturer = TextOf(device, "manufacturer");
    described.modelName = TextOf(device, "modelName");
    described.dlnaDoc = TextOf(device, "dlna:X_DLNADOC");
    // A missing serviceList is a null node, giving no services.
    for (pugi::xml_node service = Child(device, "serviceList").first_child();
         service && described.services.size() < limits::kMaxServicesPerDevice;
         service = service.next_sibling()) {
        if (service.type() == pugi::node_element) described.services.push_back(ServiceFrom(service));
    }
    return described;
}

}  // namespace

bool IsRenderer(const DescribedDevice& device) {
    for (const ServiceEntry& service : device.services) {
        // Version 0 as the wanted one accepts AVTransport in any numeric version.
        if (IsSameServiceAtLeastVersion(service.type, "urn:schemas-upnp-org:service:AVTransport:0"))
            return true;
    }
    return false;
}

DeviceDescription ParseDeviceDescription(std::string_view utf8) {
    DeviceDescription description;
    pugi::xml_document document;
    // parse_default decodes the predefined and numeric entities and leaves
    // DOCTYPE declarations unexpanded, so an entity bomb is just text.
    if (!document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8))
        return description;
    // Set as soon as parsing succeeds; without a root element named root, Child gives the null
    // node and every other field stays empty.
    description.wellFormed = true;
    const pugi::xml_node root = Child(document, "root");
    description.urlBase = TextOf(root, "URLBase");
    // Depth first without recursion: a hostile nesting costs only its bound.
    std::vector<pugi::xml_node> pending;
    if (const pugi::xml_node device = Child(root, "device")) pending.push_back(device);
    // Both the total device count and each deviceList are capped at kMaxDevicesPerDescription.
    while (!pending.empty() && description.devices.size() < limits::kMaxDevicesPerDescription) {
        const pugi::xml_node device = pending.back();
        pending.pop_back();
        description.devices.push_back(DeviceFrom(device));
        std::vector<pugi::xml_node> embedded;
        for (pugi::xml_node child = Child(device, "deviceList").first_child();
             child && embedded.size() < limits::kMaxDevicesPerDescription;
             child = child.next_sibling()) {
            if (child.type() == pugi::node_element && std::string_view(child.name()) == "device")
                embedded.push_back(child);
        }
        // Children go on the stack reversed, so the first embedded device is popped next: root,
        // child A, A's children, then child B.
        pending.insert(pending.end(), embedded.rbegin(), embedded.rend());
    }
    return description;
}

std::string TextBefore(std::string_view text, std::string_view marker, int start) {
    // start counts characters from 1 and Utf8CharacterOffset turns it into the byte offset the
    // search begins at.
    const size_t from = Utf8CharacterOffset(text, start < 1 ? 1 : start);
    const size_t at = text.find(marker, from);
    return at == std::string_view::npos ? std::string{} : std::string(text.substr(0, at));
}

std::string DeriveUrlBase(std::string_view urlBase, std::string_view location) {
    if (!urlBase.empty()) return std::string(urlBase);
    if (location.find('/', Utf8CharacterOffset(location, 10)) != std::string_view::npos) {
        return TextBefore(location, "/", 10);
    }
    return std::string(location);
}

}  // namespace vantrel
