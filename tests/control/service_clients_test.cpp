/*
 * Tests the AVTransport, RenderingControl and ConnectionManager clients built from a DeviceRecord.
 * Each action must reach its own service's control URL with its arguments in order. Answers must
 * be read into typed results, and failures described in an ActionFailure that FailureOf turns into
 * the user-facing Failure. A CaptureServer on loopback returns canned answers and records the
 * requests, which the tests then read back; ActionResult is checked through its bool conversion,
 * operator->, Value() and Failure().
 */
#include <gtest/gtest.h>

#include <functional>

#include "control/action_failure.h"
#include "control/av_transport_client.h"
#include "control/connection_manager_client.h"
#include "control/rendering_control_client.h"
#include "helpers/capture_server.h"
#include "helpers/failure_value.h"

namespace vantrel {
namespace {

using testing::CaptureServer;

// A renderer at `base` with the three services at /avt, /rc and /cm.
DeviceRecord Renderer(const std::string& base) {
    // Only the base URL and the services are set; control paths such as /avt are resolved against
    // the base.
    DeviceRecord record;
    record.baseUrl = base;
    record.services = {
        {"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "/avt/e", "/avt.xml"},
        {"urn:schemas-upnp-org:service:RenderingControl:1", "rc", "/rc", "/rc/e", "/rc.xml"},
        {"urn:schemas-upnp-org:service:ConnectionManager:1", "cm", "/cm", "/cm/e", "/cm.xml"},
    };
    return record;
}

std::string Ok(const std::string& element, const std::string& values) {
    // Wraps a success envelope whose response element is `element` and whose inner XML is
    // `values`.
    return CaptureServer::SoapAnswer(element, values);
}

// What lies between the action's start and end tag lines of a request.
std::string ArgumentsOf(const std::string& request) {
    // Starts on the line after the action's start tag, which is the one carrying xmlns:u=, and
    // stops at the end tag indented four spaces. For Play this yields "
    // <InstanceID>0</InstanceID>\r\n<Speed>1</Speed>\r\n\r\n": only the first argument line is
    // indented.
    const size_t open = request.find("xmlns:u=");
    const size_t from = request.find("\r\n", open) + 2;
    const size_t to = request.find("    </u:", from);
    return request.substr(from, to - from);
}

std::string RequestLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

std::string SoapActionOf(const std::string& request) {
    // The +13 skips the text `SOAPAction: "`, leaving the header value up to its closing quote.
    const size_t at = request.find("SOAPAction: \"") + 13;
    return request.substr(at, request.find('"', at) - at);
}

// Every action goes to its own service's control URL with its arguments in
// order, values escaped once.
TEST(ServiceClientsTest, EachActionGoesToItsServiceWithItsArguments) {
    // Every answer is the same empty "R" response, since only the outgoing requests are checked.
    CaptureServer renderer([](const std::string&) { return Ok("R", ""); });
    const DeviceRecord tv = Renderer("http://127.0.0.1:" + std::to_string(renderer.Port()));
    const AvTransportClient transport(tv);
    const RenderingControlClient rendering(tv);
    const ConnectionManagerClient connections(tv);
    // Each expected SOAPAction is this prefix followed by the action name.
    const std::string avt = "urn:schemas-upnp-org:service:AVTransport:1#";
    const std::string rc = "urn:schemas-upnp-org:service:RenderingControl:1#";
    const struct {
        std::function<void()> call;
        std::string requestLine;
        std::string soapAction;
        std::string arguments;
    } cases[] = {
        {[&] { transport.SetAVTransportURI("http://a/b?x=1&y='2'", "<DIDL-Lite/>"); },
         "POST /avt HTTP/1.1", avt + "SetAVTransportURI",
         "      <InstanceID>0</InstanceID>\r\n<CurrentURI>http://a/b?x=1&amp;y=&apos;2&apos;"
         "</CurrentURI>\r\n<CurrentURIMetaData>&lt;DIDL-Lite/&gt;</CurrentURIMetaData>\r\n\r\n"},
        {[&] { transport.Play(); }, "POST /avt HTTP/1.1", avt + "Play",
         "      <InstanceID>0</InstanceID>\r\n<Speed>1</Speed>\r\n\r\n"},
        {[&] { transport.Pause(); }, "POST /avt HTTP/1.1", avt + "Pause",
         "      <InstanceID>0</InstanceID>\r\n\r\n"},
        {[&] { transport.Stop(); }, "POST /avt HTTP/1.1", avt + "Stop",
         "      <InstanceID>0</InstanceID>\r\n\r\n"},
        {[&] { transport.Seek("REL_TIME", "0:01:30"); }, "POST /avt HTTP/1.1", avt + "Seek",
         "      <InstanceID>0</InstanceID>\r\n<Unit>REL_TIME</Unit>\r\n<Target>0:01:30</Target>"
         "\r\n\r\n"},
        {[&] { transport.GetTransportInfo(); }, "POST /avt HTTP/1.1", avt + "GetTransportInfo",
         "      <InstanceID>0</InstanceID>\r\n\r\n"},
        {[&] { transport.GetPositionInfo(); }, "POST /avt HTTP/1.1", avt + "GetPositionInfo",
         "      <InstanceID>0</InstanceID>\r\n\r\n"},
        {[&] { transport.GetMediaInfo(); }, "POST /avt HTTP/1.1", avt + "GetMediaInfo",
         "      <InstanceID>0</InstanceID>\r\n\r\n"},
        {[&] { rendering.GetVolume(); }, "POST /rc HTTP/1.1", rc + "GetVolume",
         "      <InstanceID>0</InstanceID>\r\n<Channel>Master</Channel>\r\n\r\n"},
        {[&] { rendering.SetVolume(35); }, "POST /rc HTTP/1.1", rc + "SetVolume",
         "      <InstanceID>0</InstanceID>\r\n<Channel>Master</Channel>\r\n"
         "<DesiredVolume>35</DesiredVolume>\r\n\r\n"},
        {[&] { rendering.GetMute(); }, "POST /rc HTTP/1.1", rc + "GetMute",
         "      <InstanceID>0</InstanceID>\r\n<Channel>Master</Channel>\r\n\r\n"},
        {[&] { rendering.SetMute(true); }, "POST /rc HTTP/1.1", rc + "SetMute",
         "      <InstanceID>0</InstanceID>\r\n<Channel>Master</Channel>\r\n"
         "<DesiredMute>1</DesiredMute>\r\n\r\n"},
        {[&] { connections.GetProtocolInfo(); }, "POST /cm HTTP/1.1",
         "urn:schemas-upnp-org:service:ConnectionManager:1#GetProtocolInfo", "      \r\n"},
    };
    // Calls run one at a time, so the last recorded request is the one just made. GetProtocolInfo
    // has no arguments at all and yields only the indentation line.
    for (const auto& c : cases) {
        c.call();
        const std::string request = renderer.Requests().back();
        EXPECT_EQ(RequestLine(request), c.requestLine) << c.soapAction;
        EXPECT_EQ(SoapActionOf(request), c.soapAction);
        EXPECT_EQ(ArgumentsOf(request), c.arguments) << c.soapAction;
    }
}

TEST(ServiceClientsTest, AnswersAreReadIntoTypedResults) {
    std::string answer;
    // The answer is captured by reference, so each assignment below sets what the next call
    // receives.
    CaptureServer renderer([&answer](const std::string&) { return answer; });
    const DeviceRecord tv = Renderer("http://127.0.0.1:" + std::to_string(renderer.Port()));

    answer =
        Ok("GetTransportInfoResponse",
           "<CurrentTransportState>PAUSED_PLAYBACK</CurrentTransportState>"
           "<CurrentTransportStatus>OK</CurrentTransportStatus><CurrentSpeed>1</CurrentSpeed>");
    // State, status and speed come from the Current* elements of the response.
    const ActionResult<TransportInfo> transport = AvTransportClient(tv).GetTransportInfo();
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->state, "PAUSED_PLAYBACK");
    EXPECT_EQ(transport->status, "OK");
    EXPECT_EQ(transport->speed, "1");

    // Track is sent but not checked; TrackMetaData is unescaped once, so "&lt;DIDL" becomes
    // "<DIDL".
    answer = Ok("GetPositionInfoResponse",
                "<Track>1</Track><TrackDuration>0:42:00</TrackDuration><TrackMetaData>&lt;DIDL"
                "</TrackMetaData><TrackURI>http://a/b</TrackURI><RelTime>0:01:02</RelTime>"
                "<AbsTime>NOT_IMPLEMENTED</AbsTime>");
    const ActionResult<PositionInfo> position = AvTransportClient(tv).GetPositionInfo();
    ASSERT_TRUE(position);
    EXPECT_EQ(position->trackDuration, "0:42:00");
    EXPECT_EQ(position->trackMetaData, "<DIDL");
    EXPECT_EQ(position->trackUri, "http://a/b");
    EXPECT_EQ(position->relativeTime, "0:01:02");
    EXPECT_EQ(position->absoluteTime, "NOT_IMPLEMENTED");

    // gmediarender and others write SOAP-ENV: and prefix the values.
    answer = CaptureServer::Answer(
        200,
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><m:GetMediaInfoResponse xmlns:m=\"urn:x\"><m:NrTracks>1</m:NrTracks>"
        "<m:CurrentURI>http://a/b?x=1&amp;y=2</m:CurrentURI><m:PlayMedium>NETWORK</m:PlayMedium>"
        "</m:GetMediaInfoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    // Values must be found despite the SOAP-ENV envelope and the m: prefix on every element, and
    // CurrentURI's &amp; comes back as '&'.
    const ActionResult<MediaInfo> media = AvTransportClient(tv).GetMediaInfo();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->trackCount, "1");
    EXPECT_EQ(media->currentUri, "http://a/b?x=1&y=2");
    EXPECT_EQ(media->playMedium, "NETWORK");

    answer = Ok("GetVolumeResponse", "<CurrentVolume>35</CurrentVolume>");
    // CurrentVolume is read as an int through Value().
    const ActionResult<int> volume = RenderingControlClient(tv).GetVolume();
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume.Value(), 35);

