/*
 * Exercises MainHandlers' push, publish and drop paths against CaptureServer renderers that record
 * every SOAP request they receive, with a FakeView logging what the window would show. Each test
 * selects a renderer row, triggers a handler, then drains the view's posted queue until the
 * expected message appears. It then checks three things: the view's event log, the requests the
 * renderer got, and what the session's file server publishes. A push shows "push-controls off" at
 * once and, through posted work, "on" and a message afterwards, so the waits poll RunPosted.
 * BusyRendererTest swaps in a renderer that stalls its first SetAVTransportURI, to test
 * cancelling, query ordering and drops made during a push.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/window/main_handlers.h"
#include "fake_view.h"
#include "helpers/capture_server.h"
#include "helpers/raw_http.h"
#include "platform/html_escape.h"
#include "platform/text_search.h"
#include "session/messages.h"
#include "session/startup.h"

namespace vantrel {
namespace {

using testing::CaptureServer;
namespace fs = std::filesystem;

// A 200 reply with an empty SOAP body; the fixture's renderer returns it for every action, and the
// handlers then report the push as done.
std::string Ok() {
    return CaptureServer::Answer(200, "<s:Envelope><s:Body/></s:Envelope>");
}

// A renderer fixture that answers every action, a registry holding it, the
// file server on its first port, and the handlers over a FakeView. Runs in a
// private network namespace, where that port belongs to the test alone.
class PushHandlersTest : public ::testing::Test {
protected:
    // Construction order matters: Register reads renderer_'s port, which member initialisation has
    // already opened, and the file server is started so that publishing can succeed. The folder
    // name carries the process id so that concurrent test processes do not share files.
    PushHandlersTest() {
        Register("http://127.0.0.1:" + std::to_string(renderer_.Port()));
        session_.Files().Start();
        directory_ = fs::temp_directory_path() / ("vantrel-publish-" + std::to_string(::getpid()));
        fs::create_directories(directory_);
    }
    // Cancels work still running before the session is released, then deletes every file the test
    // wrote.
    ~PushHandlersTest() override {
        handlers_.CancelWork();
        session_.Release();
        fs::remove_all(directory_);
    }

    // The record is the only device after construction, so it sits at row 0 and the handlers send
    // its AVTransport actions to /avt/control on the given base URL.
    void Register(const std::string& url) {
        DeviceRecord tv;
        tv.uuid = "tv";
        tv.friendlyName = "TV";
        tv.baseUrl = url;
        tv.services = {{"urn:schemas-upnp-org:service:AVTransport:1",
                        "urn:upnp-org:serviceId:AVTransport", "/avt/control", "/avt/event",
                        "/avt.xml"}};
        session_.Devices().Add(tv);
    }
    // Mirrors what the real list reports: row 0 carries value 1, and -1 means no selection for
    // both fields.
    void Select(int index) {
        view_.selectedIndex = index;
        view_.selectedValue = index < 0 ? -1 : index + 1;
    }
    // Runs the window's queue until a message box was shown.
    std::string WaitForMessage() {
        // 500 rounds of 10 ms give about five seconds; an empty result then fails the caller's
        // comparison instead of hanging.
        for (int i = 0; i < 500; ++i) {
            view_.RunPosted();
            for (const std::string& event : view_.Events()) {
                // 8 is the length of the "message " prefix, so only the shown text is returned.
                if (event.starts_with("message ")) return event.substr(8);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    // Runs the window's queue until `count` message boxes were shown.
    bool WaitForMessages(size_t count) {
        for (int i = 0; i < 500; ++i) {
            view_.RunPosted();
            const auto events = view_.Events();
            // Counts every message box so far, so waiting for 2 after an earlier message waits for
            // exactly one more.
            if (static_cast<size_t>(std::count_if(
                    events.begin(), events.end(),
                    [](const std::string& e) { return e.starts_with("message "); })) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string File(const std::string& name, const std::string& content) {
        const fs::path path = directory_ / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path) << content;
        return path.string();
    }
    // The CurrentURI of the renderer's last SetAVTransportURI, unescaped.
    std::string PushedAddress() {
        const std::vector<std::string> requests = pushedTo_->Requests();
        // Walks from the newest request back, so a later Play (which carries no CurrentURI) is
        // skipped and the last SetAVTransportURI wins.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            const std::string uri = TextBetween(*it, "<CurrentURI>", "</CurrentURI>");
            // The URI arrives XML-escaped in the SOAP body; decoding turns e.g. "x=1&amp;y=2" back
            // into "x=1&y=2" so it compares with the typed address.
            if (!uri.empty()) return HtmlspecialcharsDecode(uri);
        }
        return {};
    }

    // Members are built in declaration order: renderer_ listens before the constructor body reads
    // its port, session_ is built over view_, and handlers_ over both; destruction runs in
    // reverse.
    CaptureServer renderer_{[](const std::string&) { return Ok(); }};
    // A pointer so BusyRendererTest can point PushedAddress at its own slow renderer.
    CaptureServer* pushedTo_ = &renderer_;  // the renderer PushedAddress asks
    testing::FakeView view_;
    Session session_{view_};
    MainHandlers handlers_{session_, view_};
    fs::path directory_;
};

TEST_F(PushHandlersTest, NothingIsSentWithoutASelectedRenderer) {
    Select(-1);
    view_.addressText = "http://x/a.m3u8";
    handlers_.OnPushClicked();
    handlers_.PublishLocalFile(File("a.mp4", "video"));
    handlers_.OnFileDropped(File("b.mp4", "video"));
    // Each of the three handlers refuses on its own with the same message, and none sends a
    // request or publishes the file.
    EXPECT_EQ(view_.Events(), std::vector<std::string>(3, "message 请先选择设备"));
    EXPECT_TRUE(renderer_.Requests().empty());
    EXPECT_EQ(session_.Files().PublishedPath(), "");
}

TEST_F(PushHandlersTest, PushRunsOffTheWindowAndReportsTheOutcome) {
    Select(0);
    view_.addressText = "http://live.example/a.m3u8?x=1&y=2";
    handlers_.OnPushClicked();
    // Checked before the queue is drained: the controls are switched off synchronously by the
    // click itself.
    EXPECT_EQ(view_.Events().front(), "push-controls off");
    EXPECT_EQ(WaitForMessage(), "完成");
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"push-controls off", "push-controls on", "message 完成"}));
    EXPECT_EQ(PushedAddress(), view_.addressText);
    // Two requests: SetAVTransportURI followed by Play.
    EXPECT_EQ(renderer_.Requests().size(), 2u);
}

TEST_F(PushHandlersTest, AFailedPushSaysWhy) {
    int closedPort = 0;
    {
        // The server is destroyed at the end of this block, leaving a port nobody listens on, so
        // the push's connection fails.
        CaptureServer gone([](const std::string&) { return std::string(); });
        closedPort = gone.Port();
    }
    session_.Devices().Clear();
    Register("http://127.0.0.1:" + std::to_string(closedPort));
    Select(0);
    std::vector<std::string> remembered;
    handlers_.onAddressPushed = [&](const std::string& address) { remembered.push_back(address); };
    view_.addressText = "http://x/a.m3u8";
    handlers_.OnPushClicked();
    // The message names the action that failed and why.
    EXPECT_EQ(WaitForMessage(), "推送失败：SetAVTransportURI：无法连接设备");
    EXPECT_TRUE(remembered.empty()) << "a failed address is not offered again";
}

// The address box is read as the command line reads its ADDRESS: nothing
// the renderer cannot fetch is sent, and only what played is remembered.
TEST_F(PushHandlersTest, TheAddressBoxIsReadBeforeAnythingIsSent) {
    Select(0);
    const std::string file = File("plain.wav", "RIFF");
    const std::string filePrefix =
        "http://127.0.0.1:" + std::to_string(session_.Files().Port()) + "/1?";
    ::setenv("HOME", directory_.c_str(), 1);
    const struct {
        std::string typed;
        std::string pushed;   // the address the renderer is sent (a prefix for a file)
        std::string message;  // else the message shown instead
    } cases[] = {
        {"", "", "请输入要推送的地址，或打开本地文件"},
        {"  \t", "", "请输入要推送的地址，或打开本地文件"},
        {" http://x/a.m3u8 ", "http://x/a.m3u8", ""},
        {"10.91.0.1:8000/tone.wav", "http://10.91.0.1:8000/tone.wav", ""},
        {"example.com/live.m3u8", "http://example.com/live.m3u8", ""},
        {file, filePrefix, ""},
        {"~/plain.wav", filePrefix, ""},
        {"file://" + file, filePrefix, ""},
        {directory_.string(), "", "这是文件夹，不是文件：" + directory_.string()},
        {"~/missing.wav", "", "文件不存在或无法读取：" + (directory_ / "missing.wav").string()},
        {"plain.wav", "", "电视无法打开这个地址（需要 http:// 开头，或本机文件）：plain.wav"},
        {"tone", "", "电视无法打开这个地址（需要 http:// 开头，或本机文件）：tone"},
    };
    // Each case gets its own view and handlers so their event logs start empty, but they share the
    // session and renderer, whose request log keeps growing; hence the count taken in before.
    for (const auto& c : cases) {
        testing::FakeView view;
        view.selectedIndex = 0;
        view.selectedValue = 1;
        view.addressText = c.typed;
        MainHandlers handlers(session_, view);
        std::vector<std::string> remembered;
        handlers.onAddressPushed = [&](const std::string& a) { remembered.push_back(a); };
        const size_t before = renderer_.Requests().size();
        handlers.OnPushClicked();
        // Refusals are shown synchronously, with nothing posted and no new renderer request.
        if (!c.message.empty()) {
            EXPECT_EQ(view.Events(), std::vector<std::string>{"message " + c.message}) << c.typed;
            EXPECT_EQ(renderer_.Requests().size(), before) << c.typed;
            continue;
        }
        // Three posted events are expected: controls off, controls on and the outcome message.
        EXPECT_TRUE(view.RunPostedUntil(3)) << c.typed;  // controls off, on, the message
        EXPECT_EQ(view.Events().back(), "message 完成") << c.typed;
        // rfind with position 0 is a starts-with test; a published file's address continues past
        // the prefix with a varying stamp.
        EXPECT_EQ(PushedAddress().rfind(c.pushed, 0), 0u) << c.typed << " -> " << PushedAddress();
        EXPECT_EQ(remembered.size(), 1u) << c.typed;
        // Stops anything still running before these local handlers and view go out of scope.
        handlers.CancelWork();
    }
}

TEST_F(PushHandlersTest, PublishedFileIsServedAtItsAddress) {
    Select(0);
    // A name with non-ASCII characters and a space still yields an address of only "/1?" and
    // digits; the name never appears in it.
    const std::string first = File("电影 one.mkv", "first file bytes");
    handlers_.PublishLocalFile(first);
    EXPECT_EQ(WaitForMessage(), "完成");
    const std::string address = PushedAddress();
    // "http://" + address + ":" + port + "/1?" + ten digits.
    const std::string prefix =
        "http://127.0.0.1:" + std::to_string(session_.Files().Port()) + "/1?";
    // ASSERT stops the test here so the substr calls below never run on an address without the
    // prefix.
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
    const std::string stamp = address.substr(prefix.size());
    // The stamp is exactly ten characters, all digits.
    EXPECT_EQ(stamp.size(), 10u) << address;
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << address;

    // The path and query from "/1?" on, which the test sends straight to the file server.
    const std::string target = address.substr(address.find("/1?"));
    const auto whole = testing::Exchange(session_.Files().Port(), testing::Request("GET", target));
    EXPECT_EQ(whole.body, "first file bytes");
    // The type follows the .mkv extension.
    EXPECT_EQ(whole.Header("content-type"), "video/x-matroska");
    const auto head = testing::Exchange(session_.Files().Port(), testing::Request("HEAD", target));
    EXPECT_EQ(head.status, 200);
    // 16 is the length of "first file bytes"; HEAD reports it without sending a body.
    EXPECT_EQ(head.Header("content-length"), "16");
    const auto range = testing::Exchange(session_.Files().Port(),
                                         testing::Request("GET", target, "Range: bytes=6-9\r\n"));
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.body, "file");

    // A second publication replaces the file behind every earlier address.
    handlers_.PublishLocalFile(File("second.mp4", "second"));
    // The first message still counts, so 2 means the second publication's message arrived.
    ASSERT_TRUE(WaitForMessages(2));
    // The address issued for the first file now serves the second file's bytes.
    EXPECT_EQ(testing::Exchange(session_.Files().Port(), testing::Request("GET", target)).body,
              "second");
}

TEST_F(PushHandlersTest, UnpublishableFilesAreRefusedAndKeepThePreviousOne) {
    Select(0);
    // Publishes a made-up path directly, so the test can check below that refusals leave it in
    // place.
    session_.Files().Publish("/earlier/file.mp4", "http://127.0.0.1");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(directory_ / "missing.mp4").string(),
         "message 文件不存在或无法读取：" + (directory_ / "missing.mp4").string()},
        {directory_.string(), "message 这是文件夹，不是文件：" + directory_.string()},
        {"", "message 文件不存在或无法读取"},
    };
    // Each refusal is reported synchronously as the only event; the empty path gets the message
    // without a path after it.
    for (const auto& c : cases) {
        testing::FakeView view;
        view.selectedIndex = 0;
        view.selectedValue = 1;
        MainHandlers handlers(session_, view);
        handlers.PublishLocalFile(c.path);
        EXPECT_EQ(view.Events(), std::vector<std::string>{c.message}) << c.path;
    }
    // With the file server stopped, publishing fails with the server-creation message before any
    // request to the renderer.
    session_.Files().Stop();
    handlers_.PublishLocalFile(File("ok.mp4", "video"));
    EXPECT_EQ(view_.Events(), std::vector<std::string>{"message 本地服务器创建失败"});
    EXPECT_TRUE(renderer_.Requests().empty());
    // The earlier publication survives both the refusals and the failed start.
    EXPECT_EQ(session_.Files().PublishedPath(), "/earlier/file.mp4");
}

TEST_F(PushHandlersTest, DropsAndTheOpenFileDialogPublish) {
    Select(0);
    // Three CRLF-separated paths in one drop count as several files and are refused outright.
    handlers_.OnFileDropped(File("a.mp4", "a") + "\r\n" + File("b.mp4", "b") + "\r\n" +
                            File("c.mp4", "c"));
    EXPECT_EQ(view_.Events(), std::vector<std::string>{"message 请只拖入一个文件"});
    EXPECT_TRUE(renderer_.Requests().empty());

    // The path FakeView's open-file dialog returns when the handler asks for one.
    view_.chosenFile = File("chosen.mp3", "music");
    handlers_.OnOpenFileClicked();
    EXPECT_EQ(WaitForMessage(), "请只拖入一个文件");  // the first message stays first
    // Four events are wanted: the earlier refusal, controls off, controls on and the outcome.
    for (int i = 0; i < 500 && view_.Events().size() < 4; ++i) {
        view_.RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(view_.Events().back(), "message 完成");
    // The dialog's file is what the file server now publishes.
    EXPECT_EQ(session_.Files().PublishedPath(), *view_.chosenFile);
}

// A renderer that takes its time over the first SetAVTransportURI, so that
// the next click comes while that push runs.
class BusyRendererTest : public PushHandlersTest {
protected:
    // Clears the fixture's device so row 0 is the slow renderer, and makes PushedAddress read its
    // requests.
    BusyRendererTest() {
        session_.Devices().Clear();
        Register("http://127.0.0.1:" + std::to_string(slow_.Port()));
        Select(0);
        pushedTo_ = &slow_;
    }
    // Takes each recorded request's action name from between '#' and the following quote, e.g.
    // "...AVTransport:1#Play" gives "Play".
    std::vector<std::string> Actions() const {
        std::vector<std::string> actions;
        for (const std::string& request : slow_.Requests())
            actions.push_back(TextBetween(request, "#", "\""));
        return actions;
    }

    // Atomic because the server's handler runs off the test thread; it counts SetAVTransportURI
    // calls.
    std::atomic<int> pushes_{0};
    CaptureServer slow_{[this](const std::string& request) -> std::optional<std::string> {
        // The post-increment makes the comparison true only for the first SetAVTransportURI, so
        // that single call stalls for 400 ms and later ones answer at once.
        if (request.find("#SetAVTransportURI") != std::string::npos && pushes_++ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // GetMediaInfo answers with a fixed CurrentURI so a query yields a visible row.
        if (request.find("#GetMediaInfo") != std::string::npos)
            return CaptureServer::Answer(
                200,
                "<s:Envelope><s:Body><u:GetMediaInfoResponse><CurrentURI>"
                "http://x/playing.m3u8</CurrentURI></u:GetMediaInfoResponse>"
                "</s:Body></s:Envelope>");
        return Ok();
    }};
};

// While a push waits for a slow renderer, "推入" (now "取消") cancels it at
// once: no Play goes out, and the next push runs as usual.
TEST_F(BusyRendererTest, PushingAgainWhileAPushRunsCancelsIt) {
    view_.addressText = "http://x/first.m3u8";
    handlers_.OnPushClicked();
    // 100 ms in, the first push is still inside the renderer's 400 ms stall.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first push is waiting
    const auto cancelled = std::chrono::steady_clock::now();
    handlers_.OnPushClicked();
    ASSERT_TRUE(WaitForMessages(1));
    // Well under the remaining 300 ms of the stall, so the cancel did not wait for the renderer's
    // reply.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(300));
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"push-controls off", "push-controls on",
                                                        "message 已取消推送"}));
    // Lets the stalled first reply finish before the next push begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the renderer is done sleeping
    view_.addressText = "http://x/second.m3u8";
    handlers_.OnPushClicked();
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_EQ(view_.Events().back(), "message 完成");
    // Two SetAVTransportURI but one Play: the cancelled push sent no Play, the second push sent
    // both.
    EXPECT_EQ(Actions(),
              (std::vector<std::string>{"SetAVTransportURI", "SetAVTransportURI", "Play"}));
    EXPECT_EQ(PushedAddress(), "http://x/second.m3u8");
}

TEST_F(BusyRendererTest, AQueryWaitsForThePushUnderWay) {
    view_.addressText = "http://x/first.m3u8";
    handlers_.OnPushClicked();
    // The query is made while the push is still stalled; the row arriving after the outcome and
    // GetMediaInfo after Play show it ran only once the push was over.
    handlers_.OnFetchCurrentClicked();
    ASSERT_TRUE(view_.RunPostedUntil(4));
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"push-controls off", "push-controls on", "message 完成",
                                        "row 1 http://x/playing.m3u8"}));
    EXPECT_EQ(Actions(), (std::vector<std::string>{"SetAVTransportURI", "Play", "GetMediaInfo"}));
}

TEST_F(BusyRendererTest, AFileDroppedDuringAPushIsPublishedWhenItsOwnPushRuns) {
    const std::string first = File("first.mp4", "first");
    const std::string second = File("second.mp4", "second");
    // The drop publishes at once, before its push reaches the stalled renderer.
    handlers_.OnFileDropped(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(session_.Files().PublishedPath(), first);
    // Dropped while the first push stalls; the session ends up publishing this file, and its
    // address serves these bytes.
    handlers_.OnFileDropped(second);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(view_.Events().back(), "message 完成");
    EXPECT_EQ(session_.Files().PublishedPath(), second);
    const std::string target = PushedAddress().substr(PushedAddress().find("/1?"));
    EXPECT_EQ(testing::Exchange(session_.Files().Port(), testing::Request("GET", target)).body,
              "second");
}

}  // namespace
}  // namespace vantrel
