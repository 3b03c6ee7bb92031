#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "app/window/main_handlers.h"
#include "fake_view.h"
#include "helpers/capture_server.h"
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

// Runs in a private network namespace: the emulated renderer takes its
// fixed ports from 18889 there.
class SniffTest : public ::testing::Test {
protected:
    ~SniffTest() override {
        handlers_.CancelWork();
        session_.Release();
    }

    testing::RawResponse Soap(const std::string& path, const std::string& body) {
        return Exchange(session_.SniffingPort(),
                        Request("POST", path,
                                "Content-Type: text/xml; charset=\"utf-8\"\r\n"
                                "SOAPACTION: \"urn:schemas-upnp-org:service:AVTransport:1#X\"\r\n",
                                body));
    }
    static std::string SetUri(const std::string& uri) {
        return "<?xml version=\"1.0\"?><s:Envelope "
               "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<s:Body><u:SetAVTransportURI "
               "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
               "<InstanceID>0</InstanceID><CurrentURI>" +
               uri +
               "</CurrentURI><CurrentURIMetaData>"
               "</CurrentURIMetaData></u:SetAVTransportURI></s:Body></s:Envelope>";
    }
    static std::string Action(const std::string& action) {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
               action +
               " xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</"
               "InstanceID></u:" +
               action + "></s:Body></s:Envelope>";
    }

    testing::FakeView view_;
    Session session_{view_};
    MainHandlers handlers_{session_, view_};
    const std::string control_ = std::string(renderer::kAvTransportControlPath);
};

TEST_F(SniffTest, CapturesEveryCastAndAnswersFromTheFixedDocuments) {
    handlers_.OnStartStopClicked();
    ASSERT_EQ(view_.StartStopCaption(), "停止");
    EXPECT_EQ(session_.SniffingPort(), 18889);
    EXPECT_TRUE(session_.Renderer().Advertised());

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
    Soap(control_,
         "<s:Envelope xmlns:s=\"x\"><s:Body><u:SetAVTransportURI xmlns:u=\"y\"><InstanceID>0"
         "</InstanceID></u:SetAVTransportURI></s:Body></s:Envelope>");
    // One without a CurrentURI clears the transport and is no capture.
    ASSERT_TRUE(view_.RunPostedUntil(3));
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{
                                  "caption 停止", "row 1 http://192.168.1.9/live.m3u8?a=1&b=2",
                                  "row 2 http://cdn/视频.mp4"}));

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
    const auto scpd = Exchange(session_.SniffingPort(), Request("GET", "/AVTransport.scpd.xml"));
    EXPECT_EQ(scpd.body, renderer::kAvTransportDescription);
    EXPECT_EQ(scpd.Header("content-type"), "text/xml; charset=\"utf-8\"");
    const auto description = Exchange(session_.SniffingPort(), Request("GET", "/description.xml"));
    // The address of the connection, even before any search was answered.
    EXPECT_NE(description.body.find("<URLBase>http://127.0.0.1:18889</URLBase>"),
              std::string::npos);
    EXPECT_NE(description.body.find("<friendlyName>Quorlen</friendlyName>"), std::string::npos);
    EXPECT_EQ(view_.Events().size(), 3u);  // none of these captured anything
}

TEST_F(SniffTest, ThePretendedPlayerFollowsTheController) {
    handlers_.OnStartStopClicked();
    auto state = [this] {
        return TextBetween(Soap(control_, Action("GetTransportInfo")).body,
                           "<CurrentTransportState>", "</CurrentTransportState>");
    };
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
    auto withVolume = [&](const std::string& value) {
        std::string body = setVolume;
        body.replace(body.find("%s"), 2, value);
        return body;
    };
    EXPECT_EQ(volume(withVolume("30")).status, 200);
    EXPECT_NE(volume(Action("GetVolume")).body.find("<CurrentVolume>30</CurrentVolume>"),
              std::string::npos);
    EXPECT_EQ(volume(withVolume("300")).status, 500);  // out of range: Invalid Args

    // The row shows the address the phone's own proxy is reachable at.
    ASSERT_TRUE(view_.RunPostedUntil(2));
    EXPECT_EQ(view_.Events()[1], "row 1 http://127.0.0.1:7000/a.m3u8");  // the controller was us
}