    answer = Ok("GetMuteResponse", "<CurrentMute>true</CurrentMute>");
    // The text "true" is read as a true mute.
    const ActionResult<bool> mute = RenderingControlClient(tv).GetMute();
    ASSERT_TRUE(mute);
    EXPECT_TRUE(mute.Value());

    // The Sink list has spaces, a CRLF and a trailing comma; it must split into three trimmed
    // entries, and the empty Source into an empty list.
    answer = Ok("GetProtocolInfoResponse",
                "<Source></Source><Sink>http-get:*:video/mp4:*, http-get:*:audio/mpeg:*,\r\n"
                "http-get:*:image/png:*,</Sink>");
    const ActionResult<ProtocolInfo> protocols = ConnectionManagerClient(tv).GetProtocolInfo();
    ASSERT_TRUE(protocols);
    EXPECT_TRUE(protocols->source.empty());
    EXPECT_EQ(protocols->sink,
              (std::vector<std::string>{"http-get:*:video/mp4:*", "http-get:*:audio/mpeg:*",
                                        "http-get:*:image/png:*"}));
}

// Same fault shape as in the push tests, but with the s: prefix.
std::string Fault(int code, const std::string& description) {
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
           "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
           "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
           std::to_string(code) + "</errorCode><errorDescription>" + description +
           "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>";
}

// In each case the HTTP exchange completes (ended is None), so httpStatus is the answer's status;
// fault is present only when the body holds a UPnPError.
TEST(ServiceClientsTest, FailuresSayHowTheActionEnded) {
    const struct {
        const char* label;
        std::string answer;
        int httpStatus;
        int upnpCode;  // -1: no fault
        const char* upnpText;
    } cases[] = {
        {"fault", CaptureServer::Answer(500, Fault(701, "Transition not available")), 500, 701,
         "Transition not available"},
        {"fault with 200", CaptureServer::Answer(200, Fault(714, "Illegal MIME")), 200, 714,
         "Illegal MIME"},
        {"500 without a fault", CaptureServer::Answer(500, "oops"), 500, -1, ""},
        {"404", CaptureServer::Answer(404, ""), 404, -1, ""},
        // An answer that is no volume fails like a 200 without a fault.
        {"no number", Ok("GetVolumeResponse", "<CurrentVolume>loud</CurrentVolume>"), 200, -1, ""},
    };
    for (const auto& c : cases) {
        CaptureServer renderer([&c](const std::string&) { return c.answer; });
        const DeviceRecord tv = Renderer("http://127.0.0.1:" + std::to_string(renderer.Port()));
        const ActionResult<int> volume = RenderingControlClient(tv).GetVolume();
        ASSERT_FALSE(volume) << c.label;
        const ActionFailure& failure = volume.Failure();
        // None here separates an answer that arrived from a connection that never completed, as in
        // the port 1 case at the end.
        EXPECT_EQ(failure.ended, HttpOutcome::Failure::None) << c.label;
        EXPECT_EQ(failure.httpStatus, c.httpStatus) << c.label;
        EXPECT_EQ(failure.fault.has_value(), c.upnpCode >= 0) << c.label;
        if (failure.fault) {
            EXPECT_EQ(failure.fault->code, c.upnpCode) << c.label;
            EXPECT_EQ(failure.fault->description, c.upnpText) << c.label;
        }
    }
    // What the user is told: a volume out of range and an answer too large to
    // read are said as such, not as a device that cannot be reached.
    const struct {
        const char* label;
        std::string answer;
        Failure failure;
    } told[] = {
        {"out of range", Ok("GetVolumeResponse", "<CurrentVolume>99999999999</CurrentVolume>"),
         Failure{Failure::Kind::VolumeOutOfRange, "GetVolume"}},
        {"too large",
         Ok("GetVolumeResponse",
            "<CurrentVolume>1</CurrentVolume>" + std::string(5 * 1024 * 1024, ' ')),
         Failure{Failure::Kind::AnswerTooLarge, "GetVolume"}},
    };
    for (const auto& c : told) {
        CaptureServer renderer([&c](const std::string&) { return c.answer; });
        const DeviceRecord tv = Renderer("http://127.0.0.1:" + std::to_string(renderer.Port()));
        const ActionResult<int> volume = RenderingControlClient(tv).GetVolume();
        ASSERT_FALSE(volume) << c.label;
        // FailureOf combines the action name with the ActionFailure into the Failure shown to the
        // user.
        EXPECT_EQ(FailureOf("GetVolume", volume.Failure()), c.failure) << c.label;
    }

    // A control URL that redirects, even to its own host, is not followed.
    CaptureServer elsewhere([](const std::string&) { return Ok("PlayResponse", ""); });
    // A 307 whose Location names another local server; the client must report 307 and never
    // contact that server.
    CaptureServer redirecting([&elsewhere](const std::string&) {
        return CaptureServer::Answer(307, "", "Location: " + elsewhere.Url("/control") + "\r\n");
    });
    const ActionResult<ActionDone> redirected =
        AvTransportClient(Renderer("http://127.0.0.1:" + std::to_string(redirecting.Port())))
            .Play();
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.Failure().httpStatus, 307);
    EXPECT_TRUE(elsewhere.Requests().empty());

    // Is compares only the fault code: 701 matches TransitionNotAvailable and not TransportLocked,
    // and the empty description plays no part.
    ActionFailure transition;
    transition.fault = SoapFault{701, ""};
    EXPECT_TRUE(transition.Is(UpnpError::TransitionNotAvailable));
    EXPECT_FALSE(transition.Is(UpnpError::TransportLocked));

    // Port 1 on loopback is expected to refuse the connection, which surfaces as ended equal to
    // Unreachable.
    const ActionResult<ActionDone> refused =
        AvTransportClient(Renderer("http://127.0.0.1:1")).Play();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().ended, HttpOutcome::Failure::Unreachable);
}

// Entries are split on commas, trimmed of spaces and CRLF, and dropped when empty, so both "" and
// ",,," give an empty list.
TEST(ServiceClientsTest, ProtocolListsSplitIntoTrimmedEntries) {
    const struct {
        std::string list;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {"http-get:*:video/mp4:*", {"http-get:*:video/mp4:*"}},
        {" a ,\r\n b,,c, ", {"a", "b", "c"}},
        {",,,", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitProtocolList(c.list), c.entries) << c.list;
}

}  // namespace
}  // namespace vantrel
