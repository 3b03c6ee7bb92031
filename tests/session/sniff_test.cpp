/*
 * Tests the session's emulated renderer, which takes casts from controllers on the network: its
 * answers from fixed documents, the playback state it pretends, event subscriptions, port choice
 * when its fixed ports are taken, search answers and forwarding to a real renderer. Each test gets
 * a fresh FakeView and Session; captures show up as "row N address" events posted to the view,
 * which a test drains with RunPostedUntil. Soap, SetUri and Action wrap the shared request helpers
 * so a test posts SOAP bodies to whatever port sniffing took. Forward targets are local
 * CaptureServer or listener fixtures added by hand to the session's device list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "app/fake_view.h"
#include "helpers/capture_server.h"
#include "helpers/cast_request.h"
#include "helpers/listeners.h"
#include "helpers/raw_http.h"
#include "platform/text_search.h"
#include "renderer/documents.h"
#include "renderer/renderer_identity.h"
#include "renderer/renderer_udn.h"
#include "session/session.h"
#include "session/startup.h"

namespace vantrel {
namespace {

using testing::Exchange;
using testing::Request;

// Sniffing through the session, without a window: the emulated renderer,
// its captures and 转推. Runs in a private network namespace: the emulated
// renderer takes its fixed ports from 18889 there.
class SniffTest : public ::testing::Test {
protected:
    ~SniffTest() override { session_.Release(); }

    // Posts a SOAP body to a path of the emulated renderer on the port it took.
    testing::RawResponse Soap(const std::string& path, const std::string& body) {
        return testing::Soap(session_.SniffingPort(), path, body);
    }
    static std::string SetUri(const std::string& uri) { return testing::SetUriBody(uri); }
    static std::string Action(const std::string& action) { return testing::ActionBody(action); }

    testing::FakeView view_;
    Session session_{view_};
    const std::string control_ = std::string(renderer::kAvTransportControlPath);
};

TEST_F(SniffTest, CapturesEveryCastAndAnswersFromTheFixedDocuments) {
    // 18889 is free in the test's namespace, so the first fixed port is taken and the renderer is
    // advertised.
    ASSERT_TRUE(session_.StartSniffing());
    EXPECT_EQ(session_.SniffingPort(), 18889);
    EXPECT_TRUE(session_.Renderer().Advertised());

    // The address arrives XML-escaped; the captured row below holds it with &amp; decoded to &.
    auto set = Soap(control_, SetUri("http://192.168.1.9/live.m3u8?a=1&amp;b=2"));
    EXPECT_EQ(set.body, renderer::kSetUriAnswer);
    // A controller using other prefixes and breaking the line before xmlns.
    Soap(control_,
         "<SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
         "<m:SetAVTransportURI\r\n "
         "xmlns:m=\"urn:schemas-upnp-org:service:AVTransport:1\"><CurrentURI>"
         "http://cdn/视频.mp4</CurrentURI></m:SetAVTransportURI></SOAP-ENV:Body></"
         "SOAP-ENV:Envelope>");
    // This third cast has an InstanceID but no CurrentURI; its empty address is what GetMediaInfo
    // reports below.
    Soap(control_,
         "<s:Envelope xmlns:s=\"x\"><s:Body><u:SetAVTransportURI xmlns:u=\"y\"><InstanceID>0"
         "</InstanceID></u:SetAVTransportURI></s:Body></s:Envelope>");
    // One without a CurrentURI clears the transport and is no capture.
    ASSERT_TRUE(view_.RunPostedUntil(2));
    // Only two rows: the second shows that other namespace prefixes, a line break before xmlns and
    // a non-ASCII address are all accepted.
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"row 1 http://192.168.1.9/live.m3u8?a=1&b=2",
                                        "row 2 http://cdn/视频.mp4"}));

    // A POST naming no action, unknown actions on two services and a GET for an unserved path all
    // get status 200 and the same catch-all document.
    const struct {
        std::string method;
        std::string path;
        std::string body;
    } transportInfo[] = {
        {"POST", control_, ""},  // no action named
        {"POST", control_, Action("NoSuchAction")},
        {"POST", std::string(renderer::kConnectionManagerControlPath), Action("NoSuchAction")},
        {"GET", "/icon/icon128x128.png", ""},
    };
    for (const auto& c : transportInfo) {
        const auto answer =
            Exchange(session_.SniffingPort(), Request(c.method, c.path, {}, c.body));
        EXPECT_EQ(answer.status, 200) << c.path;
        EXPECT_EQ(answer.body, renderer::kCatchAllAnswer) << c.method << " " << c.path;
    }
    // GetMediaInfo reports the last cast address ("" of the third cast).
    const auto mediaInfo = Soap(control_, Action("GetMediaInfo"));
    EXPECT_NE(mediaInfo.body.find("<CurrentURI></CurrentURI>"), std::string::npos);
    EXPECT_NE(mediaInfo.body.find("<MediaDuration>0:00:00</MediaDuration>"), std::string::npos);
    // The service description is served exactly as the fixed document, with the charset quoted in
    // the content type.
    const auto scpd = Exchange(session_.SniffingPort(), Request("GET", "/AVTransport.scpd.xml"));
    EXPECT_EQ(scpd.body, renderer::kAvTransportDescription);
    EXPECT_EQ(scpd.Header("content-type"), "text/xml; charset=\"utf-8\"");
    const auto description = Exchange(session_.SniffingPort(), Request("GET", "/description.xml"));
    // The address of the connection, even before any search was answered.
    EXPECT_NE(description.body.find("<URLBase>http://127.0.0.1:18889</URLBase>"),
              std::string::npos);
    EXPECT_NE(description.body.find("<friendlyName>Quorlen</friendlyName>"), std::string::npos);
    EXPECT_EQ(view_.Events().size(), 2u);  // none of these captured anything
}

TEST_F(SniffTest, ThePretendedPlayerFollowsTheController) {
    ASSERT_TRUE(session_.StartSniffing());
    auto state = [this] {
        return TextBetween(Soap(control_, Action("GetTransportInfo")).body,
                           "<CurrentTransportState>", "</CurrentTransportState>");
    };
    // A SetAVTransportURI alone leaves the state STOPPED; only Play moves it to PLAYING.
    EXPECT_EQ(state(), "STOPPED");
    Soap(control_, SetUri("http://127.0.0.1:7000/a.m3u8"));
    EXPECT_EQ(state(), "STOPPED");
    const auto play = Soap(control_, Action("Play"));
    EXPECT_NE(
        play.body.find("<u:PlayResponse "
                       "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"></u:PlayResponse>"),
        std::string::npos)
        << play.body;
    EXPECT_EQ(state(), "PLAYING");
    // Just over a second, so the whole-second RelTime has left 0:00:00 while playing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto position = Soap(control_, Action("GetPositionInfo")).body;
    EXPECT_NE(position.find("<TrackURI>http://127.0.0.1:7000/a.m3u8</TrackURI>"),
              std::string::npos);
    EXPECT_EQ(position.find("<RelTime>0:00:00</RelTime>"), std::string::npos)
        << "time advances while playing";
    Soap(control_, Action("Pause"));
    EXPECT_EQ(state(), "PAUSED_PLAYBACK");
    Soap(control_, Action("Stop"));
    EXPECT_EQ(state(), "STOPPED");

    const std::string cm(renderer::kConnectionManagerControlPath);
    // The ConnectionManager's protocol list names both MP4 and HLS content.
    const auto protocols =
        Exchange(session_.SniffingPort(), Request("POST", cm, {}, Action("GetProtocolInfo")));
    EXPECT_NE(protocols.body.find("http-get:*:video/mp4:*"), std::string::npos);
    EXPECT_NE(protocols.body.find("http-get:*:application/vnd.apple.mpegurl:*"), std::string::npos);
    const std::string rc(renderer::kRenderingControlControlPath);
    auto volume = [&](const std::string& body) {
        return Exchange(session_.SniffingPort(), Request("POST", rc, {}, body));
    };
    const std::string setVolume =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:SetVolume "
        "xmlns:u=\"urn:"
        "schemas-upnp-org:service:RenderingControl:1\"><InstanceID>0</InstanceID><Channel>Master</"
        "Channel>"
        "<DesiredVolume>%s</DesiredVolume></u:SetVolume></s:Body></s:Envelope>";
    // Replaces the %s placeholder with the volume to send.
    auto withVolume = [&](const std::string& value) {
        std::string body = setVolume;
        body.replace(body.find("%s"), 2, value);
        return body;
    };
    EXPECT_EQ(volume(withVolume("30")).status, 200);
    // The accepted volume of 30 is what GetVolume reports back.
    EXPECT_NE(volume(Action("GetVolume")).body.find("<CurrentVolume>30</CurrentVolume>"),
              std::string::npos);
    EXPECT_EQ(volume(withVolume("300")).status, 500);  // out of range: Invalid Args

    // The row shows the address the phone's own proxy is reachable at.
    ASSERT_TRUE(view_.RunPostedUntil(1));
    // Of all the requests in this test only the SetAVTransportURI made a row.
    EXPECT_EQ(view_.Events()[0], "row 1 http://127.0.0.1:7000/a.m3u8");  // the controller was us
}

TEST_F(SniffTest, SubscribersGetTheInitialEventAndChangesOnly) {
    ASSERT_TRUE(session_.StartSniffing());
    // A local server that records each NOTIFY it gets and answers 200.
    testing::CaptureServer subscriber(
        [](const std::string&) { return testing::CaptureServer::Answer(200, ""); });
    const std::string event(renderer::kAvTransportEventPath);
    auto subscribe = [&](const std::string& headers) {
        return Exchange(session_.SniffingPort(), Request("SUBSCRIBE", event, headers));
    };
    // A callback to any host but the subscriber's own is refused (CallStranger).
    EXPECT_EQ(subscribe("CALLBACK: <http://10.9.9.9:8080/evil>\r\nNT: upnp:event\r\n").status, 412);
    // Without a CALLBACK header the subscription is refused with 412 as well.
    EXPECT_EQ(subscribe("NT: upnp:event\r\n").status, 412);
    // A callback on the subscriber's own host is accepted: the answer carries a uuid: SID, echoes
    // the requested timeout and has an empty body.
    const auto subscribed = subscribe("CALLBACK: <" + subscriber.Url("/events") +
                                      ">\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n");
    ASSERT_EQ(subscribed.status, 200);
    const std::string sid = subscribed.Header("sid");
    EXPECT_EQ(sid.rfind("uuid:", 0), 0u);
    EXPECT_EQ(subscribed.Header("timeout"), "Second-300");
    EXPECT_EQ(subscribed.Header("content-length"), "0");

    auto events = [&] { return subscriber.Requests(); };
    // Waits up to 100 × 20 ms, two seconds, for the initial event, which comes without any change
    // of state.
    for (int i = 0; i < 100 && events().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].rfind("NOTIFY /events HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(events()[0].find("SID: " + sid + "\r\n"), std::string::npos);
    // The initial event has sequence 0 and carries the state inside an XML-escaped document, hence
    // the &lt; and &quot; searched for.
    EXPECT_NE(events()[0].find("SEQ: 0\r\n"), std::string::npos);
    EXPECT_NE(events()[0].find("&lt;TransportState val=&quot;STOPPED&quot;/&gt;"),
              std::string::npos)
        << events()[0];

    // A new cast changes the state, so a second event follows with sequence 1 and the new address.
    Soap(control_, SetUri("http://a/1.mp4"));
    for (int i = 0; i < 100 && events().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(events().size(), 2u);
    EXPECT_NE(events()[1].find("SEQ: 1\r\n"), std::string::npos);
    EXPECT_NE(events()[1].find("AVTransportURI val=&quot;http://a/1.mp4&quot;"), std::string::npos)
        << events()[1];

    // A renewal names only the SID and a timeout; an unknown SID is refused with 412.
    EXPECT_EQ(subscribe("SID: " + sid + "\r\nTIMEOUT: Second-600\r\n").status, 200);  // renewal
    EXPECT_EQ(subscribe("SID: uuid:unknown\r\nTIMEOUT: Second-600\r\n").status, 412);
    EXPECT_EQ(
        Exchange(session_.SniffingPort(), Request("UNSUBSCRIBE", event, "SID: " + sid + "\r\n"))
            .status,
        200);
    // Play changes the state, yet after UNSUBSCRIBE no event arrives within 300 ms.
    Soap(control_, Action("Play"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events().size(), 2u);  // unsubscribed: no more events
}

TEST_F(SniffTest, TakenPortsAreSkippedAndSearchAnswersCarryThePort) {
    std::vector<UniqueFd> holders;
    // 18889 is held listening and 18890 bound but not listening; both count as taken, so the
    // renderer settles on 18891.
    holders.push_back(testing::OccupyPort(18889));
    holders.push_back(testing::OccupyPort(18890, /*listen=*/false));
    for (const UniqueFd& holder : holders) ASSERT_TRUE(holder.Valid());
    ASSERT_TRUE(session_.Discover());
    ASSERT_TRUE(session_.StartSniffing());
    EXPECT_EQ(session_.SniffingPort(), 18891);

    UdpMulticastSocket controller;
    ASSERT_TRUE(controller.Open({}, 0));
    // An M-SEARCH for all devices sent to the SSDP multicast group gets an answer whose Location
    // names the chosen port.
    ASSERT_TRUE(
        controller.SendTo("M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n\r\n", "239.255.255.250", 1900));
    const auto answer = controller.Receive(2000);
    ASSERT_EQ(answer.status, UdpMulticastSocket::Datagram::Status::Received);
    EXPECT_TRUE(answer.data.ends_with("Location: http://127.0.0.1:18891/description.xml\r\n\r\n"))
        << answer.data;
    const auto description = Exchange(18891, Request("GET", "/description.xml"));
    EXPECT_NE(description.body.find("<URLBase>http://127.0.0.1:18891</URLBase>"),
              std::string::npos);
}