TEST_F(SniffTest, SubscribersGetTheInitialEventAndChangesOnly) {
    handlers_.OnStartStopClicked();
    testing::CaptureServer subscriber(
        [](const std::string&) { return testing::CaptureServer::Answer(200, ""); });
    const std::string event(renderer::kAvTransportEventPath);
    auto subscribe = [&](const std::string& headers) {
        return Exchange(session_.SniffingPort(), Request("SUBSCRIBE", event, headers));
    };
    // A callback to any host but the subscriber's own is refused (CallStranger).
    EXPECT_EQ(subscribe("CALLBACK: <http://10.9.9.9:8080/evil>\r\nNT: upnp:event\r\n").status, 412);
    EXPECT_EQ(subscribe("NT: upnp:event\r\n").status, 412);
    const auto subscribed = subscribe("CALLBACK: <" + subscriber.Url("/events") +
                                      ">\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n");
    ASSERT_EQ(subscribed.status, 200);
    const std::string sid = subscribed.Header("sid");
    EXPECT_EQ(sid.rfind("uuid:", 0), 0u);
    EXPECT_EQ(subscribed.Header("timeout"), "Second-300");
    EXPECT_EQ(subscribed.Header("content-length"), "0");

    auto events = [&] { return subscriber.Requests(); };
    for (int i = 0; i < 100 && events().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].rfind("NOTIFY /events HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(events()[0].find("SID: " + sid + "\r\n"), std::string::npos);
    EXPECT_NE(events()[0].find("SEQ: 0\r\n"), std::string::npos);
    EXPECT_NE(events()[0].find("&lt;TransportState val=&quot;STOPPED&quot;/&gt;"),
              std::string::npos)
        << events()[0];

    Soap(control_, SetUri("http://a/1.mp4"));
    for (int i = 0; i < 100 && events().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(events().size(), 2u);
    EXPECT_NE(events()[1].find("SEQ: 1\r\n"), std::string::npos);
    EXPECT_NE(events()[1].find("AVTransportURI val=&quot;http://a/1.mp4&quot;"), std::string::npos)
        << events()[1];

    EXPECT_EQ(subscribe("SID: " + sid + "\r\nTIMEOUT: Second-600\r\n").status, 200);  // renewal
    EXPECT_EQ(subscribe("SID: uuid:unknown\r\nTIMEOUT: Second-600\r\n").status, 412);
    EXPECT_EQ(
        Exchange(session_.SniffingPort(), Request("UNSUBSCRIBE", event, "SID: " + sid + "\r\n"))
            .status,
        200);
    Soap(control_, Action("Play"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events().size(), 2u);  // unsubscribed: no more events
}

TEST_F(SniffTest, NumberingGoesOnAcrossStopAndStartUntilCleared) {
    handlers_.OnStartStopClicked();
    Soap(control_, SetUri("http://a/1"));
    Soap(control_, SetUri("http://a/1"));  // the same address twice: two rows
    ASSERT_TRUE(view_.RunPostedUntil(3));
    handlers_.OnStartStopClicked();
    EXPECT_FALSE(session_.IsSniffing());
    EXPECT_EQ(view_.StartStopCaption(), "启动");
    handlers_.OnStartStopClicked();
    Soap(control_, SetUri("http://a/2"));
    ASSERT_TRUE(view_.RunPostedUntil(6));
    handlers_.OnClearClicked();
    Soap(control_, SetUri("http://a/3"));
    ASSERT_TRUE(view_.RunPostedUntil(8));
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"caption 停止", "row 1 http://a/1", "row 2 http://a/1",
                                        "caption 启动", "caption 停止", "row 3 http://a/2",
                                        "confirm 清空全部捕获，包括保存的历史？", "clear-captures",
                                        "row 1 http://a/3"}));
}

