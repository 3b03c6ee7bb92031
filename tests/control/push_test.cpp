/*
 * Tests that PushToRecord hands a stream URL to a renderer described by a DeviceRecord, using SOAP
 * actions posted to its AVTransport control URL. Each test starts a CaptureServer on loopback
 * whose callback answers every request, pushes to a record pointing at that server's port, then
 * checks the PushResult and the list of actions the server recorded. The action names are taken
 * from each request's SOAPAction header. The tables cover plain success, HTTP errors and SOAP
 * faults, the retries after a refusal (Stop, then a try without metadata), and renderers that
 * refuse the connection, cut an answer short or never answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "control/push.h"
#include "helpers/capture_server.h"
#include "helpers/failure_value.h"

namespace vantrel {
namespace {

using testing::CaptureServer;

// Exact service type the push matches; the expected SOAPAction headers and u: namespaces below use
// this same string.
const std::string kAvTransport = "urn:schemas-upnp-org:service:AVTransport:1";

// The id, event URL and SCPD URL are fixed values that no test checks; only the type and the
// control path vary.
ServiceEntry Service(const std::string& type, const std::string& control) {
    return {type, "id", control, "/event", "/scpd.xml"};
}

// The base URL is the capture server's address; control paths are resolved against it, and a
// record with no AVTransport entry is posted to its root.
DeviceRecord Record(const std::string& url, const std::vector<ServiceEntry>& services) {
    DeviceRecord record;
    record.uuid = "tv";
    record.friendlyName = "TV";
    record.baseUrl = url;
    record.services = services;
    return record;
}

// UPnP fault envelope with the SOAP-ENV prefix; the code and description come back in Failure as a
// Refused reason. Callers wrap it with status 500, or with 200 to show that a fault body counts
// even on success.
std::string Fault(int code, const std::string& description) {
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/"
           "soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode>"
           "<faultstring>UPnPError</faultstring><detail><UPnPError xmlns=\"urn:schemas-upnp-org:"
           "control-1-0\"><errorCode>" +
           std::to_string(code) + "</errorCode><errorDescription>" + description +
           "</errorDescription></UPnPError></detail></SOAP-ENV:Fault></SOAP-ENV:Body>"
           "</SOAP-ENV:Envelope>";
}

// Success envelope with the s: prefix; the default empty inner gives an empty Body, which is
// enough for actions that return nothing.
std::string Ok(const std::string& inner = "") {
    return CaptureServer::Answer(
        200,
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<s:Body>" +
            inner + "</s:Body></s:Envelope>");
}

// Returns the text between '#' and the closing quote of the SOAPAction header, or an empty string
// when the header is absent.
std::string ActionOf(const std::string& request) {
    const size_t at = request.find("SOAPAction: \"");
    if (at == std::string::npos) return {};
    const size_t hash = request.find('#', at);
    // Length is the quote position minus the hash minus one: for "...AVTransport:1#Play" followed
    // by the quote, hash at h and quote at h+5 give "Play".
    return request.substr(hash + 1, request.find('"', hash) - hash - 1);
}

std::string BodyOf(const std::string& request) {
    // The body starts after the blank line that ends the headers; the +4 skips that "\r\n\r\n".
    return request.substr(request.find("\r\n\r\n") + 4);
}

// A successful push is exactly two requests, SetAVTransportURI then Play, both posted to the
// AVTransport control path.
TEST(PushTest, SendsSetAVTransportURIThenPlayToTheAvTransportService) {
    CaptureServer renderer([](const std::string&) { return Ok(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
    // The ConnectionManager entry and the lowercase "avtransport" entry at /lower are both passed
    // over; the requests must reach /avt/control, so the type match is case-sensitive.
    const DeviceRecord record =
        Record(base, {Service("urn:schemas-upnp-org:service:ConnectionManager:1", "/cm"),
                      Service("urn:schemas-upnp-org:service:avtransport:1", "/lower"),
                      Service(kAvTransport, "/avt/control")});
    // The URL has a non-ASCII host and path, a space, '&' and single quotes, so both escaping
    // layers show in the body.
    const PushResult result = PushToRecord(record, "http://例子.cn/直播 1.m3u8?a=1&b='2'");
    EXPECT_TRUE(result.ok);

    const auto requests = renderer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("POST /avt/control HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(requests[1].rfind("POST /avt/control HTTP/1.1\r\n", 0), 0u);
    // CurrentURI is escaped once ('&' to &amp;, quote to &apos;, non-ASCII and space kept). The
    // DIDL-Lite document is escaped as a whole argument, so the URL inside its res element ends up
    // escaped twice, as &amp;amp;. Its title is the last path segment without the query.
    EXPECT_EQ(BodyOf(requests[0]),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
              "  <s:Body>\r\n"
              "    <u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\r\n"
              "      <InstanceID>0</InstanceID>\r\n"
              "<CurrentURI>http://例子.cn/直播 1.m3u8?a=1&amp;b=&apos;2&apos;</CurrentURI>\r\n"
              // DIDL-Lite with the title, class and protocolInfo, escaped as an argument.
              "<CurrentURIMetaData>&lt;DIDL-Lite "
              "xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
              "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
              "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;"
              "&lt;item id=&quot;0&quot; parentID=&quot;-1&quot; restricted=&quot;1&quot;&gt;"
              "&lt;dc:title&gt;直播 1.m3u8&lt;/dc:title&gt;"
              "&lt;upnp:class&gt;object.item.videoItem&lt;/upnp:class&gt;"
              "&lt;res protocolInfo=&quot;http-get:*:application/vnd.apple.mpegurl:DLNA.ORG_OP=01;"
              "DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000&quot;&gt;"
              "http://例子.cn/直播 1.m3u8?a=1&amp;amp;b=&amp;apos;2&amp;apos;&lt;/res&gt;"
              "&lt;/item&gt;&lt;/DIDL-Lite&gt;</CurrentURIMetaData>\r\n"
              "\r\n"
              "    </u:SetAVTransportURI>\r\n"
              "  </s:Body>\r\n"
              "</s:Envelope>");
    // Play carries InstanceID 0 and Speed 1, in the same layout as SetAVTransportURI.
    EXPECT_EQ(BodyOf(requests[1]),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
              "  <s:Body>\r\n"
              "    <u:Play xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\r\n"
              "      <InstanceID>0</InstanceID>\r\n"
              "<Speed>1</Speed>\r\n"
              "\r\n"
              "    </u:Play>\r\n"
              "  </s:Body>\r\n"
              "</s:Envelope>");
    // The header value is the quoted service type, '#', then the action name.
    EXPECT_NE(
        requests[1].find("SOAPAction: \"urn:schemas-upnp-org:service:AVTransport:1#Play\"\r\n"),
        std::string::npos);
}

// With no services listed, both requests go to "/" on the base URL. An empty stream URL is still
// sent, as an empty CurrentURI, and the push reports success.
TEST(PushTest, ARendererWithoutAvTransportIsAskedAtItsBase) {
    CaptureServer renderer([](const std::string&) { return Ok(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
    EXPECT_TRUE(PushToRecord(Record(base, {}), "").ok);
    ASSERT_EQ(renderer.Requests().size(), 2u);
    EXPECT_EQ(renderer.Requests()[0].rfind("POST / HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(BodyOf(renderer.Requests()[0]).find("<CurrentURI></CurrentURI>"), std::string::npos);
}

// Each case gives the server's answer per action name, the expected ok flag and Failure, and the
// exact actions the renderer saw.
TEST(PushTest, FailuresAreReportedWithTheirReason) {
    const struct {
        const char* label;
        std::function<std::string(const std::string& action)> answer;  // "" never answers
        bool ok;
        Failure failure;
        std::vector<std::string> actions;
    } cases[] = {
        {"HTTP 500 without a fault",
         [](const std::string&) { return CaptureServer::Answer(500, "oops"); },
         false,
         Failure{Failure::Kind::HttpStatus, "SetAVTransportURI", 500},
         {"SetAVTransportURI", "SetAVTransportURI"}},
        {"fault 716",
         [](const std::string&) {
             // A refusal of SetAVTransportURI is tried once more (two entries in actions) before
             // it is reported with the fault's code and text, as is the plain 500 above.
             return CaptureServer::Answer(500, Fault(716, "Resource not found"));
         },
         false,
         Failure{Failure::Kind::Refused, "SetAVTransportURI", 716, "Resource not found"},
         {"SetAVTransportURI", "SetAVTransportURI"}},
        {"Play refused",
         [](const std::string& action) {
             // SetAVTransportURI succeeds and only Play is refused, so the Failure names Play; a
             // 704 gets no retry and no state query.
             return action == "Play" ? CaptureServer::Answer(500, Fault(704, "Playing failed"))
                                     : Ok();
         },
         false,
         Failure{Failure::Kind::Refused, "Play", 704, "Playing failed"},
         {"SetAVTransportURI", "Play"}},
        // Rygel switches on SetAVTransportURI while playing and refuses Play with 701.
        {"701 while playing",
         [](const std::string& action) {
             // A 701 on Play is followed by GetTransportInfo, and a PLAYING state turns the push
             // into a success with an empty Failure.
             if (action == "Play")
                 return CaptureServer::Answer(500, Fault(701, "Transition not available"));
             if (action == "GetTransportInfo") {
                 return Ok(
                     "<u:GetTransportInfoResponse "
                     "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                     "<CurrentTransportState>PLAYING</CurrentTransportState>"
                     "</u:GetTransportInfoResponse>");
             }
             return Ok();
         },
         true,
         Failure{},
         {"SetAVTransportURI", "Play", "GetTransportInfo"}},
        {"701 while stopped",
         [](const std::string& action) {
             if (action == "Play")
                 return CaptureServer::Answer(500, Fault(701, "Transition not available"));
             // STOPPED leaves the 701 standing. The response here uses a different u: namespace,
             // so the state is expected to be read by element name alone.
             if (action == "GetTransportInfo") {
                 return Ok(
                     "<u:GetTransportInfoResponse xmlns:u=\"urn:x\"><CurrentTransportState>STOPPED"
                     "</CurrentTransportState></u:GetTransportInfoResponse>");
             }
             // SetAVTransportURI itself succeeds, so the retry path is never entered.
             return Ok();
         },
         false,
         Failure{Failure::Kind::Refused, "Play", 701, "Transition not available"},
         {"SetAVTransportURI", "Play", "GetTransportInfo"}},
        {"closed mid-answer",
         [](const std::string&) {
             // Content-Length promises 400 bytes but far fewer follow before the server closes,
             // which counts as Unreachable with no retry.
             return std::string("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n<s:Envelope");
         },
         false,
         Failure{Failure::Kind::Unreachable, "SetAVTransportURI"},
         {"SetAVTransportURI"}},
        {"garbage instead of HTTP",
         [](const std::string&) { return std::string("\x16\x03\x01\0\xff garbage\r\n\r\n", 17); },
         false,
         Failure{Failure::Kind::Unreachable, "SetAVTransportURI"},
         {"SetAVTransportURI"}},
        {"200 with a fault body",
         [](const std::string&) { return CaptureServer::Answer(200, Fault(714, "Illegal MIME")); },
         false,
         Failure{Failure::Kind::Refused, "SetAVTransportURI", 714, "Illegal MIME"},
         {"SetAVTransportURI", "SetAVTransportURI"}},
    };
    // A fresh server per case keeps each case's request log separate.
    for (const auto& c : cases) {
        CaptureServer renderer(
            [&c](const std::string& request) { return c.answer(ActionOf(request)); });
        const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
        const PushResult result =
            PushToRecord(Record(base, {Service(kAvTransport, "/ctl")}), "http://x/a.m3u8");
        EXPECT_EQ(result.ok, c.ok) << c.label;
        EXPECT_EQ(result.failure, c.failure) << c.label;
        std::vector<std::string> actions;
        // Read after PushToRecord returns, so the list holds every request of this push in arrival
        // order.
        for (const std::string& request : renderer.Requests()) actions.push_back(ActionOf(request));
        EXPECT_EQ(actions, c.actions) << c.label;
    }
}

// Refusals that one more try resolves: 701 or 705 (a renderer busy in
// another state) is sent Stop and asked again; a renderer that still
// refuses (some TVs play only without metadata) is asked once without.
TEST(PushTest, RefusalsThatOneRetryResolves) {
    // The empty metadata element marks a try sent without DIDL-Lite.
    const std::string kEmptyMetadata = "<CurrentURIMetaData></CurrentURIMetaData>";
    // Traced: 714 fails with metadata, the bare retry succeeds, then Play, with no Stop. 705 gets
    // Stop, and the retry with metadata succeeds. 701 gets Stop, a retry and a bare retry, then
    // reports 701. 402 gets only the bare retry.
    const struct {
        const char* label;
        int setFault;       // SetAVTransportURI's fault while the condition holds
        bool untilBare;     // the fault ends once no metadata is sent
        bool untilStopped;  // the fault ends once Stop was sent
        bool ok;
        std::vector<std::string> actions;
        Failure failure;
    } cases[] = {
        {"714 until bare",
         714,
         true,
         false,
         true,
         {"SetAVTransportURI", "SetAVTransportURI", "Play"},
         Failure{}},
        {"402 always",
         402,
         false,
         false,
         false,
         {"SetAVTransportURI", "SetAVTransportURI"},
         Failure{Failure::Kind::Refused, "SetAVTransportURI", 402, "Refused"}},
        {"705 until stopped",
         705,
         false,
         true,
         true,
         {"SetAVTransportURI", "Stop", "SetAVTransportURI", "Play"},
         Failure{}},
        {"701 always",
         701,
         false,
         false,
         false,
         {"SetAVTransportURI", "Stop", "SetAVTransportURI", "SetAVTransportURI"},
         Failure{Failure::Kind::Refused, "SetAVTransportURI", 701, "Refused"}},
    };
    for (const auto& c : cases) {
        // Set on the server's thread and read there on later requests, hence atomic.
        std::atomic<bool> stopped{false};
        std::vector<std::string> setBodies;  // written on the server's thread, read after it
        std::mutex bodiesMutex;
        CaptureServer renderer([&](const std::string& request) {
            const std::string action = ActionOf(request);
            // Set before the SetAVTransportURI check, so every try after a Stop sees it.
            if (action == "Stop") stopped = true;
            // Only SetAVTransportURI is ever refused; Stop and Play always succeed here.
            if (action != "SetAVTransportURI") return Ok();
            const bool bare = BodyOf(request).find(kEmptyMetadata) != std::string::npos;
            {
                // The list is filled on the server's thread and read by the test after the push,
                // so both sides take the mutex.
                std::lock_guard lock(bodiesMutex);
                setBodies.push_back(BodyOf(request));
            }
            // A case resolves either by a bare try or by a prior Stop, never by merely repeating.
            const bool resolved = (c.untilBare && bare) || (c.untilStopped && stopped);
            return resolved ? Ok() : CaptureServer::Answer(500, Fault(c.setFault, "Refused"));
        });
        const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
        const PushResult result = PushToRecord(Record(base, {Service(kAvTransport, "/ctl")}),
                                               "http://cdn/live/a.m3u8?x=1&y=2");
        EXPECT_EQ(result.ok, c.ok) << c.label;
        EXPECT_EQ(result.failure, c.failure) << c.label;
        std::vector<std::string> actions;
        for (const std::string& request : renderer.Requests()) actions.push_back(ActionOf(request));
        EXPECT_EQ(actions, c.actions) << c.label;
        // Taken again so that the reads below see every body the server thread pushed.
        std::lock_guard lock(bodiesMutex);
        // Every case sends at least one SetAVTransportURI, so front() and back() are valid past
        // this point.
        ASSERT_FALSE(setBodies.empty()) << c.label;
        // The document as a SOAP argument: escaped once, its own "&" twice.
        EXPECT_NE(setBodies.front().find("<CurrentURIMetaData>&lt;DIDL-Lite "), std::string::npos)
            << setBodies.front();
        // The query's '&' appears as &amp;amp; inside the escaped res element.
        EXPECT_NE(setBodies.front().find("&gt;http://cdn/live/a.m3u8?x=1&amp;amp;y=2&lt;/res&gt;"),
                  std::string::npos)
            << setBodies.front();
        // The last try went without metadata unless Stop resolved it.
        EXPECT_EQ(setBodies.back().find(kEmptyMetadata) != std::string::npos, !c.untilStopped)
            << c.label;
    }
}

// A server that is created and destroyed leaves a port whose connection is refused; the push must
// report Unreachable against the first action.
TEST(PushTest, UnreachableAndSilentRenderersAreNamedAsSuch) {
    int closedPort = 0;
    {
        // Never called, since the port is closed before any push.
        CaptureServer gone([](const std::string&) { return std::string(); });
        closedPort = gone.Port();
    }
    const PushResult refused = PushToRecord(
        Record("http://127.0.0.1:" + std::to_string(closedPort), {Service(kAvTransport, "/ctl")}),
        "x");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.failure, (Failure{Failure::Kind::Unreachable, "SetAVTransportURI"}));

    // Returning nullopt leaves each request unanswered, which the push must report as TimedOut
    // rather than Unreachable.
    CaptureServer silent([](const std::string&) { return std::nullopt; });
    const PushResult timedOut =
        PushToRecord(Record("http://127.0.0.1:" + std::to_string(silent.Port()),
                            {Service(kAvTransport, "/ctl")}),
                     "x");
    EXPECT_FALSE(timedOut.ok);
    EXPECT_EQ(timedOut.failure, (Failure{Failure::Kind::TimedOut, "SetAVTransportURI"}));
}

}  // namespace
}  // namespace vantrel
