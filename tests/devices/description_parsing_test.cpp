/*
 * Exercises ParseDeviceDescription, which turns a UPnP device description into a URLBase and a
 * flat list of devices, each with names, a DLNA document tag and services. It also covers the
 * helpers IsRenderer, DeriveUrlBase and TextBefore. The cases fix how element names are matched,
 * which children count, how entities and CDATA are decoded, and how devices nest. Broken,
 * entity-laden or endlessly nested input must give an empty or bounded result and nothing worse.
 */
#include <gtest/gtest.h>

#include "devices/device_description.h"
#include "platform/limits.h"

namespace vantrel {
namespace {

// One root device. Its service list mixes a plain service, a comment, a service whose control URL
// sits in CDATA, and a child not named service. The URLBase element is present but empty.
constexpr const char* kDescription =
    "<?xml version=\"1.0\"?>"
    "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
    "<URLBase></URLBase>"
    "<device><friendlyName>Tom &amp; Jerry &#x4E2D;</friendlyName>"
    "<manufacturer>ACME</manufacturer><modelName>TV-1</modelName>"
    "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMR-1.50</dlna:X_DLNADOC>"
    "<serviceList>"
    "<service><serviceType>urn:a</serviceType><controlURL>/a</controlURL>"
    "<eventSubURL>/a/event</eventSubURL><SCPDURL>/a.xml</SCPDURL><serviceId>id-a</serviceId>"
    "</service>"
    "<!-- a comment is not an element -->"
    "<service><serviceType>urn:b</serviceType><controlURL><![CDATA[/b?x=1&y=2]]></controlURL></"
    "service>"
    "<notAService><serviceType>urn:c</serviceType></notAService>"
    "</serviceList></device></root>";

TEST(DeviceDescriptionTest, ReadsTheDeviceAndItsServicesOnce) {
    const DeviceDescription parsed = ParseDeviceDescription(kDescription);
    // An empty URLBase element reads as an empty string; DeriveUrlBase treats that as absent and
    // falls back to the location.
    EXPECT_EQ(parsed.urlBase, "");
    ASSERT_EQ(parsed.devices.size(), 1u);
    const DescribedDevice& description = parsed.devices.front();
    // Both the named entity and the hexadecimal character reference are decoded, the latter into
    // its UTF-8 bytes.
    EXPECT_EQ(description.friendlyName, "Tom & Jerry 中");
    EXPECT_EQ(description.manufacturer, "ACME");
    EXPECT_EQ(description.modelName, "TV-1");
    EXPECT_EQ(description.dlnaDoc, "DMR-1.50");
    // Every element of the list is a service, whatever its name; a comment is none.
    ASSERT_EQ(description.services.size(), 3u);
    const ServiceEntry& a = description.services[0];
    EXPECT_EQ(a.type, "urn:a");
    EXPECT_EQ(a.id, "id-a");
    EXPECT_EQ(a.controlUrl, "/a");
    EXPECT_EQ(a.eventUrl, "/a/event");
    EXPECT_EQ(a.descriptionUrl, "/a.xml");
    // CDATA content is taken verbatim, so its ampersand stays a single character. A child element
    // that is missing leaves its field empty.
    EXPECT_EQ(description.services[1].controlUrl, "/b?x=1&y=2");
    EXPECT_EQ(description.services[1].eventUrl, "");
    // The third entry is the element not named service; its serviceType is still read.
    EXPECT_EQ(description.services[2].type, "urn:c");
}

TEST(DeviceDescriptionTest, NamesCompareExactlyPrefixAndCaseIncluded) {
    // Each document must yield the given friendly name and DLNA tag, or empty strings when no
    // device is found where one is expected. The element is matched by its literal qualified name:
    // the dlna prefix is found even with no xmlns declared for it, while the bare name and another
    // prefix bound to the same namespace are not.
    const struct {
        std::string document;
        std::string friendlyName;
        std::string dlnaDoc;
    } cases[] = {
        {"<root><device><friendlyName>TV</friendlyName><dlna:X_DLNADOC>DMR-1.50</dlna:X_DLNADOC>"
         "</device></root>",
         "TV", "DMR-1.50"},
        // The prefix is part of the name.
        {"<root><device><X_DLNADOC>DMR-1.50</X_DLNADOC></device></root>", "", ""},
        {"<root><device><ns:X_DLNADOC xmlns:ns=\"urn:schemas-dlna-org:device-1-0\">DMR-1.50"
         "</ns:X_DLNADOC></device></root>",
         "", ""},
        {"<Root><device><friendlyName>TV</friendlyName></device></Root>", "", ""},
        {"<root><Device><friendlyName>TV</friendlyName></Device></root>", "", ""},
        // The device is root's own child, not any descendant.
        {"<root><x><device><friendlyName>TV</friendlyName></device></x></root>", "", ""},
        {"<scpd><device><friendlyName>TV</friendlyName></device></scpd>", "", ""},
    };
    for (const auto& c : cases) {
        const DeviceDescription description = ParseDeviceDescription(c.document);
        // A case that finds no device compares against a default DescribedDevice, whose fields are
        // empty.
        const DescribedDevice root =
            description.devices.empty() ? DescribedDevice{} : description.devices.front();
        EXPECT_EQ(root.friendlyName, c.friendlyName) << c.document;
        EXPECT_EQ(root.dlnaDoc, c.dlnaDoc) << c.document;
    }
}

TEST(DeviceDescriptionTest, HostileOrBrokenDocumentsReadAsEmpty) {
    // Each input either fails to parse or must not hold an expanded entity. An input that yields
    // no device passes the loop without any check.
    const char* documents[] = {
        "",
        "<root><device><friendlyName>cut",
        "not xml at all",
        // Entity declarations are not expanded: no billion laughs.
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;\">]>"
        "<root><device><friendlyName>&b;</friendlyName></device></root>",
    };
    for (const char* document : documents) {
        const DeviceDescription description = ParseDeviceDescription(document);
        // A friendly name containing the repeated letters would show the declared entities were
        // expanded.
        for (const DescribedDevice& device : description.devices)
            EXPECT_EQ(device.friendlyName.find("aaaa"), std::string::npos) << document;
    }
}

// Embedded devices come after their parent, depth first, and a description
// nesting devices without end yields a bounded list.
TEST(DeviceDescriptionTest, EmbeddedDevicesAreReadDepthFirstAndBounded) {
    // The notADevice child is skipped. The grandchild uuid:a1 comes before its parent's sibling
    // uuid:b, which is the sign of a depth-first walk.
    const DeviceDescription nested = ParseDeviceDescription(
        "<root><device><UDN>uuid:r</UDN><deviceList>"
        "<device><UDN>uuid:a</UDN><deviceList><device><UDN>uuid:a1</UDN></device></deviceList>"
        "</device><notADevice><UDN>uuid:x</UDN></notADevice><device><UDN>uuid:b</UDN></device>"
        "</deviceList></device></root>");
    std::vector<std::string> udns;
    for (const DescribedDevice& device : nested.devices) udns.push_back(device.udn);
    EXPECT_EQ(udns, (std::vector<std::string>{"uuid:r", "uuid:a", "uuid:a1", "uuid:b"}));

    // Five thousand nested device levels must stop at exactly limits::kMaxDevicesPerDescription,
    // so that limit is below 5000.
    std::string deep = "<root>";
    for (int i = 0; i < 5000; ++i) deep += "<device><deviceList>";
    for (int i = 0; i < 5000; ++i) deep += "</deviceList></device>";
    EXPECT_EQ(ParseDeviceDescription(deep + "</root>").devices.size(),
              limits::kMaxDevicesPerDescription);
    // The same cap holds across: the root device plus 5000 empty siblings give exactly the limit.
    std::string wide = "<root><device><deviceList>";
    for (int i = 0; i < 5000; ++i) wide += "<device/>";
    EXPECT_EQ(ParseDeviceDescription(wide + "</deviceList></device></root>").devices.size(),
              limits::kMaxDevicesPerDescription);
}

TEST(DeviceDescriptionTest, ARendererOffersAvTransportInAnyVersion) {
    // Only a type with the AVTransport prefix in the same case, followed by a version number,
    // makes a renderer. Other services, a lower-case name, a missing version and an empty list do
    // not.
    const struct {
        std::vector<std::string> types;
        bool renderer;
    } cases[] = {
        {{"urn:schemas-upnp-org:service:AVTransport:1"}, true},
        {{"urn:schemas-upnp-org:service:ConnectionManager:2",
          "urn:schemas-upnp-org:service:AVTransport:3"},
         true},
        {{"urn:schemas-upnp-org:service:ContentDirectory:1",
          "urn:schemas-upnp-org:service:ConnectionManager:1"},
         false},
        {{"urn:schemas-upnp-org:service:avtransport:1"}, false},
        {{"urn:schemas-upnp-org:service:AVTransport"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        DescribedDevice device;
        // Only the type matters to IsRenderer; the other four ServiceEntry fields are left empty.
        for (const std::string& type : c.types) device.services.push_back({type, "", "", "", ""});
        EXPECT_EQ(IsRenderer(device), c.renderer) << (c.types.empty() ? "" : c.types.back());
    }
}

TEST(DeriveUrlBaseTest, UsesUrlBaseElseTheLocationsHost) {
    // A non-empty URLBase is used as written, trailing slash included. Otherwise the location is
    // cut before the first slash at or after the tenth character, or kept whole when there is
    // none. A one-letter host therefore keeps its path, and a location with no path is returned
    // unchanged.
    const struct {
        const char* urlBase;
        const char* location;
        const char* url;
    } cases[] = {
        {"", "http://192.168.1.5:49152/description.xml", "http://192.168.1.5:49152"},
        {"http://192.168.1.5:49152/", "http://192.168.1.5:49152/d.xml",
         "http://192.168.1.5:49152/"},
        {"", "http://a/x.xml", "http://a/x.xml"},  // no "/" from the tenth character on
        {"", "http://10.0.0.2:8200/rootDesc.xml", "http://10.0.0.2:8200"},
        {"", "http://host", "http://host"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeriveUrlBase(c.urlBase, c.location), c.url) << c.location;
    // TextBefore returns the text before the first separator at or after the start index, and an
    // empty string when there is none. In "a/b/c", from index 3 the slash at 3 gives "a/b"; from 0
    // the slash at 1 gives "a".
    EXPECT_EQ(TextBefore("a/b/c", "/", 3), "a/b");
    EXPECT_EQ(TextBefore("a/b/c", "/", 0), "a");
    EXPECT_EQ(TextBefore("a/b/c", "#", 1), "");
}

}  // namespace
}  // namespace vantrel
