#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>

#include "renderer/renderer_documents.h"
#include "renderer/renderer_endpoints.h"

namespace vantrel {
namespace {

const std::string kEnvelopeHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
    "   <s:Body>\n";

TEST(RendererDocumentsTest, DescriptionIsFilledByteForByte) {
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\r\n"
        "   <specVersion>\r\n"
        "      <major>1</major>\r\n"
        "      <minor>0</minor>\r\n"
        "   </specVersion>\r\n"
        "   <URLBase>http://192.168.1.5:18889</URLBase>\r\n"
        "   <device>\r\n"
        "      <deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>\r\n"
        "      <friendlyName>Quorlen</friendlyName>\r\n"
        "      <manufacturer>KMTZ</manufacturer>\r\n"
        "      <manufacturerURL>http://vantrel.invalid/</manufacturerURL>\r\n"
        "      <modelDescription>KMTZ Media Renderer </modelDescription>\r\n"
        "      <modelName>wnvo</modelName>\r\n"
        "      <modelNumber>1</modelNumber>\r\n"
        "      <modelURL>http://vantrel.invalid/</modelURL>\r\n"
        "      <UDN>uuid:KMTZKMTZKMTZ</UDN>\r\n"
        "      <dlna:X_DLNADOC "
        "xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMR-1.50</dlna:X_DLNADOC>\r\n"
        "      <iconList>\r\n"
        "         <icon>\r\n"
        "            <mimetype>image/png</mimetype>\r\n"
        "            <width>128</width>\r\n"
        "            <height>128</height>\r\n"
        "            <depth>8</depth>\r\n"
        "            <url>icon/icon128x128.png</url>\r\n"
        "         </icon>\r\n"
        "      </iconList>\r\n"
        "      <serviceList>\r\n"
        "         <service>\r\n"
        "            <serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>\r\n"
        "            <serviceId>urn:upnp-org:serviceId:AVTransport</serviceId>\r\n"
        "            <SCPDURL>AVTransport.scpd.xml</SCPDURL>\r\n"
        "            <controlURL>_urn:schemas-upnp-org:service:AVTransport_control</controlURL>\r\n"
        "            <eventSubURL>_urn:schemas-upnp-org:service:AVTransport_event</eventSubURL>\r\n"
        "         </service>\r\n"
        "         <service>\r\n"
        "            "
        "<serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>\r\n"
        "            <serviceId>urn:upnp-org:serviceId:ConnectionManager</serviceId>\r\n"
        "            <SCPDURL>ConnectionManager.scpd.xml</SCPDURL>\r\n"
        "            "
        "<controlURL>_urn:schemas-upnp-org:service:ConnectionManager_control</controlURL>\r\n"
        "            "
        "<eventSubURL>_urn:schemas-upnp-org:service:ConnectionManager_event</eventSubURL>\r\n"
        "         </service>\r\n"
        "         <service>\r\n"
        "            <serviceType>urn:schemas-upnp-org:service:RenderingControl:1</serviceType>\r\n"
        "            <serviceId>urn:upnp-org:serviceId:RenderingControl</serviceId>\r\n"
        "            <SCPDURL>RenderingControl.scpd.xml</SCPDURL>\r\n"
        "            "
        "<controlURL>_urn:schemas-upnp-org:service:RenderingControl_control</controlURL>\r\n"
        "            "
        "<eventSubURL>_urn:schemas-upnp-org:service:RenderingControl_event</eventSubURL>\r\n"
        "         </service>\r\n"
        "      </serviceList>\r\n"
        "   </device>\r\n"
        "</root>\r\n";
    EXPECT_EQ(RendererDescription("192.168.1.5:18889", "Quorlen"), expected);
    // Before any search was answered the address is empty.
    EXPECT_NE(RendererDescription("", "Quorlen").find("<URLBase>http://</URLBase>"),
              std::string::npos);
}

uint64_t Fnv1a(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

TEST(RendererDocumentsTest, EveryServiceDescriptionDeclaresWhatItsActionsUse) {
    for (std::string_view description :
         {renderer::kServiceDescription, renderer::kConnectionManagerDescription,
          renderer::kRenderingControlDescription}) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_buffer(description.data(), description.size()));
        std::set<std::string> variables;
        for (auto variable : document.select_nodes("/scpd/serviceStateTable/stateVariable")) {
            variables.insert(variable.node().child_value("name"));
        }
        EXPECT_FALSE(variables.empty());
        for (auto related : document.select_nodes("//relatedStateVariable")) {
            EXPECT_TRUE(variables.count(related.node().child_value()))
                << related.node().child_value();
        }
    }
}

TEST(RendererDocumentsTest, ServiceDescriptionIsTheFixedOneAndConsistent) {
    EXPECT_EQ(renderer::kServiceDescription.size(), 24578u);
    EXPECT_EQ(Fnv1a(renderer::kServiceDescription), 0x608121fae8f92ee0ULL);
    EXPECT_TRUE(renderer::kServiceDescription.ends_with("</scpd>\n"));
    EXPECT_EQ(renderer::kServiceDescription.find('\r'), std::string_view::npos);

    // Every argument's related state variable is declared: some controllers
    // drop a renderer whose description is not.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(renderer::kServiceDescription.data(),
                                     renderer::kServiceDescription.size()));
    std::set<std::string> variables;
    for (auto variable : document.select_nodes("/scpd/serviceStateTable/stateVariable")) {
        variables.insert(variable.node().child_value("name"));
    }
    EXPECT_EQ(variables.size(), 30u);
    EXPECT_EQ(document.select_nodes("/scpd/actionList/action").size(), 18u);
    for (auto related : document.select_nodes("//relatedStateVariable")) {
        EXPECT_TRUE(variables.count(related.node().child_value())) << related.node().child_value();
    }
}

