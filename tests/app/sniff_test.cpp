/*
 * Drives the sniffing side of MainHandlers: the session's emulated renderer takes SOAP casts over
 * loopback, and each cast becomes a numbered capture row posted to a FakeView. The tests send
 * requests with the Soap helper, drain posted work with RunPostedUntil and compare the view's
 * event log. They cover numbering across stop, start and clear, prompt stops despite idle or
 * silent peers, and port exhaustion. They also cover the active GetMediaInfo query
 * (ActiveQueryTest), forwarding and local playback, and the capture menu's copy, record, check,
 * push and export actions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/window/main_handlers.h"
#include "fake_view.h"
#include "helpers/capture_server.h"
#include "helpers/cast_request.h"
#include "helpers/directory_server.h"
#include "helpers/listeners.h"
#include "helpers/raw_http.h"
#include "helpers/test_media.h"
#include "platform/app_server.h"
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
    // Work is cancelled before the session is released.
    ~SniffTest() override {
        handlers_.CancelWork();
        session_.Release();
    }

    // Sends to whatever port the emulated renderer took, which is only known once sniffing
    // started.
    testing::RawResponse Soap(const std::string& path, const std::string& body) {
        return testing::Soap(session_.SniffingPort(), path, body);
    }
    static std::string SetUri(const std::string& uri, const std::string& metadata = {}) {
        return testing::SetUriBody(uri, metadata);
    }
    static std::string Action(const std::string& action) { return testing::ActionBody(action); }

    testing::FakeView view_;
    Session session_{view_};
    MainHandlers handlers_{session_, view_};
    const std::string control_ = std::string(renderer::kAvTransportControlPath);
};

TEST_F(SniffTest, NumberingGoesOnAcrossStopAndStartUntilCleared) {
    handlers_.OnStartStopClicked();
    Soap(control_, SetUri("http://a/1"));
    // Identical addresses are not merged; each cast gets its own number.
    Soap(control_, SetUri("http://a/1"));  // the same address twice: two rows
    ASSERT_TRUE(view_.RunPostedUntil(3));
    // Stopping keeps the counter, so the next cast after restarting is row 3.
    handlers_.OnStartStopClicked();
    EXPECT_FALSE(session_.IsSniffing());
    EXPECT_EQ(view_.StartStopCaption(), "启动");
    handlers_.OnStartStopClicked();
    Soap(control_, SetUri("http://a/2"));
    ASSERT_TRUE(view_.RunPostedUntil(6));
    // The confirmation is followed by clear-captures in the log, after which numbering restarts at
    // 1.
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
    // Twenty loopback connections are opened and held open without sending anything.
    for (int i = 0; i < 20; ++i) idle.push_back(testing::ConnectLoopback(session_.SniffingPort()));
    // A controller that sent half a request and went quiet.
    const std::string partial = "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc";
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the body promises 100 bytes but sends
    // 3.
    ASSERT_GT(::send(idle.front().Get(), partial.data(), partial.size(), MSG_NOSIGNAL), 0);
    EXPECT_EQ(Soap(control_, SetUri("http://answered/before/stop")).body, renderer::kSetUriAnswer);
    const auto started = std::chrono::steady_clock::now();
    handlers_.OnStartStopClicked();
    // The stop returns within a second despite the idle and half-sent connections.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_FALSE(session_.IsSniffing());
    // The cast answered before the stop still reaches the window as row 1.
    ASSERT_TRUE(view_.RunPostedUntil(3));
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"caption 停止", "caption 启动",
                                                        "row 1 http://answered/before/stop"}));
}

// A subscriber that takes the event and never answers must not hold up
// the start/stop button for the event's time-out.
TEST_F(SniffTest, StoppingDoesNotWaitForASilentSubscriber) {
    handlers_.OnStartStopClicked();
    // Returning nullopt means the subscriber never answers the event it receives.
    testing::CaptureServer subscriber([](const std::string&) { return std::nullopt; });
    ASSERT_EQ(
        Exchange(session_.SniffingPort(),
                 Request("SUBSCRIBE", std::string(renderer::kAvTransportEventPath),
                         "CALLBACK: <" + subscriber.Url("/events") + ">\r\nNT: upnp:event\r\n"))
            .status,
        200);
    // Waits up to about two seconds for the initial event to reach the subscriber.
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
    // The row for the cast above is still queued; clearing now must also drop it.
    handlers_.OnClearClicked();  // the capture above is still queued for the window
    std::vector<std::thread> controllers;
    // 200 controllers cast at once from their own threads.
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
        // A row event reads "row N url": the number starts after the 4-character "row " and ends
        // at the next space.
        const size_t space = event.find(' ', 4);
        numbers.insert(std::stoi(event.substr(4, space - 4)));
        urls.insert(event.substr(space + 1));
    }
    // 200 distinct numbers whose smallest is 1 and largest 200 can only be exactly 1 to 200, with
    // no gap and no duplicate.
    EXPECT_EQ(numbers.size(), 200u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 200);
    EXPECT_EQ(urls.count("http://before/clear"), 0u);
}

TEST_F(SniffTest, AllTenPortsTakenKeepsTheRendererStopped) {
    std::vector<UniqueFd> holders;
    // Occupies all ten ports from 18889 to 18898, so the emulated renderer finds none free.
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
    // With no capture selected, the double-click logs nothing; the first event comes from the
    // second click.
    handlers_.OnCaptureListDoubleClicked();  // nothing selected
    view_.selectedCapture = "http://a/b?x=1&y=2";
    handlers_.OnCaptureListDoubleClicked();
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"clipboard http://a/b?x=1&y=2", "message 已复制"}));
}

// Adds one AVTransport service per count, with control paths /avt1, /avt2 and so on and an empty
// service id.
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
        // Polls for up to about two seconds while the query is busy, then runs the queue once more
        // for the row posted as it ended.
        for (int i = 0; i < 200 && handlers_.Busy(); ++i) {
            view_.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        view_.RunPosted();
    }
};

// The URI is inserted as given, so callers pass it already XML-escaped.
std::string MediaInfo(const std::string& currentUri) {
    return testing::CaptureServer::Answer(
        200,
        "<?xml version=\"1.0\"?><s:Envelope "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<u:GetMediaInfoResponse xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><NrTracks>1"
        "</NrTracks><MediaDuration>0:10:00</MediaDuration><CurrentURI>" +
            currentUri + "</CurrentURI></u:GetMediaInfoResponse></s:Body></s:Envelope>");
}

// An escaped "&amp;" is decoded in the row, while an empty CurrentURI, a SOAP fault with status
// 500 and a non-HTTP reply add no row. Every case sends exactly one request, for instance 0.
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
        // A fresh server, view and session per case keeps each case's log and numbering separate.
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
    // Two AVTransport services; the query must use the first, /avt1.
    Register("http://127.0.0.1:" + std::to_string(tv.Port()), 2);
    view_.selectedIndex = -1;
    view_.selectedValue = -1;
    // Without a selection no request is made at all.
    Fetch();
    EXPECT_TRUE(tv.Requests().empty());
    view_.selectedIndex = 0;
    view_.selectedValue = 1;
    Fetch();
    // Repeated queries for the same address give a new row each time.
    Fetch();  // the same address twice: two rows
    ASSERT_EQ(tv.Requests().size(), 2u);
    EXPECT_EQ(tv.Requests().front().rfind("POST /avt1 HTTP/1.1", 0), 0u);
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"row 1 http://tv/a.mp4", "row 2 http://tv/a.mp4"}));
}

// 转推 follows the renderer chosen on the push page, as it changes; while
// none is chosen (the list is searched anew) casts are only listed. This
// machine's own renderer is refused with a reason.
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
    DeviceRecord ourselves;
    // A record with this machine's own renderer UUID, added third, so its value is 3.
    ourselves.uuid = *ThisMachinesRendererUuids().begin();
    ourselves.friendlyName = "Quorlen";
    session_.Devices().Add(ourselves);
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
    view_.selectedValue = 3;  // the emulated renderer itself: refused, it could loop
    handlers_.OnForwardToggled(true);
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"caption 停止", "forward off",
                                                        "message 不能转推到本程序自己的渲染器"}));
    view_.selectedValue = 1;
    handlers_.OnForwardToggled(true);
    // Seven events so far: caption, forward off and the refusal message, then the four the comment
    // lists.
    cast("http://cdn/1.m3u8", 7);  // target, whose position the phone shows, row, outcome
    view_.selectedValue = 2;
    handlers_.OnRendererSelected();
    // Choosing another renderer adds its forward-target, then the row and outcome: ten in all.
    cast("http://cdn/2.m3u8", 10);
    view_.selectedValue = -1;
    handlers_.OnRendererSelected();
    // With nothing chosen, the cast adds the forward-target notice, a cleared position-source and
    // its row, but is pushed nowhere: thirteen.
    cast("http://cdn/3.m3u8", 13);
    view_.selectedValue = 1;
    handlers_.OnRendererSelected();
    // Choosing rygel again adds its target, the position-source, the row and the outcome:
    // seventeen.
    cast("http://cdn/4.m3u8", 17);
    // Each cast reached only the renderer chosen at that moment; the third went to neither.
    EXPECT_EQ(pushes(rygel), (std::vector<std::string>{"http://cdn/1.m3u8", "http://cdn/4.m3u8"}));
    EXPECT_EQ(pushes(gmr), (std::vector<std::string>{"http://cdn/2.m3u8"}));
    const std::vector<std::string> events = view_.Events();
    std::vector<std::string> targets;
    for (const std::string& event : events)
        if (event.starts_with("forward-target ")) targets.push_back(event.substr(15));
    EXPECT_EQ(targets, (std::vector<std::string>{"转推到：rygel", "转推到：gmr-test",
                                                 "转推：请在推送页选择设备", "转推到：rygel"}));
    std::vector<std::string> sources;
    for (const std::string& event : events)
        if (event.starts_with("position-source")) sources.push_back(event);
    EXPECT_EQ(sources, (std::vector<std::string>{"position-source 手机上的进度：来自转推的设备",
                                                 "position-source ",
                                                 "position-source 手机上的进度：来自转推的设备"}));
}

// 本机播放 hands every cast to the player here, at the speed chosen; the
// capture menu's "在播放器中打开" plays the selected address there too; the
// window says whose position the phone shows.
TEST_F(SniffTest, PlayHereAndOpenInPlayerReachThePlayer) {
    // The speed is set before local playback is switched on, and the player must report it.
    handlers_.SetPlayerSpeed(1.5);
    handlers_.OnPlayHereToggled(true);
    handlers_.OnStartStopClicked();
    // Nothing answers there: the player says why it cannot play.
    const std::string cast = "http://127.0.0.1:9/cast.mp4";
    EXPECT_EQ(Soap(control_, SetUri(cast)).status, 200);
    ASSERT_NE(session_.Here(), nullptr);
    // Polls for up to ten seconds until the player holds this URL in the Failed phase, since
    // nothing serves it.
    const auto playerHas = [this](const std::string& url) {
        for (int i = 0; i < 400; ++i) {
            const PlayerState state = session_.Here()->Player().State();
            if (state.url == url && state.phase == PlayerState::Phase::Failed) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    };
    EXPECT_TRUE(playerHas(cast));
    EXPECT_EQ(session_.Here()->Player().State().speed, 1.5);

    const std::string chosen = "http://127.0.0.1:9/chosen.m3u8";
    view_.selectedCapture = chosen;
    handlers_.OnOpenCaptureInPlayer();
    EXPECT_TRUE(playerHas(chosen));

    // Switching local playback off clears the position source shown in the window.
    handlers_.OnPlayHereToggled(false);
    EXPECT_FALSE(session_.IsPlayingHere());
    view_.RunPosted();
    std::vector<std::string> sources;
    for (const std::string& event : view_.Events())
        if (event.starts_with("position-source")) sources.push_back(event);
    EXPECT_EQ(sources, (std::vector<std::string>{"position-source 手机上的进度：来自本机播放器",
                                                 "position-source "}));
}

// The capture menu's "录制/下载" records the row into the videos folder, the
// row following it to its end; "自动录制新投屏" records each new cast.
TEST_F(SniffTest, TheMenuRecordsACaptureAndEveryNewCast) {
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("vantrel-sniff-record-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work / "vod");
    // Generates a short HLS VOD playlist into work/vod for the local server to serve.
    ASSERT_TRUE(testing::MakeMedia(
        testing::HlsVodArguments((work / "vod" / "index.m3u8").string(), 4, 1, "160x120")));
    ::setenv("XDG_VIDEOS_DIR", (work / "videos").c_str(), 1);
    AppServer media;
    // Serves work from a port searched from 18700; a result of 0 or less means no server.
    const int port = testing::ServeDirectory(media, work, 18700);
    ASSERT_GT(port, 0);
    const std::string vod = "http://127.0.0.1:" + std::to_string(port) + "/vod/index.m3u8";
    // Polls up to about twenty seconds for the completion event of the recording with this row
    // number.
    const auto recordedEvent = [this](int64_t number) {
        for (int i = 0; i < 1000; ++i) {
            view_.RunPosted();
            for (const std::string& event : view_.Events())
                if (event.starts_with("recording " + std::to_string(number) + " complete "))
                    return event;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string("none");
    };

    handlers_.OnStartStopClicked();
    EXPECT_EQ(Soap(control_, SetUri(vod)).status, 200);
    // Two events: the caption and row 1.
    ASSERT_TRUE(view_.RunPostedUntil(2));
    view_.selectedNumber = 1;
    handlers_.OnRecordCaptureClicked();
    EXPECT_EQ(recordedEvent(1), "recording 1 complete 已录制：0:00:04");
    ASSERT_EQ(handlers_.Captures().Rows().size(), 1u);
    // The finished recording's path is kept on the row, inside the redirected videos folder.
    const CaptureRecording& kept = handlers_.Captures().Rows()[0].recording;
    EXPECT_EQ(std::filesystem::path(kept.path).parent_path(), work / "videos" / "Vantrel");
    EXPECT_TRUE(std::filesystem::exists(kept.path)) << kept.path;

    // With auto-recording on, the next cast (row 2) records without any menu action.
    handlers_.OnAutoRecordToggled(true);
    EXPECT_EQ(Soap(control_, SetUri(vod)).status, 200);
    EXPECT_EQ(recordedEvent(2), "recording 2 complete 已录制：0:00:04");
    handlers_.OnAutoRecordToggled(false);
    ::unsetenv("XDG_VIDEOS_DIR");
    std::filesystem::remove_all(work);
}

// A wrapped address's real one and the cast's subtitle are copied from the
// menu; the row's address stays the one cast.
TEST_F(SniffTest, TheMenuCopiesTheRealAddressAndTheSubtitle) {
    handlers_.OnStartStopClicked();
    // The cast address wraps the real one, percent-encoded, in its url parameter; the metadata is
    // escaped DIDL-Lite whose res of type text/srt names the subtitle.
    Soap(control_, SetUri("http://127.0.0.1:7000/p?url=https%3A%2F%2Fcdn%2Freal.m3u8",
                          "&lt;DIDL-Lite&gt;&lt;item&gt;&lt;res protocolInfo=&quot;"
                          "http-get:*:text/srt:*&quot;&gt;https://cdn/real.srt&lt;/res&gt;"
                          "&lt;/item&gt;&lt;/DIDL-Lite&gt;"));
    ASSERT_TRUE(view_.RunPostedUntil(2));
    view_.selectedNumber = 1;
    handlers_.OnCopyInnerAddressClicked();
    handlers_.OnCopySubtitleClicked();
    handlers_.OnCaptureListDoubleClicked();
    const std::vector<std::string> events = view_.Events();
    // The double-click reads selectedCapture, left unset here, so it logs nothing and the last
    // four events are the two copies.
    EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
              (std::vector<std::string>{"clipboard https://cdn/real.m3u8", "message 已复制",
                                        "clipboard https://cdn/real.srt", "message 已复制"}));
}

// "检查地址" says at once that it checks, then how the address was found,
// and the history keeps it.
TEST_F(SniffTest, TheMenuChecksACapturesAddress) {
    AppServer cdn;
    // Every path answers 404, so the captured address reads as expired.
    cdn.RouteOthers([](const ServerRequest&, ServerResponse& response) {
        response.SetStatus(404);
        return true;
    });
    // Port 0 lets the server take any free port.
    ASSERT_TRUE(cdn.Start(0));
    handlers_.OnStartStopClicked();
    Soap(control_, SetUri("http://127.0.0.1:" + std::to_string(cdn.Port()) + "/gone.m3u8"));
    ASSERT_TRUE(view_.RunPostedUntil(2));
    view_.selectedNumber = 1;
    handlers_.OnCheckCaptureClicked();
    ASSERT_TRUE(view_.RunPostedUntil(4));
    const std::vector<std::string> events = view_.Events();
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"check 1 检查中…", "check 1 已失效（404）"}));
    // The verdict is also stored on the row itself.
    EXPECT_EQ(handlers_.Captures().Rows()[0].check.verdict, AddressCheck::Verdict::Expired);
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
    // No renderer is selected yet, so this push is refused with a message.
    handlers_.OnPushCaptureClicked();  // no renderer chosen on the push page
    view_.selectedValue = 1;
    handlers_.OnPushCaptureClicked();
    // Nine events: caption, two rows, clipboard and its notice, the refusal, then controls off, on
    // and the outcome.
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
    // Each capture becomes an EXTINF entry with duration -1 and its address as the title, followed
    // by the address.
    EXPECT_EQ(text,
              "#EXTM3U\n#EXTINF:-1,http://cdn/a.m3u8\nhttp://cdn/a.m3u8\n"
              "#EXTINF:-1,http://cdn/b.mp4\nhttp://cdn/b.mp4\n");
    // The folder does not exist, so writing fails and the export reports it.
    handlers_.OnExportCaptures("/nonexistent-folder/captures.json");
    EXPECT_EQ(view_.Events().back(), "message 导出失败");
}

}  // namespace
}  // namespace vantrel