TEST_F(SniffTest, StoppingWithControllersConnectedNeitherHangsNorLosesCaptures) {
    handlers_.OnStartStopClicked();
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(testing::ConnectLoopback(session_.SniffingPort()));
    // A controller that sent half a request and went quiet.
    const std::string partial = "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc";
    ASSERT_GT(::send(idle.front().Get(), partial.data(), partial.size(), MSG_NOSIGNAL), 0);
    EXPECT_EQ(Soap(control_, SetUri("http://answered/before/stop")).body, renderer::kSetUriAnswer);
    const auto started = std::chrono::steady_clock::now();
    handlers_.OnStartStopClicked();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_FALSE(session_.IsSniffing());
    ASSERT_TRUE(view_.RunPostedUntil(3));
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"caption 停止", "caption 启动",
                                                        "row 1 http://answered/before/stop"}));
}

// A subscriber that takes the event and never answers must not hold up
// the start/stop button for the event's time-out.
TEST_F(SniffTest, StoppingDoesNotWaitForASilentSubscriber) {
    handlers_.OnStartStopClicked();
    testing::CaptureServer subscriber([](const std::string&) { return std::nullopt; });
    ASSERT_EQ(
        Exchange(session_.SniffingPort(),
                 Request("SUBSCRIBE", std::string(renderer::kAvTransportEventPath),
                         "CALLBACK: <" + subscriber.Url("/events") + ">\r\nNT: upnp:event\r\n"))
            .status,
        200);
    for (int i = 0; i < 100 && subscriber.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(subscriber.Requests().size(), 1u);  // the initial event, never answered
    const auto started = std::chrono::steady_clock::now();
    handlers_.OnStartStopClicked();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(view_.StartStopCaption(), "启动");
}

TEST_F(SniffTest, ConcurrentCastsGetDistinctNumbersAndClearDropsEarlierOnes) {
    handlers_.OnStartStopClicked();
    Soap(control_, SetUri("http://before/clear"));
    handlers_.OnClearClicked();  // the capture above is still queued for the window
    std::vector<std::thread> controllers;
    for (int i = 0; i < 200; ++i) {
        controllers.emplace_back(
            [this, i] { Soap(control_, SetUri("http://c/" + std::to_string(i))); });
    }
    for (auto& controller : controllers) controller.join();
    ASSERT_TRUE(view_.RunPostedUntil(202));
    std::set<int> numbers;
    std::set<std::string> urls;
    for (const std::string& event : view_.Events()) {
        if (!event.starts_with("row ")) continue;
        const size_t space = event.find(' ', 4);
        numbers.insert(std::stoi(event.substr(4, space - 4)));
        urls.insert(event.substr(space + 1));
    }
    EXPECT_EQ(numbers.size(), 200u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 200);
    EXPECT_EQ(urls.count("http://before/clear"), 0u);
}

TEST_F(SniffTest, TakenPortsAreSkippedAndSearchAnswersCarryThePort) {
    std::vector<UniqueFd> holders;
    holders.push_back(testing::OccupyPort(18889));
    holders.push_back(testing::OccupyPort(18890, /*listen=*/false));
    for (const UniqueFd& holder : holders) ASSERT_TRUE(holder.Valid());
    ASSERT_TRUE(session_.Discover());
    handlers_.OnStartStopClicked();
    EXPECT_EQ(session_.SniffingPort(), 18891);

    UdpMulticastSocket controller;
    ASSERT_TRUE(controller.Open({}, 0));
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

TEST_F(SniffTest, AllTenPortsTakenKeepsTheRendererStopped) {
    std::vector<UniqueFd> holders;
    for (int port = 18889; port <= 18898; ++port) {
        holders.push_back(testing::OccupyPort(port));
        ASSERT_TRUE(holders.back().Valid()) << port;
    }
    handlers_.OnStartStopClicked();
    EXPECT_EQ(view_.Events(), std::vector<std::string>{"message 本地服务器创建失败"});
    EXPECT_EQ(view_.StartStopCaption(), "启动");
    EXPECT_FALSE(session_.IsSniffing());
}

TEST_F(SniffTest, DoubleClickCopiesTheSelectedAddress) {
    handlers_.OnCaptureListDoubleClicked();  // nothing selected
    view_.selectedCapture = "http://a/b?x=1&y=2";
    handlers_.OnCaptureListDoubleClicked();
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"clipboard http://a/b?x=1&y=2", "message 已复制"}));
}

