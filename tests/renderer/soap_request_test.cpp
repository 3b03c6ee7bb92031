#include <gtest/gtest.h>

#include "renderer/soap_request.h"

namespace vantrel {
namespace {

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

}  // namespace
}  // namespace vantrel