// "转推" to a real renderer (a fixture that records what it is sent): each
// cast is pushed on and its row shows how it went; the controller's commands
// reach the real renderer, and its questions are answered by it.
TEST_F(SniffTest, ForwardingPassesCastsAndCommandsOnToTheRealRenderer) {
    // The TV refuses any Seek with error 710, answers GetTransportInfo with PAUSED_PLAYBACK and
    // everything else with an empty 200.
    testing::CaptureServer tv([](const std::string& request) -> std::optional<std::string> {
        if (request.find("#Seek\"") != std::string::npos) {
            return testing::CaptureServer::Answer(
                500,
                "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                "<s:Fault><detail><UPnPError><errorCode>710</errorCode></UPnPError></detail>"
                "</s:Fault></s:Body></s:Envelope>");
        }
        const std::string values =
            request.find("#GetTransportInfo\"") != std::string::npos
                ? "<CurrentTransportState>PAUSED_PLAYBACK</CurrentTransportState>"
                : "";
        return testing::CaptureServer::Answer(
            200, "<s:Envelope><s:Body><u:R>" + values + "</u:R></s:Body></s:Envelope>");
    });
    DeviceRecord record;
    record.uuid = "real-tv";
    record.friendlyName = "Real TV";
    record.baseUrl = "http://127.0.0.1:" + std::to_string(tv.Port());
    record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "", ""}};
    session_.Devices().Add(record);
    DeviceRecord ourselves = record;
    // A copy of the record under one of this machine's own renderer uuids, to check that
    // forwarding to it is refused.
    ourselves.uuid = *ThisMachinesRendererUuids().begin();
    session_.Devices().Add(ourselves);

    ASSERT_TRUE(session_.StartSniffing());
    EXPECT_FALSE(session_.StartForwarding(ourselves));  // could loop
    ASSERT_TRUE(session_.StartForwarding(record));
    EXPECT_EQ(session_.ForwardTarget()->uuid, "real-tv");
    // The cast is answered, captured as row 1 and pushed to the TV; the second event is the
    // outcome text the view shows for row 1.
    EXPECT_EQ(Soap(control_, SetUri("http://cdn/live.m3u8")).status, 200);
    ASSERT_TRUE(view_.RunPostedUntil(2));
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"row 1 http://cdn/live.m3u8", "outcome 1 完成"}));

    // The controller's Pause waits for the push and reaches the TV; its
    // question is answered with the TV's state; the TV's refusal is its own.
    EXPECT_EQ(Soap(control_, Action("Pause")).status, 200);
    const testing::RawResponse info = Soap(control_, Action("GetTransportInfo"));
    EXPECT_NE(info.body.find("<CurrentTransportState>PAUSED_PLAYBACK</CurrentTransportState>"),
              std::string::npos)
        << info.body;
    const testing::RawResponse seek =
        Soap(control_,
             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:Seek "
             "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</InstanceID>"
             "<Unit>REL_TIME</Unit><Target>0:01:00</Target></u:Seek></s:Body></s:Envelope>");
    // The TV's error status and code reach the controller unchanged.
    EXPECT_EQ(seek.status, 500);
    EXPECT_NE(seek.body.find("<errorCode>710</errorCode>"), std::string::npos) << seek.body;
    // Action names are cut from each request's SOAPAction between the '#' and the closing quote.
    std::vector<std::string> actions;
    for (const std::string& request : tv.Requests())
        actions.push_back(TextBetween(request, "#", "\""));
    // The seek asks for the duration first, which bounds it.
    EXPECT_EQ(actions, (std::vector<std::string>{"SetAVTransportURI", "Play", "Pause",
                                                 "GetTransportInfo", "GetPositionInfo", "Seek"}));

    // Off again: the emulated renderer answers by itself.
    session_.StopForwarding();
    EXPECT_EQ(Soap(control_, Action("Play")).status, 200);
    // The count stays at six: nothing after StopForwarding reaches the TV.
    EXPECT_EQ(tv.Requests().size(), 6u);
}