DeviceRecord Tv(const std::string& url, int avTransports) {
    DeviceRecord tv;
    tv.uuid = "tv";
    tv.friendlyName = "TV";
    tv.baseUrl = url;
    for (int i = 1; i <= avTransports; ++i) {
        tv.services.push_back(
            {"urn:schemas-upnp-org:service:AVTransport:1", "", "/avt" + std::to_string(i), "", ""});
    }
    return tv;
}

// The active query against a renderer fixture that answers GetMediaInfo.
class ActiveQueryTest : public SniffTest {
protected:
    void Register(const std::string& url, int avTransports) {
        session_.Devices().Add(Tv(url, avTransports));
        view_.selectedIndex = 0;
        view_.selectedValue = 1;
    }
    void Fetch() {
        handlers_.OnFetchCurrentClicked();
        for (int i = 0; i < 200 && handlers_.Busy(); ++i) {
            view_.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        view_.RunPosted();
    }
};

std::string MediaInfo(const std::string& currentUri) {
    return testing::CaptureServer::Answer(
        200,
        "<?xml version=\"1.0\"?><s:Envelope "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<u:GetMediaInfoResponse xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><NrTracks>1"
        "</NrTracks><MediaDuration>0:10:00</MediaDuration><CurrentURI>" +
            currentUri + "</CurrentURI></u:GetMediaInfoResponse></s:Body></s:Envelope>");
}

TEST_F(ActiveQueryTest, ListsWhatTheRendererPlays) {
    const struct {
        std::string answer;
        std::vector<std::string> events;
    } cases[] = {
        {MediaInfo("http://tv/live.m3u8?a=1&amp;b=2"), {"row 1 http://tv/live.m3u8?a=1&b=2"}},
        {MediaInfo(""), {}},
        {testing::CaptureServer::Answer(
             500,
             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
             "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring></s:Fault></"
             "s:Body>"
             "</s:Envelope>"),
         {}},
        {"garbage", {}},
    };
    for (const auto& c : cases) {
        testing::CaptureServer tv([&c](const std::string&) { return c.answer; });
        testing::FakeView view;
        Session session{view};
        MainHandlers handlers(session, view);
        session.Devices().Add(Tv("http://127.0.0.1:" + std::to_string(tv.Port()), 1));
        view.selectedIndex = 0;
        view.selectedValue = 1;
        handlers.OnFetchCurrentClicked();
        for (int i = 0; i < 200 && handlers.Busy(); ++i) {
            view.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        view.RunPosted();  // the row the answer posted
        EXPECT_EQ(view.Events(), c.events) << c.answer;
        ASSERT_EQ(tv.Requests().size(), 1u);
        EXPECT_NE(tv.Requests().front().find("<InstanceID>0</InstanceID>"), std::string::npos);
    }
}

TEST_F(ActiveQueryTest, AsksTheFirstAvTransportAndNothingWithoutSelection) {
    testing::CaptureServer tv([](const std::string&) { return MediaInfo("http://tv/a.mp4"); });
    Register("http://127.0.0.1:" + std::to_string(tv.Port()), 2);
    view_.selectedIndex = -1;
    view_.selectedValue = -1;
    Fetch();
    EXPECT_TRUE(tv.Requests().empty());
    view_.selectedIndex = 0;
    view_.selectedValue = 1;
    Fetch();
    Fetch();  // the same address twice: two rows
    ASSERT_EQ(tv.Requests().size(), 2u);
    EXPECT_EQ(tv.Requests().front().rfind("POST /avt1 HTTP/1.1", 0), 0u);
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"row 1 http://tv/a.mp4", "row 2 http://tv/a.mp4"}));
}

