/*
 * Checks ParseRendererRequest, which pulls the action name, CurrentURI and other arguments out of
 * a SOAP body. Cases vary the namespace prefixes and the line breaks, and add CDATA, malformed
 * XML, a raw NUL byte and a body cut off before its end. Where the XML does not parse, the action
 * and the address are still found by searching the text.
 */
#include <gtest/gtest.h>

#include "renderer/soap_request.h"

namespace vantrel {
namespace {

// The address is entity-decoded but not trimmed: the line break case keeps its leading newline and
// spaces. A missing CurrentURI gives an empty string.
TEST(ParseRendererRequestTest, FindsActionAndAddressWhateverThePrefixes) {
    const struct {
        const char* label;
        std::string body;
        const char* action;
        const char* uri;
    } cases[] = {
        {"usual",
         "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<s:Body><u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
         "<InstanceID>0</InstanceID><CurrentURI>http://192.168.1.9/live.m3u8?a=1&amp;b=2</"
         "CurrentURI>"
         "<CurrentURIMetaData>&lt;DIDL-Lite/&gt;</CurrentURIMetaData></u:SetAVTransportURI></"
         "s:Body></s:Envelope>",
         "SetAVTransportURI", "http://192.168.1.9/live.m3u8?a=1&b=2"},
        {"SOAP-ENV and m prefixes, line break before xmlns",
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
         "<SOAP-ENV:Body>\r\n<m:SetAVTransportURI\r\nxmlns:m=\"urn:schemas-upnp-org:service:"
         "AVTransport:1\">"
         "<InstanceID>0</InstanceID><CurrentURI>\n  "
         "http://v/1.mp4</CurrentURI></m:SetAVTransportURI>"
         "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
         "SetAVTransportURI", "\n  http://v/1.mp4"},
        {"default namespace, no prefix",
         "<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body>"
         "<SetAVTransportURI "
         "xmlns=\"urn:schemas-upnp-org:service:AVTransport:1\"><CurrentURI>http://v/2.ts"
         "</CurrentURI></SetAVTransportURI></Body></Envelope>",
         "SetAVTransportURI", "http://v/2.ts"},
        {"missing CurrentURI",
         "<s:Envelope xmlns:s=\"x\"><s:Body><u:SetAVTransportURI "
         "xmlns:u=\"y\"><InstanceID>0</InstanceID>"
         "</u:SetAVTransportURI></s:Body></s:Envelope>",
         "SetAVTransportURI", ""},
        {"CDATA address",
         "<s:Envelope xmlns:s=\"x\"><s:Body><u:SetAVTransportURI "
         "xmlns:u=\"y\"><CurrentURI><![CDATA[http://a/b?x=1&y=2]]>"
         "</CurrentURI></u:SetAVTransportURI></s:Body></s:Envelope>",
         "SetAVTransportURI", "http://a/b?x=1&y=2"},
        {"Play",
         "<s:Envelope xmlns:s=\"x\"><s:Body><u:Play "
         "xmlns:u=\"y\"><Speed>1</Speed></u:Play></s:Body></s:Envelope>",
         "Play", ""},
        {"not XML: read by text",
         "<s:Envelope><s:Body><u:SetAVTransportURI "
         "xmlns:u=\"y\"><CurrentURI>http://a/b?x=1&amp;y=2</CurrentURI>"
         "<broken></s:Body>",
         "SetAVTransportURI", "http://a/b?x=1&y=2"},
        {"CurrentURI after a hundred padding arguments",
         [] {
             std::string padding;
             for (int i = 0; i < 100; ++i) padding += "<Pad" + std::to_string(i) + "/>";
             return "<s:Envelope xmlns:s=\"x\"><s:Body><u:SetAVTransportURI xmlns:u=\"y\">" +
                    padding +
                    "<CurrentURI>http://late/uri.m3u8</CurrentURI></u:SetAVTransportURI>"
                    "</s:Body></s:Envelope>";
         }(),
         "SetAVTransportURI", "http://late/uri.m3u8"},
        {"a raw NUL before the address",
         std::string("<s:Envelope xmlns:s=\"x\"><s:Body><u:SetAVTransportURI xmlns:u=\"y\">"
                     "<InstanceID>0\0</InstanceID><CurrentURI>http://after/nul.mp4</CurrentURI>"
                     "</u:SetAVTransportURI></s:Body></s:Envelope>",
                     181),
         "SetAVTransportURI", "http://after/nul.mp4"},
        {"no action", "", "", ""},
        {"no envelope", "<root><SetAVTransportURI/></root>", "", ""},
    };
    for (const auto& c : cases) {
        const RendererRequest parsed = ParseRendererRequest(c.body);
        EXPECT_EQ(parsed.action, c.action) << c.label;
        EXPECT_EQ(parsed.currentUri, c.uri) << c.label;
    }
}

// upnp-device-client (node) sends Content-Length as the body's count of
// characters: each Chinese character makes the body arrive two bytes short.
TEST(ParseRendererRequestTest, BodyCutShortByACharacterCountKeepsWhatIsWhole) {
    const std::string metadata =
        "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
        "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
        "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;&lt;item "
        "id=&quot;1&quot; "
        "parentID=&quot;0&quot; restricted=&quot;1&quot;&gt;&lt;dc:title&gt;TITLE&lt;/dc:title&gt;"
        "&lt;upnp:class&gt;object.item.videoItem&lt;/upnp:class&gt;&lt;/item&gt;&lt;/DIDL-Lite&gt;";
    // Builds one SetAVTransportURI request whose metadata title is replaced by the given text; the
    // metadata is entity-escaped, as a controller sends it.
    const auto body = [&](const std::string& title) {
        std::string meta = metadata;
        // The placeholder TITLE is 5 bytes long, hence the count of 5.
        meta.replace(meta.find("TITLE"), 5, title);
        return "<?xml version=\"1.0\"?><s:Envelope "
               "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
               "<u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
               "<InstanceID>0</InstanceID><CurrentURI>http://v.example/ep1.m3u8</CurrentURI>"
               "<CurrentURIMetaData>" +
               meta + "</CurrentURIMetaData></u:SetAVTransportURI></s:Body></s:Envelope>";
    };
    const struct {
        const char* title;
        bool metadataWhole;  // the cut leaves </CurrentURIMetaData>
    } cases[] = {
        {"第一集", true},                     // 6 bytes short: </s:Envelope> goes
        {"庆余年 第二季 第一集 高清", true},  // 28 bytes short: into </u:SetAVTransportURI>
        {"庆余年第二季第一集高清国语中字完整版本在线观看", false},  // into the metadata
    };
    for (const auto& c : cases) {
        const std::string whole = body(c.title);
        size_t characters = 0;
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each 3-byte
        // Chinese character counts once; the cut body then loses 2 bytes per such character, for
        // example 6 bytes for a 3-character title.
        for (char byte : whole) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        const RendererRequest parsed = ParseRendererRequest(whole.substr(0, characters));
        EXPECT_EQ(parsed.action, "SetAVTransportURI") << c.title;
        EXPECT_EQ(parsed.currentUri, "http://v.example/ep1.m3u8") << c.title;
        // When the cut reaches into the metadata, the argument reads as empty rather than as a
        // partial text.
        const std::string read = parsed.Argument("CurrentURIMetaData");
        if (c.metadataWhole) {
            EXPECT_NE(read.find(std::string("<dc:title>") + c.title + "</dc:title>"),
                      std::string::npos)
                << c.title << "\n"
                << read;
        } else {
            EXPECT_EQ(read, "") << c.title;
        }
    }
}

}  // namespace
}  // namespace vantrel