TEST(RendererDocumentsTest, SoapAnswersAreByteExact) {
    const std::string tail = "   </s:Body>\n</s:Envelope>";
    EXPECT_EQ(renderer::kSetResponse, kEnvelopeHead +
                                          "      <u:SetAVTransportURIResponse "
                                          "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                                          "</u:SetAVTransportURIResponse>\n" +
                                          tail);
    EXPECT_EQ(renderer::kSetResponse.size(), 321u);
    EXPECT_EQ(renderer::kTransportInfoResponse,
              kEnvelopeHead +
                  "      <u:GetTransportInfoResponse "
                  "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\n"
                  "         <CurrentTransportState>PLAYING</CurrentTransportState>\n"
                  "         <CurrentTransportStatus>OK</CurrentTransportStatus>\n"
                  "         <CurrentSpeed>1</CurrentSpeed>\n"
                  "      </u:GetTransportInfoResponse>\n" +
                  tail);
    EXPECT_EQ(renderer::kTransportInfoResponse.size(), 491u);
    EXPECT_EQ(renderer::kMediaInfoResponseTemplate,
              kEnvelopeHead +
                  "      <u:GetMediaInfoResponse "
                  "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\n"
                  "         <NrTracks>0</NrTracks>\n"
                  "         <MediaDuration>00:00:00</MediaDuration>\n"
                  "         <CurrentURI>[URI]</CurrentURI>\n"
                  "         <CurrentURIMetaData></CurrentURIMetaData>\n"
                  "         <NextURI>NOT_IMPLEMENTED</NextURI>\n"
                  "         <NextURIMetaData>NOT_IMPLEMENTED</NextURIMetaData>\n"
                  "         <PlayMedium>NONE</PlayMedium>\n"
                  "         <RecordMedium>NOT_IMPLEMENTED</RecordMedium>\n"
                  "         <WriteStatus>NOT_IMPLEMENTED</WriteStatus>\n"
                  "      </u:GetMediaInfoResponse>\n" +
                  tail + "\n");
    EXPECT_EQ(renderer::kMediaInfoResponseTemplate.size(), 740u);
}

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