// "转推" to a real renderer (a fixture that records what it is sent): each
// cast is pushed on and its row shows how it went; the controller's commands
// reach the real renderer, and its questions are answered by it.
TEST_F(SniffTest, ForwardingPassesCastsAndCommandsOnToTheRealRenderer) {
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
    ourselves.uuid = *ThisMachinesRendererUuids().begin();
    session_.Devices().Add(ourselves);

    handlers_.OnStartStopClicked();
    view_.selectedValue = 2;  // the emulated renderer itself: refused
    handlers_.OnForwardToggled(true);
    view_.selectedValue = 1;
    handlers_.OnForwardToggled(true);
    EXPECT_EQ(Soap(control_, SetUri("http://cdn/live.m3u8")).status, 200);
    ASSERT_TRUE(view_.RunPostedUntil(6));
    EXPECT_EQ(
        view_.Events(),
        (std::vector<std::string>{
            "caption 停止", "forward off", "message 不能转推到本程序自己的渲染器",
            "forward-target 转推到：Real TV", "row 1 http://cdn/live.m3u8", "outcome 1 完成"}));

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
    EXPECT_EQ(seek.status, 500);
    EXPECT_NE(seek.body.find("<errorCode>710</errorCode>"), std::string::npos) << seek.body;
    std::vector<std::string> actions;
    for (const std::string& request : tv.Requests())
        actions.push_back(TextBetween(request, "#", "\""));
    // The seek asks for the duration first, which bounds it.
    EXPECT_EQ(actions, (std::vector<std::string>{"SetAVTransportURI", "Play", "Pause",
                                                 "GetTransportInfo", "GetPositionInfo", "Seek"}));

    // Off again: the emulated renderer answers by itself.
    handlers_.OnForwardToggled(false);
    EXPECT_EQ(Soap(control_, Action("Play")).status, 200);
    EXPECT_EQ(tv.Requests().size(), 6u);
}

// 转推 follows the renderer chosen on the push page, as it changes; while
// none is chosen (the list is searched anew) casts are only listed.
TEST_F(SniffTest, ForwardingFollowsThePushPagesChoice) {
    const auto answer = [](const std::string&) -> std::optional<std::string> {
        return testing::CaptureServer::Answer(200,
                                              "<s:Envelope><s:Body><u:R/></s:Body></s:Envelope>");
    };
    testing::CaptureServer rygel(answer);
    testing::CaptureServer gmr(answer);
    for (auto [server, uuid] : {std::pair{&rygel, "rygel"}, std::pair{&gmr, "gmr-test"}}) {
        DeviceRecord record;
        record.uuid = uuid;
        record.friendlyName = uuid;
        record.baseUrl = "http://127.0.0.1:" + std::to_string(server->Port());
        record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "", ""}};
        session_.Devices().Add(record);
    }
    const auto pushes = [](const testing::CaptureServer& tv) {
        std::vector<std::string> addresses;
        for (const std::string& request : tv.Requests())
            if (request.find("#SetAVTransportURI\"") != std::string::npos)
                addresses.push_back(TextBetween(request, "<CurrentURI>", "</CurrentURI>"));
        return addresses;
    };
    const auto cast = [&](const std::string& address, size_t events) {
        EXPECT_EQ(Soap(control_, SetUri(address)).status, 200);
        EXPECT_TRUE(view_.RunPostedUntil(events)) << address;
    };
    handlers_.OnStartStopClicked();
    view_.selectedValue = 1;
    handlers_.OnForwardToggled(true);
    cast("http://cdn/1.m3u8", 4);  // caption, target, row, outcome
    view_.selectedValue = 2;
    handlers_.OnRendererSelected();
    cast("http://cdn/2.m3u8", 7);
    view_.selectedValue = -1;
    handlers_.OnRendererSelected();
    cast("http://cdn/3.m3u8", 9);
    view_.selectedValue = 1;
    handlers_.OnRendererSelected();
    cast("http://cdn/4.m3u8", 12);
    EXPECT_EQ(pushes(rygel), (std::vector<std::string>{"http://cdn/1.m3u8", "http://cdn/4.m3u8"}));
    EXPECT_EQ(pushes(gmr), (std::vector<std::string>{"http://cdn/2.m3u8"}));
    const std::vector<std::string> events = view_.Events();
    std::vector<std::string> targets;
    for (const std::string& event : events)
        if (event.starts_with("forward-target ")) targets.push_back(event.substr(15));
    EXPECT_EQ(targets, (std::vector<std::string>{"转推到：rygel", "转推到：gmr-test",
                                                 "转推：请在推送页选择设备", "转推到：rygel"}));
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
    record.baseUrl = hanging.Url();
    record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "", ""}};
    session_.Devices().Add(record);
    handlers_.OnStartStopClicked();
    view_.selectedValue = 1;
    handlers_.OnForwardToggled(true);

    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto exchange) {
        const auto started = Clock::now();
        const int status = exchange().status;
        return std::pair{status, Clock::now() - started};
    };
    std::vector<std::thread> controllers;
    std::vector<std::pair<int, Clock::duration>> answers(9);
    for (size_t i = 0; i < answers.size(); ++i) {
        controllers.emplace_back([&, i] {
            answers[i] =
                timed([&] { return Soap(control_, Action(i == 0 ? "Play" : "GetTransportInfo")); });
        });
    }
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
    for (const auto& [status, took] : answers) {
        EXPECT_EQ(status, 200);
        EXPECT_LT(took, std::chrono::milliseconds(2500))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
    const auto stopping = Clock::now();
    handlers_.OnForwardToggled(false);  // cancels what waits for the hung TV
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(1));
}

