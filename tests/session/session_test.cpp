/*
 * Tests Session end to end against FakeRenderer instances on the local network: discovery and
 * rediscovery, pushing an address and a served file, remembering renderers in a cache file across
 * Session instances, watching playback and sending commands, and a capture history kept in a
 * database across runs. The fixture makes a per-process temporary folder, a FakeView that collects
 * what the session posts to the window, and a Session bound to it; the destructor releases the
 * session and then deletes the folder. Polling helpers wait for asynchronous discovery and
 * callbacks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/fake_view.h"
#include "helpers/cast_request.h"
#include "helpers/fake_renderer.h"
#include "helpers/raw_http.h"
#include "platform/url_parts.h"
#include "renderer/renderer_identity.h"
#include "session/session.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::FakeRenderer;

// Polls every 10 ms and checks once more after the deadline, so a condition met during the last
// sleep still counts.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    for (const auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms)) {
        if (done()) return true;
    }
    return done();
}

// Each use case of the session, without a window, against simulated
// renderers. Runs in a private network namespace.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        directory_ = std::filesystem::temp_directory_path() /
                     ("vantrel-session-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory_);
    }
    ~SessionTest() override {
        session_.Release();
        std::filesystem::remove_all(directory_);
    }

    // The name serves as friendly name and uuid prefix; with a count above one the later renderers
    // get a number appended, as Zimmer 2 below shows.
    static FakeRenderer::Options Renderers(int count, const std::string& name) {
        FakeRenderer::Options options;
        options.count = count;
        options.name = name;
        options.uuidPrefix = name;
        return options;
    }
    // The one renderer listed under `name`, once discovery has described it.
    std::optional<DeviceRecord> Listed(const std::string& name) {
        std::optional<DeviceRecord> found;
        WaitFor([&] {
            for (const DeviceRecord& record : session_.Renderers())
                if (record.friendlyName == name) found = record;
            return found.has_value();
        });
        return found;
    }

    std::filesystem::path directory_;
    testing::FakeView view_;
    Session session_{view_};
};

// Discover: renderers in list order; this machine's own emulated renderer,
// which answers the same searches, is never among them; "N" lists anew.
TEST_F(SessionTest, DiscoverListsRenderersButNotThisMachinesOwn) {
    FakeRenderer tvs(Renderers(2, "Zimmer"));
    FakeRenderer box(Renderers(1, "Anbau"));
    ASSERT_TRUE(tvs.Ready() && box.Ready());
    // Sniffing starts this machine's own renderer, which is why four devices are awaited for three
    // simulated ones.
    ASSERT_TRUE(session_.StartSniffing());
    ASSERT_TRUE(session_.Discover());
    ASSERT_TRUE(
        WaitFor([&] { return session_.Devices().Count() == 4 && session_.SearchSettled(); }));
    std::vector<std::string> names;
    for (const DeviceRecord& record : session_.Renderers()) names.push_back(record.friendlyName);
    // Renderers leaves out the own one and lists by name, Anbau before Zimmer.
    EXPECT_EQ(names, (std::vector<std::string>{"Anbau", "Zimmer", "Zimmer 2"}));
    const std::vector<DeviceRecord> all = session_.Devices().All();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const DeviceRecord& record) {
        return session_.IsOwnRenderer(record) && record.friendlyName == "Quorlen";
    }));

    const uint64_t before = session_.Devices().Generation();
    // Rediscover returns a generation above the one before, and the list fills again with the
    // three renderers.
    EXPECT_GT(session_.Rediscover(), before);
    EXPECT_TRUE(WaitFor([&] { return session_.Renderers().size() == 3; }));
}

// Push: an address, then a local file the session serves; the renderer that
// played is remembered for the next run.
TEST_F(SessionTest, PushAnAddressAndAFileAndRememberTheRenderer) {
    FakeRenderer tv(Renderers(1, "Stube"));
    ASSERT_TRUE(tv.Ready());
    const std::string cache = (directory_ / "renderers").string();
    // The cache path is set before the push, so the renderer that played is written there.
    session_.RememberRenderersAt(cache);
    ASSERT_TRUE(session_.Discover());
    const std::optional<DeviceRecord> renderer = Listed("Stube");
    ASSERT_TRUE(renderer);

    const PushResult pushed =
        session_.PushMedia(*renderer, {"http://cdn.example/live.m3u8", false, {}});
    EXPECT_TRUE(pushed.ok);
    EXPECT_EQ(tv.CurrentUri(1), "http://cdn.example/live.m3u8");

    const std::filesystem::path file = directory_ / "film.mp4";
    std::ofstream(file) << "media bytes";
    // For the file, the renderer is given the session's own served address, not the path; fetching
    // that address's path from the file server returns the file's bytes.
    const MediaPushResult filePushed = session_.PushMedia(*renderer, {file.string(), true, {}});
    ASSERT_TRUE(filePushed.ok);
    const std::string& served = filePushed.address;
    EXPECT_EQ(tv.CurrentUri(1), served);
    const auto fetched =
        testing::Exchange(session_.Files().Port(), testing::Request("GET", UrlPath(served)));
    EXPECT_EQ(fetched.body, "media bytes");
    // After Release a second Session reads the same cache file and knows the pushed renderer's
    // uuid and no other.
    session_.Release();

    testing::FakeView nextView;
    Session next(nextView);
    next.RememberRenderersAt(cache);
    EXPECT_TRUE(next.RememberedEarlier(renderer->uuid));
    EXPECT_FALSE(next.RememberedEarlier("someone-else"));
}

// Watch and control: the watched state follows the renderer, a command
// reaches it and the state is asked anew at once.
TEST_F(SessionTest, WatchFollowsTheRendererAndControlReachesIt) {
    FakeRenderer tv(Renderers(1, "Diele"));
    ASSERT_TRUE(tv.Ready());
    ASSERT_TRUE(session_.ServeFiles());
    ASSERT_TRUE(session_.Discover());
    const std::optional<DeviceRecord> renderer = Listed("Diele");
    ASSERT_TRUE(renderer);
    std::mutex mutex;
    std::vector<PlaybackState> states;
    // Polling is allowed before Watch; the callback runs on another thread, hence the mutex around
    // states.
    session_.AllowPolling(true);
    session_.Watch(renderer, [&](const PlaybackState& state) {
        std::lock_guard lock(mutex);
        states.push_back(state);
    });
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return !states.empty() && states.back().transportState == "PLAYING";
    }));
    const ActionOutcome paused = session_.Control(*renderer, {PlaybackCommand::Kind::Pause, 0});
    EXPECT_TRUE(paused.ok);
    // A seek to 90 seconds reaches the renderer as 0:01:30; the one to 999 is reported as not ok.
    const ActionOutcome sought = session_.Control(*renderer, {PlaybackCommand::Kind::SeekTo, 90});
    EXPECT_TRUE(sought.ok);
    const ActionOutcome tooFar = session_.Control(*renderer, {PlaybackCommand::Kind::SeekTo, 999});
    EXPECT_FALSE(tooFar.ok);
    const std::vector<std::string> actions = tv.Actions();
    EXPECT_NE(std::find(actions.begin(), actions.end(), "1 Pause"), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "1 Seek 0:01:30"), actions.end());
    session_.StopWatching();
}

// Captures: a cast is kept in the history before the controller is answered,
// and the next run's numbering goes on after it.
TEST_F(SessionTest, CapturesAreKeptAcrossRuns) {
    const std::string history = (directory_ / "captures.db").string();
    ASSERT_TRUE(session_.OpenCaptureHistory(history));
    ASSERT_TRUE(session_.StartSniffing());
    const auto cast = [](int port, const std::string& address) {
        return testing::Exchange(port, testing::CastRequest(address));
    };
    // The history holds the cast as soon as the controller has its 200.
    EXPECT_EQ(cast(session_.SniffingPort(), "http://cdn/1.m3u8").status, 200);
    ASSERT_EQ(session_.History().Load(10).size(), 1u);
    session_.Release();

    testing::FakeView nextView;
    Session next(nextView);
    ASSERT_TRUE(next.OpenCaptureHistory(history));
    // ShowHistory before the new cast puts the earlier run's capture first as row 1, and the new
    // cast takes number 2.
    next.Captures().ShowHistory();
    ASSERT_TRUE(next.StartSniffing());
    EXPECT_EQ(cast(next.SniffingPort(), "http://cdn/2.m3u8").status, 200);
    // RunPostedUntil runs the view's posted work until two events have appeared.
    ASSERT_TRUE(nextView.RunPostedUntil(2));
    EXPECT_EQ(nextView.Events(),
              (std::vector<std::string>{"row 1 http://cdn/1.m3u8", "row 2 http://cdn/2.m3u8"}));
    next.Release();
}

}  // namespace
}  // namespace vantrel