// The real renderer stops answering: every controller is answered within
// about two seconds, and casts and description fetches of others are not
// delayed by the questions and commands waiting for it.
TEST_F(SniffTest, AHangingForwardTargetDelaysNoController) {
    const testing::SilentListener hanging;
    ASSERT_TRUE(hanging.Valid());
    DeviceRecord record;
    record.uuid = "hung-tv";
    record.friendlyName = "Hung TV";
    // A listener that never answers is the forward target's address.
    record.baseUrl = hanging.Url();
    record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "", ""}};
    session_.Devices().Add(record);
    ASSERT_TRUE(session_.StartSniffing());
    ASSERT_TRUE(session_.StartForwarding(record));

    using Clock = std::chrono::steady_clock;
    // Runs one exchange and returns its status with the time it took.
    const auto timed = [](auto exchange) {
        const auto started = Clock::now();
        const int status = exchange().status;
        return std::pair{status, Clock::now() - started};
    };
    std::vector<std::thread> controllers;
    std::vector<std::pair<int, Clock::duration>> answers(9);
    // Nine controllers, one Play and eight GetTransportInfo, each on its own thread and each
    // forwarded to the silent target.
    for (size_t i = 0; i < answers.size(); ++i) {
        controllers.emplace_back([&, i] {
            answers[i] =
                timed([&] { return Soap(control_, Action(i == 0 ? "Play" : "GetTransportInfo")); });
        });
    }
    // The pause lets every controller reach the session before the cast and the description fetch
    // are timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all of them waiting
    const auto cast = timed([&] { return Soap(control_, SetUri("http://cdn/other-phone.m3u8")); });
    const auto description = timed(
        [&] { return Exchange(session_.SniffingPort(), Request("GET", "/description.xml")); });
    for (std::thread& controller : controllers) controller.join();

    EXPECT_EQ(cast.first, 200);
    EXPECT_EQ(description.first, 200);
    // A thread the waiting controllers hold is free again within moments.
    EXPECT_LT(cast.second, std::chrono::seconds(1));
    EXPECT_LT(description.second, std::chrono::seconds(1));
    // Each controller still gets 200 within 2.5 s, so the session gives up on the target and
    // answers by itself.
    for (const auto& [status, took] : answers) {
        EXPECT_EQ(status, 200);
        EXPECT_LT(took, std::chrono::milliseconds(2500))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
    // StopForwarding has to return within a second even with requests to the target still open.
    const auto stopping = Clock::now();
    session_.StopForwarding();  // cancels what waits for the hung TV
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(1));
}

}  // namespace
}  // namespace vantrel