// The capture list's menu: copy every address, push the selected one to the
// push page's renderer, export the list.
TEST_F(SniffTest, TheCaptureMenuCopiesPushesAndExports) {
    testing::CaptureServer tv([](const std::string&) {
        return testing::CaptureServer::Answer(200, "<s:Envelope><s:Body/></s:Envelope>");
    });
    DeviceRecord record;
    record.uuid = "tv";
    record.baseUrl = "http://127.0.0.1:" + std::to_string(tv.Port());
    record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "", ""}};
    session_.Devices().Add(record);
    handlers_.OnStartStopClicked();
    Soap(control_, SetUri("http://cdn/a.m3u8"));
    Soap(control_, SetUri("http://cdn/b.mp4"));
    ASSERT_TRUE(view_.RunPostedUntil(3));

    handlers_.OnCopyAllCapturesClicked();
    view_.selectedCapture = "http://cdn/b.mp4";
    handlers_.OnPushCaptureClicked();  // no renderer chosen on the push page
    view_.selectedValue = 1;
    handlers_.OnPushCaptureClicked();
    ASSERT_TRUE(view_.RunPostedUntil(9));
    const std::vector<std::string> events = view_.Events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()),
              (std::vector<std::string>{"clipboard http://cdn/a.m3u8\nhttp://cdn/b.mp4\n",
                                        "message 已复制", "message 请先在推送页选择设备",
                                        "push-controls off", "push-controls on", "message 完成"}));
    EXPECT_NE(tv.Requests().front().find("<CurrentURI>http://cdn/b.mp4</CurrentURI>"),
              std::string::npos);

    const std::string playlist = ::testing::TempDir() + "captures.m3u";
    handlers_.OnExportCaptures(playlist);
    std::ifstream exported(playlist);
    const std::string text((std::istreambuf_iterator<char>(exported)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "#EXTM3U\n#EXTINF:-1,http://cdn/a.m3u8\nhttp://cdn/a.m3u8\n"
              "#EXTINF:-1,http://cdn/b.mp4\nhttp://cdn/b.mp4\n");
    handlers_.OnExportCaptures("/nonexistent-folder/captures.json");
    EXPECT_EQ(view_.Events().back(), "message 导出失败");
}

}  // namespace
}  // namespace vantrel
