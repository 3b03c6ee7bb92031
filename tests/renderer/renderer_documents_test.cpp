/*
 * Pins the XML documents the renderer serves. The device description must match expected text byte
 * for byte, including its CRLF line ends. The AVTransport service description is held to a fixed
 * size and hash, and every relatedStateVariable in each service description must name a declared
 * state variable. The SOAP answers are rebuilt from a shared envelope head and compared exactly.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>

#include "renderer/documents.h"
#include "renderer/emulated_renderer.h"

namespace vantrel {
namespace {

// The shared start of every fixed SOAP answer; unlike the device description it uses bare LF line
// ends.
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
        "      <UDN>uuid:2f1c0a9e-55d3-5b7e-9a41-0c6d8e7f3b21</UDN>\r\n"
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
    EXPECT_EQ(RendererDescription("192.168.1.5:18889", "Quorlen", "2f1c0a9e-55d3-5b7e-9a41-0c6d8e7f3b21"), expected);
    // Before any search was answered the address is empty.
    EXPECT_NE(RendererDescription("", "Quorlen", "u").find("<URLBase>http://</URLBase>"),
              std::string::npos);
}

// The 64-bit FNV-1a hash, with its standard offset basis and prime, used only to detect any change
// to the fixed description text.
uint64_t Fnv1a(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Every relatedStateVariable, wherever it sits in the document, must name a stateVariable declared
// in serviceStateTable, and each table must declare at least one.
TEST(RendererDocumentsTest, EveryServiceDescriptionDeclaresWhatItsActionsUse) {
    for (std::string_view description :
         {renderer::kAvTransportDescription, renderer::kConnectionManagerDescription,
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

// The size and the hash together fail on any byte change to the AVTransport description, so
// changing that text on purpose means updating both numbers.
TEST(RendererDocumentsTest, ServiceDescriptionIsTheFixedOneAndConsistent) {
    EXPECT_EQ(renderer::kAvTransportDescription.size(), 24578u);
    EXPECT_EQ(Fnv1a(renderer::kAvTransportDescription), 0x608121fae8f92ee0ULL);
    EXPECT_TRUE(renderer::kAvTransportDescription.ends_with("</scpd>\n"));
    // Unlike the device description, this text has LF line ends only, and it must end with a
    // newline after </scpd>.
    EXPECT_EQ(renderer::kAvTransportDescription.find('\r'), std::string_view::npos);

    // Every argument's related state variable is declared: some controllers
    // drop a renderer whose description is not.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(renderer::kAvTransportDescription.data(),
                                     renderer::kAvTransportDescription.size()));
    std::set<std::string> variables;
    for (auto variable : document.select_nodes("/scpd/serviceStateTable/stateVariable")) {
        variables.insert(variable.node().child_value("name"));
    }
    // Counts distinct names, so a state variable declared twice would lower this number.
    EXPECT_EQ(variables.size(), 30u);
    EXPECT_EQ(document.select_nodes("/scpd/actionList/action").size(), 18u);
    for (auto related : document.select_nodes("//relatedStateVariable")) {
        EXPECT_TRUE(variables.count(related.node().child_value())) << related.node().child_value();
    }
}

TEST(RendererDocumentsTest, SoapAnswersAreByteExact) {
    const std::string tail = "   </s:Body>\n</s:Envelope>";
    EXPECT_EQ(renderer::kSetUriAnswer, kEnvelopeHead +
                                          "      <u:SetAVTransportURIResponse "
                                          "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                                          "</u:SetAVTransportURIResponse>\n" +
                                          tail);
    // The length is checked on its own too, so a difference only in whitespace cannot slip
    // through.
    EXPECT_EQ(renderer::kSetUriAnswer.size(), 321u);
    // Whatever request reaches the catch-all, it is answered as a GetTransportInfo reporting
    // PLAYING with status OK at speed 1.
    EXPECT_EQ(renderer::kCatchAllAnswer,
              kEnvelopeHead +
                  "      <u:GetTransportInfoResponse "
                  "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\n"
                  "         <CurrentTransportState>PLAYING</CurrentTransportState>\n"
                  "         <CurrentTransportStatus>OK</CurrentTransportStatus>\n"
                  "         <CurrentSpeed>1</CurrentSpeed>\n"
                  "      </u:GetTransportInfoResponse>\n" +
                  tail);
    EXPECT_EQ(renderer::kCatchAllAnswer.size(), 491u);
}

}  // namespace
}  // namespace vantrel
