#include <gtest/gtest.h>

#include "devices/device_registry.h"
#include "devices/xml_path_reader.h"
#include "platform/text_encoding.h"

namespace vantrel {
namespace {

constexpr const char* kDescription =
    "<?xml version=\"1.0\"?>"
    "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
    "<URLBase></URLBase>"
    "<device><friendlyName>Tom &amp; Jerry &#x4E2D;</friendlyName>"
    "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMR-1.50</dlna:X_DLNADOC>"
    "<serviceList>"
    "<service><serviceType>urn:a</serviceType><controlURL>/a</controlURL></service>"
    "<!-- a comment is not an element -->"
    "<service><serviceType>urn:b</serviceType><controlURL><![CDATA[/b?x=1&y=2]]></controlURL></"
    "service>"
    "</serviceList></device></root>";

TEST(XmlPathReaderTest, FollowsExactNamesAndPositions) {
    XmlPathReader reader;
    ASSERT_TRUE(reader.Load(kDescription));
    const struct {
        const char* path;
        const char* text;
        int children;
    } cases[] = {
        {"root/device/friendlyName", "Tom & Jerry 中", 0},
        {"root/device/dlna:X_DLNADOC", "DMR-1.50", 0},
        {"root/device/X_DLNADOC", "", 0},  // the prefix is part of the name
        {"root/device/serviceList", "", 2},
        {"root/device/serviceList/@1/serviceType", "urn:a", 0},
        {"root/device/serviceList/@2/controlURL", "/b?x=1&y=2", 0},
        {"root/device/serviceList/@3/controlURL", "", 0},
        {"root/device/serviceList/@0/controlURL", "", 0},
        {"root/device/serviceList/@x", "", 0},
        {"root/URLBase", "", 0},
        {"Root/device/friendlyName", "", 0},  // case-sensitive
        {"device/friendlyName", "", 0},       // the first step is the root
        {"root", "", 2},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader.Text(c.path), c.text) << c.path;
        EXPECT_EQ(reader.ChildCount(c.path), c.children) << c.path;
    }
}

TEST(XmlPathReaderTest, ChildrenAreTheElementsInOrderUpToTheLimit) {
    XmlPathReader reader;
    ASSERT_TRUE(reader.Load(kDescription));
    const std::vector<XmlElement> services = reader.Children("root/device/serviceList", 10);
    ASSERT_EQ(services.size(), 2u);  // the comment is no element
    EXPECT_EQ(services[0].Name(), "service");
    EXPECT_EQ(services[0].Text("serviceType"), "urn:a");
    EXPECT_EQ(services[1].Text("controlURL"), "/b?x=1&y=2");
    EXPECT_EQ(services[1].Text("@2"), "/b?x=1&y=2");  // positions count from each element
    EXPECT_EQ(services[1].Text("missing"), "");
    EXPECT_EQ(reader.Children("root/device/serviceList", 1).size(), 1u);
    EXPECT_TRUE(reader.Children("root/nowhere", 10).empty());
    EXPECT_EQ(reader.Children("root/device/friendlyName", 10).size(), 0u);
    EXPECT_EQ(reader.Children("root", 10)[1].Text("friendlyName"), "Tom & Jerry 中");
}

TEST(XmlPathReaderTest, HostileOrBrokenDocumentsReadAsEmpty) {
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
        XmlPathReader reader;
        reader.Load(document);
        EXPECT_EQ(reader.Text("root/device/friendlyName").find("aaaa"), std::string::npos);
        EXPECT_EQ(reader.ChildCount("root/device"), document[0] && document[1] == '?' ? 1 : 0);
    }
}

TEST(Utf8ToAnsiTest, KeepsValidTextAndReplacesTheRest) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"客厅电视", "客厅电视"},
        {"TV\xff", "TV\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.bytes), c.text) << c.bytes;
}

TEST(DeriveUrlBaseTest, UsesUrlBaseElseTheLocationsHost) {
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
    EXPECT_EQ(TextBefore("a/b/c", "/", 3), "a/b");
    EXPECT_EQ(TextBefore("a/b/c", "/", 0), "a");
    EXPECT_EQ(TextBefore("a/b/c", "#", 1), "");
}

}  // namespace
}  // namespace vantrel
