/*
 * Drives the renderer's three service action tables and its HTTP routes with hand-built SOAP
 * requests and checks the answers, the events flagged and the state left in the session. Each
 * action goes through Handle, which parses the body with ParseRendererRequest and calls Dispatch
 * with a fixed controller address, a user agent and a capture sink that records every cast it is
 * given. Most tests reuse one RendererSession across their rows, so each row's expected state is
 * what the rows before it left behind. The last test goes through EmulatedRenderer::HandleRequest
 * instead, as the server would.
 */
#include <gtest/gtest.h>

#include <vector>

#include "renderer/av_transport_service.h"
#include "renderer/connection_manager_service.h"
#include "renderer/documents.h"
#include "renderer/emulated_renderer.h"
#include "renderer/rendering_control_service.h"

namespace vantrel {
namespace {

// Wraps the action in an envelope whose action namespace is always urn:x, so these tests never
// rely on the service URN; with an empty action name the element has no local name at all, which
// the catch-all test uses.
std::string Request(const std::string& action, const std::string& arguments = {}) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
           "envelope/\"><s:Body><u:" +
           action + " xmlns:u=\"urn:x\">" + arguments + "</u:" + action + "></s:Body></s:Envelope>";
}

// One action handed straight to a service's table, as the control route does.
struct Outcome {
    // Empty when Dispatch declines the action, which happens for unknown actions, bodies that do
    // not parse, and actions that belong to another service.
    std::optional<ActionReply> reply;
    // Every cast the sink was handed during this one call, in order; stays empty for actions that
    // capture nothing.
    std::vector<CapturedCast> captured;
};

Outcome Handle(const ServiceActions& service, RendererSession& session, const std::string& body) {
    Outcome outcome;
    // Returning true tells Dispatch the cast was kept; the refusing sink further down returns
    // false to take the other path.
    const CaptureSink capture = [&outcome](const CapturedCast& cast) {
        outcome.captured.push_back(cast);
        return true;
    };
    const RendererRequest request = ParseRendererRequest(body);
    const std::string controller = "10.0.0.9";
    // The last member is the user agent that each captured cast must carry through unchanged.
    outcome.reply = Dispatch(service, {request, controller, session, capture, "BubbleUPnP/3.7"});
    return outcome;
}

std::string Element(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

// The rows run in order against one session: SetAVTransportURI leaves the state STOPPED, Play
// moves it to PLAYING, Pause to PAUSED_PLAYBACK and Stop back to STOPPED, and the offered actions
// change with the state.
TEST(AvTransportActionsTest, EachActionAnswersAndMovesThePretendedPlayer) {
    const struct {
        const char* action;
        std::string arguments;
        bool changed;        // subscribers hear of it
        const char* state;   // the transport state afterwards
        const char* answer;  // a text the answer holds
    } cases[] = {
        {"GetTransportInfo", "", false, "STOPPED",
         "<CurrentTransportState>STOPPED</CurrentTransportState>"},
        {"SetAVTransportURI",
         Element("InstanceID", "0") + Element("CurrentURI", "http://v/a.m3u8?x=1&amp;y=2"), true,
         "STOPPED", "<u:SetAVTransportURIResponse"},
        {"GetMediaInfo", "", false, "STOPPED",
         "<CurrentURI>http://v/a.m3u8?x=1&amp;y=2</CurrentURI>"},
        {"GetCurrentTransportActions", "", false, "STOPPED", "<Actions>Play</Actions>"},
        {"Play", Element("Speed", "1"), true, "PLAYING", "<u:PlayResponse"},
        {"GetCurrentTransportActions", "", false, "PLAYING", "<Actions>Pause,Stop,Seek</Actions>"},
        {"Pause", "", true, "PAUSED_PLAYBACK", "<u:PauseResponse"},
        {"Seek", Element("Unit", "REL_TIME") + Element("Target", "1:02:03"), true,
         "PAUSED_PLAYBACK", "<u:SeekResponse"},
        {"Seek", Element("Unit", "TRACK_NR") + Element("Target", "1"), false, "PAUSED_PLAYBACK",
         "<u:SeekResponse"},
        {"GetPositionInfo", "", false, "PAUSED_PLAYBACK", "<RelTime>1:02:03</RelTime>"},
        {"Stop", "", true, "STOPPED", "<u:StopResponse"},
        {"GetPositionInfo", "", false, "STOPPED", "<RelTime>0:00:00</RelTime>"},
        {"GetTransportSettings", "", false, "STOPPED", "<PlayMode>NORMAL</PlayMode>"},
        {"GetDeviceCapabilities", "", false, "STOPPED", "<PlayMedia>NETWORK</PlayMedia>"},
        // Without a next item, Next keeps the current one.
        {"Next", "", true, "STOPPED", "<u:NextResponse"},
        {"GetMediaInfo", "", false, "STOPPED", "<NextURI>NOT_IMPLEMENTED</NextURI>"},
        {"SetNextAVTransportURI", Element("NextURI", "http://v/b"), true, "STOPPED",
         "<u:SetNextAVTransportURIResponse"},
        {"GetMediaInfo", "", false, "STOPPED", "<NextURI>http://v/b</NextURI>"},
        {"Next", "", true, "STOPPED", "<u:NextResponse"},
        {"GetMediaInfo", "", false, "STOPPED", "<CurrentURI>http://v/b</CurrentURI>"},
        {"GetMediaInfo", "", false, "STOPPED", "<NextURI>NOT_IMPLEMENTED</NextURI>"},
    };
    // Shared by every row, so reordering or removing a row changes what the later rows must
    // expect.
    RendererSession session;
    for (const auto& c : cases) {
        const Outcome outcome =
            Handle(kAvTransportActions, session, Request(c.action, c.arguments));
        ASSERT_TRUE(outcome.reply) << c.action;
        EXPECT_EQ(outcome.reply->status, 200) << c.action;
        // A Seek by REL_TIME counts as a change but a Seek by TRACK_NR does not, and every Get
        // action reports no change.
        EXPECT_EQ(outcome.reply->stateChanged, c.changed) << c.action;
        EXPECT_NE(outcome.reply->body.find(c.answer), std::string::npos) << c.action << "\n"
                                                                         << outcome.reply->body;
        // The position read back after the REL_TIME seek is 1:02:03, and after Stop it is 0:00:00,
        // so Stop rewinds as well as stops.
        EXPECT_EQ(session.TransportState(), c.state) << c.action;
    }
}

// A SetAVTransportURI reaches the sink before the reply is built, and the sink's answer decides
// whether the reply succeeds and whether the session takes the address.
TEST(AvTransportActionsTest, EverySetAVTransportURIIsCapturedBeforeItIsAnswered) {
    RendererSession session;
    const Outcome outcome = Handle(
        kAvTransportActions, session,
        Request(
            "SetAVTransportURI",
            Element("CurrentURI", "http://127.0.0.1:8080/p.m3u8") +
                Element("CurrentURIMetaData", "&lt;DIDL-Lite&gt;&lt;item/&gt;&lt;/DIDL-Lite&gt;")));
    ASSERT_EQ(outcome.captured.size(), 1u);
    EXPECT_EQ(outcome.captured[0].mediaAddress, "http://127.0.0.1:8080/p.m3u8");
    // The metadata arrives entity-escaped in the request and reaches the sink already unescaped.
    EXPECT_EQ(outcome.captured[0].metadata, "<DIDL-Lite><item/></DIDL-Lite>");
    EXPECT_EQ(outcome.captured[0].controller, "10.0.0.9");
    EXPECT_EQ(outcome.captured[0].userAgent, "BubbleUPnP/3.7");
    // A kept cast is answered with the fixed byte-exact answer, not a body built per request.
    EXPECT_EQ(outcome.reply->body, renderer::kSetUriAnswer);
    EXPECT_EQ(session.Uri(), "http://127.0.0.1:8080/p.m3u8");
    // Only the URI-setting actions capture; Play after the cast hands nothing to the sink.
    EXPECT_TRUE(Handle(kAvTransportActions, session, Request("Play")).captured.empty());

    // The next episode is a capture of its own, marked as the next one; the
    // current item plays on.
    const Outcome next = Handle(
        kAvTransportActions, session,
        Request(
            "SetNextAVTransportURI",
            Element("InstanceID", "0") + Element("NextURI", "http://v/ep2.m3u8") +
                Element("NextURIMetaData", "&lt;DIDL-Lite&gt;&lt;item/&gt;&lt;/DIDL-Lite&gt;")));
    ASSERT_EQ(next.captured.size(), 1u);
    EXPECT_EQ(next.captured[0].mediaAddress, "http://v/ep2.m3u8");
    EXPECT_EQ(next.captured[0].metadata, "<DIDL-Lite><item/></DIDL-Lite>");
    // The next flag tells the two kinds of capture apart: true for SetNextAVTransportURI, false
    // for SetAVTransportURI.
    EXPECT_TRUE(next.captured[0].next);
    EXPECT_FALSE(outcome.captured[0].next);
    // SetNextAVTransportURI leaves the current address as it was and shows up only in the
    // AVTransport LastChange event text.
    EXPECT_EQ(session.Uri(), "http://127.0.0.1:8080/p.m3u8");
    EXPECT_NE(
        session.AvTransportLastChange().find("<NextAVTransportURI val=\"http://v/ep2.m3u8\"/>"),
        std::string::npos);

    // A cast that could not be kept is refused, so that the app retries.
    const CaptureSink refuse = [](const CapturedCast&) { return false; };
    const RendererRequest cast = ParseRendererRequest(
        Request("SetAVTransportURI", Element("CurrentURI", "http://lost/if-answered.m3u8")));
    const std::string controller = "10.0.0.9";
    const std::optional<ActionReply> refused =
        Dispatch(kAvTransportActions, {cast, controller, session, refuse});
    ASSERT_TRUE(refused);
    // A refused cast gets HTTP 500 with UPnP error code 501 in the body instead of the success
    // answer.
    EXPECT_EQ(refused->status, 500);
    EXPECT_NE(refused->body.find("<errorCode>501</errorCode>"), std::string::npos) << refused->body;
    // The address from the earlier cast survives, so a refused cast leaves the session untouched.
    EXPECT_EQ(session.Uri(), "http://127.0.0.1:8080/p.m3u8");  // not taken either
}

// Dispatch must return no reply for an unknown action name, an empty action name or a body that is
// not XML, for each of the three tables.
TEST(RendererActionsTest, UnknownActionsAreLeftToTheCatchAllAnswer) {
    RendererSession session;
    for (const ServiceActions* service :
         {&kAvTransportActions, &kConnectionManagerActions, &kRenderingControlActions}) {
        for (const std::string& body : {Request("Dance"), Request(""), std::string("not xml")}) {
            EXPECT_FALSE(Handle(*service, session, body).reply) << service->serviceType << body;
        }
    }
    // Another service's action is no action of this one.
    EXPECT_FALSE(Handle(kConnectionManagerActions, session, Request("Play")).reply);
}

// Runs in order on one session; the volume starts at 50 and mute starts off.
TEST(RenderingControlActionsTest, VolumeAndMuteFollowTheController) {
    const struct {
        const char* action;
        std::string arguments;
        int status;
        bool changed;
        const char* answer;
        int volume;  // afterwards
        bool mute;
    } cases[] = {
        {"GetVolume", "", 200, false, "<CurrentVolume>50</CurrentVolume>", 50, false},
        {"SetVolume", Element("DesiredVolume", "35"), 200, true, "<u:SetVolumeResponse", 35, false},
        {"GetVolume", "", 200, false, "<CurrentVolume>35</CurrentVolume>", 35, false},
        {"SetVolume", Element("DesiredVolume", "101"), 500, false, "<errorCode>402</errorCode>", 35,
         false},
        {"SetVolume", Element("DesiredVolume", "-1"), 500, false,
         "<errorDescription>Invalid Args</errorDescription>", 35, false},
        {"SetVolume", "", 500, false, "<errorCode>402</errorCode>", 35, false},
        {"SetMute", Element("DesiredMute", "True"), 200, true, "<u:SetMuteResponse", 35, true},
        {"GetMute", "", 200, false, "<CurrentMute>1</CurrentMute>", 35, true},
        {"SetMute", Element("DesiredMute", "0"), 200, true, "<u:SetMuteResponse", 35, false},
        {"ListPresets", "", 200, false,
         "<CurrentPresetNameList>FactoryDefaults</CurrentPresetNameList>", 35, false},
        {"SelectPreset", Element("PresetName", "FactoryDefaults"), 200, false,
         "<u:SelectPresetResponse", 35, false},
    };
    RendererSession session;
    for (const auto& c : cases) {
        const Outcome outcome =
            Handle(kRenderingControlActions, session, Request(c.action, c.arguments));
        ASSERT_TRUE(outcome.reply) << c.action;
        EXPECT_EQ(outcome.reply->status, c.status) << c.action << c.arguments;
        EXPECT_EQ(outcome.reply->stateChanged, c.changed) << c.action << c.arguments;
        EXPECT_NE(outcome.reply->body.find(c.answer), std::string::npos)
            << c.action << c.arguments << "\n"
            << outcome.reply->body;
        EXPECT_EQ(session.Volume(), c.volume) << c.action << c.arguments;
        EXPECT_EQ(session.Mute(), c.mute) << c.action << c.arguments;
    }
}

// None of the ConnectionManager actions changes state. GetProtocolInfo gives an empty Source and
// the sink protocol list, and the answers report one connection with ID 0 whose direction is
// Input.
TEST(ConnectionManagerActionsTest, OneInputConnectionThatPlaysTheSinkList) {
    const struct {
        const char* action;
        std::string answer;
    } cases[] = {
        {"GetProtocolInfo", "<Source></Source>\n         <Sink>" +
                                std::string(renderer::kSinkProtocolInfo) + "</Sink>"},
        {"GetCurrentConnectionIDs", "<ConnectionIDs>0</ConnectionIDs>"},
        {"GetCurrentConnectionInfo", "<Direction>Input</Direction>"},
    };
    RendererSession session;
    for (const auto& c : cases) {
        const Outcome outcome = Handle(kConnectionManagerActions, session, Request(c.action));
        ASSERT_TRUE(outcome.reply) << c.action;
        EXPECT_FALSE(outcome.reply->stateChanged) << c.action;
        EXPECT_NE(outcome.reply->body.find(c.answer), std::string::npos) << c.action;
    }
}

// Plain seconds and H:MM:SS are read, and a fraction is dropped: "1:02:03" is 1*3600 + 2*60 + 3 =
// 3723, and "0:01:02.500" is 62. Empty, negative, malformed, too large or overflowing text all
// give 0.
TEST(SeekSecondsTest, ReadsClockTimesAndRefusesTheRest) {
    const struct {
        const char* text;
        int seconds;
    } cases[] = {
        {"0:00:07", 7},
        {"1:02:03", 3723},
        {"62", 62},
        {"0:01:02.500", 62},
        {"", 0},
        {"-5", 0},
        {"1:x", 0},
        {"9999999", 0},
        {"999999:999999:999999:999999:999999", 0},  // would overflow
    };
    for (const auto& c : cases) EXPECT_EQ(SeekSeconds(c.text), c.seconds) << c.text;
}

// The routes, through the request handler as the server calls it.
TEST(RendererRoutesTest, PathsGiveTheirDocumentsAndEverythingElseTheCatchAllAnswer) {
    // Never started, so the description it serves pairs the request's second address with port 0,
    // as the expected text shows.
    EmulatedRenderer renderer;
    const struct {
        const char* method;
        const char* path;
        std::string body;
        // Any other value is the status the handler itself set; the SUBSCRIBE to the event path
        // gets 412.
        int status;  // 0: left to the server (200)
        bool xmlType;
        std::string answer;
    } cases[] = {
        {"GET", "/AVTransport.scpd.xml", "", 0, true,
         std::string(renderer::kAvTransportDescription)},
        {"GET", "/ConnectionManager.scpd.xml", "", 0, true,
         std::string(renderer::kConnectionManagerDescription)},
        {"GET", "/RenderingControl.scpd.xml", "", 0, true,
         std::string(renderer::kRenderingControlDescription)},
        {"GET", "/description.xml", "", 0, true, RendererDescription("10.0.0.1:0", "", "")},
        {"GET", "/nowhere", "", 0, false, std::string(renderer::kCatchAllAnswer)},
        {"POST", "/_urn:schemas-upnp-org:service:AVTransport_control", Request("Dance"), 0, false,
         std::string(renderer::kCatchAllAnswer)},
        {"POST", "/_urn:schemas-upnp-org:service:RenderingControl_control",
         Request("SetVolume", Element("DesiredVolume", "x")), 500, true, ""},
        {"POST", "/_urn:schemas-upnp-org:service:ConnectionManager_control",
         Request("GetCurrentConnectionIDs"), 200, true, ""},
        // Without a running publisher a subscription cannot be honoured.
        {"SUBSCRIBE", "/_urn:schemas-upnp-org:service:AVTransport_event", "", 412, false, ""},
        {"SUBSCRIBE", "/elsewhere", "", 0, false, std::string(renderer::kCatchAllAnswer)},
    };
    for (const auto& c : cases) {
        const ServerRequest request(c.method, c.path, {}, c.body, "10.0.0.9", "10.0.0.1");
        ServerResponse response;
        // HandleRequest claims every request, including unknown paths and methods, which get the
        // catch-all answer.
        EXPECT_TRUE(renderer.HandleRequest(request, response));
        EXPECT_EQ(response.Status(), c.status) << c.method << " " << c.path;
        bool xmlType = false;
        // Only this exact Content-Type counts as XML, and it must appear on the documents and the
        // control answers but not on the catch-all answer.
        for (const auto& [name, value] : response.GetHeaders())
            xmlType |= name == "Content-Type" && value == "text/xml; charset=\"utf-8\"";
        EXPECT_EQ(xmlType, c.xmlType) << c.method << " " << c.path;
        // An empty answer skips the body check, for rows where only the status and the
        // Content-Type matter.
        if (!c.answer.empty()) {
            EXPECT_EQ(response.Body(), c.answer) << c.method << " " << c.path;
        }
    }
}

}  // namespace
}  // namespace vantrel
