/*
 * Checks the SOAP control path. InvokeAction is pointed at a local CaptureServer, which records
 * each raw request and replies with a fixed status and body. The first test compares the captured
 * bytes with a request built by hand. BuildSoapEnvelope is tested on its own for argument order
 * and for leaving values unescaped. The join cases fix how a base URL and a control path make the
 * request line. InvokeAction returns the response body whatever the status, and an empty string
 * when nothing answers.
 */
#include <gtest/gtest.h>

#include "control/soap_action.h"
#include "helpers/capture_server.h"

namespace vantrel {
namespace {

using testing::CaptureServer;

constexpr const char* kAvTransport = "urn:schemas-upnp-org:service:AVTransport:1";

// Builds the three SetAVTransportURI arguments in the order the envelope must list them. The URI
// is passed already escaped, because the envelope inserts values unchanged.
SoapArguments SetUriArguments(const std::string& escapedUri) {
    return {{"InstanceID", "0"}, {"CurrentURI", escapedUri}, {"CurrentURIMetaData", ""}};
}

TEST(SoapActionTest, SetAVTransportURIGoesOutByteForByte) {
    CaptureServer renderer(
        [](const std::string&) { return CaptureServer::Answer(200, "<answer/>"); });
    const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
    // The URI already carries an entity. The expected body shows it exactly as given, so
    // InvokeAction must not escape it a second time.
    const std::string uri = "http://192.168.1.9/live.m3u8?a=1&amp;b=2";
    EXPECT_EQ(InvokeAction(base, "AVTransport/control", kAvTransport, "SetAVTransportURI",
                           SetUriArguments(uri)),
              "<answer/>");

    // Only the first argument line is indented; later ones start at column zero. An empty line
    // precedes the closing action tag, the same filled-in template the second test takes apart.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
        "  <s:Body>\r\n"
        "    <u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\r\n"
        "      <InstanceID>0</InstanceID>\r\n"
        "<CurrentURI>http://192.168.1.9/live.m3u8?a=1&amp;b=2</CurrentURI>\r\n"
        "<CurrentURIMetaData></CurrentURIMetaData>\r\n"
        "\r\n"
        "    </u:SetAVTransportURI>\r\n"
        "  </s:Body>\r\n"
        "</s:Envelope>";
    const std::string address = base + "/AVTransport/control";
    // Header names, values and order are all compared. Referer is the full control address, and
    // Content-Length is the byte count of body, so any change to the envelope template changes
    // this header too.
    const std::string expected =
        "POST /AVTransport/control HTTP/1.1\r\n"
        "Host: 127.0.0.1:" +
        std::to_string(renderer.Port()) +
        "\r\n"
        "SOAPAction: \"urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI\"\r\n"
        "User-Agent: UPnP/1.0 DLNADOC/1.50 Platinum/1.0.5.13\r\n"
        "Content-Type: text/xml; charset=\"utf-8\"\r\n"
        "Accept: */*\r\n"
        "Referer: " +
        address +
        "\r\n"
        "Accept-Language: zh-cn\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\n"
        "\r\n" +
        body;
    // One call must put exactly one request on the wire. front() is read only after the size check
    // has passed.
    ASSERT_EQ(renderer.Requests().size(), 1u);
    EXPECT_EQ(renderer.Requests().front(), expected);
}

TEST(SoapActionTest, EnvelopeKeepsArgumentOrderAndValuesAsGiven) {
    const struct {
        SoapArguments arguments;
        std::string line5;  // everything between the action's start and end tag lines
    } cases[] = {
        {{{"InstanceID", "0"}, {"Speed", "1"}},
         "      <InstanceID>0</InstanceID>\r\n<Speed>1</Speed>\r\n\r\n"},
        // Not sorted by name, and not escaped here.
        {{{"Zeta", "<raw>"}, {"Alpha", "a&b"}},
         "      <Zeta><raw></Zeta>\r\n<Alpha>a&b</Alpha>\r\n\r\n"},
        {{}, "      \r\n"},
    };
    // For each case, cuts out the text between the action's opening-tag line and closing-tag line
    // and compares it with line5. The empty case leaves just the indent and one line break.
    for (const auto& c : cases) {
        const std::string envelope = BuildSoapEnvelope(kAvTransport, "Play", c.arguments);
        const std::string open = "    <u:Play xmlns:u=\"" + std::string(kAvTransport) + "\">\r\n";
        const size_t from = envelope.find(open);
        const size_t to = envelope.find("    </u:Play>\r\n");
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        EXPECT_EQ(envelope.substr(from + open.size(), to - from - open.size()), c.line5) << c.line5;
        // The closing lines stay the same whatever the arguments.
        EXPECT_TRUE(envelope.ends_with("  </s:Body>\r\n</s:Envelope>"));
    }
    // With no arguments the envelope is the template filled in: 281 characters
    // less the placeholders plus the names.
    EXPECT_EQ(BuildSoapEnvelope("", "", {}).size(),
              281u - std::string("[deviceType][action][action][xmldata]").size());
}

TEST(SoapActionTest, ControlPathIsJoinedToTheBaseAsWritten) {
    CaptureServer renderer(
        [](const std::string&) { return CaptureServer::Answer(500, "<s:Fault>701</s:Fault>"); });
    const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
    // At the join, a slash is added when neither side has one and one is dropped when both do.
    // Nothing else is changed: a double slash at the path's start and dot segments reach the wire
    // as written.
    const struct {
        std::string base;
        const char* path;
        const char* requestLine;
    } cases[] = {
        {base, "", "POST / HTTP/1.1"},
        {base, "AVTransport/control", "POST /AVTransport/control HTTP/1.1"},
        {base, "/upnp/control/rendertransport1", "POST /upnp/control/rendertransport1 HTTP/1.1"},
        // gmediarender's URLBase ends with "/": one slash, not two.
        {base + "/", "/ctl", "POST /ctl HTTP/1.1"},
        {base + "/", "ctl", "POST /ctl HTTP/1.1"},
        {base, "//ctl", "POST //ctl HTTP/1.1"},  // nothing else normalised
        {base + "/a/", "b/../c", "POST /a/b/../c HTTP/1.1"},
    };
    for (const auto& c : cases) {
        // A SOAP fault comes back as the body, for the caller to read.
        EXPECT_EQ(InvokeAction(c.base, c.path, kAvTransport, "Play", {}), "<s:Fault>701</s:Fault>");
        // The one server collects the requests from every case, so back() is the request this call
        // just made.
        const std::string wire = renderer.Requests().back();
        EXPECT_EQ(wire.substr(0, wire.find("\r\n")), c.requestLine) << c.path;
    }
    // Port 1 on loopback is expected to refuse the connection. No body comes back, and the result
    // is the empty string.
    EXPECT_EQ(InvokeAction("http://127.0.0.1:1", "/ctl", kAvTransport, "Play", {}), "");
}

}  // namespace
}  // namespace vantrel
