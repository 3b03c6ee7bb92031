// How fast the push page's playback area follows the renderer, on loopback:
//  - with events: from the renderer publishing a new TransportState to the
//    view being handed the new words (NOTIFY, the monitor, the window's
//    queue), over 500 changes; median and p95;
//  - with polling (the renderer refuses SUBSCRIBE): from the change to the
//    view showing it, over 20 changes at random moments; median, p95, max;
//  - from a click on 暂停 to the renderer receiving Pause, over 500 clicks;
//    median and p99.
// Binds the file server's fixed ports: run it in a namespace of its own,
//   tests/netns/isolated build/bench/playback_latency
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/window/playback_handlers.h"
#include "bench_view.h"
#include "renderer/event_publisher.h"
#include "renderer/soap_answers.h"
#include "session/session.h"
#include "session/startup.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The playback area's words are kept.
class PlaybackBenchView : public vantrel::bench::BenchView {
public:
    // Called when the session hands the view the playback area; only its stateText is kept, and
    // DrainUntil compares against it.
    void ShowPlayback(const vantrel::PlaybackView& playback) override {
        shown = playback.stateText;
    }
    // Gives BenchView::DrainUntil a test that holds once the last shown words equal `words`; the
    // result is false if they did not appear within `limit`.
    bool DrainUntil(const std::string& words, std::chrono::milliseconds limit) {
        return BenchView::DrainUntil([this, &words] { return shown == words; }, limit);
    }
    std::string shown;
};

// A renderer with AVTransport and GENA: GetTransportInfo answers `state`;
// Pause is timed; SUBSCRIBE is granted unless refused.
class Renderer {
public:
    // With `events` false, every request on the event path gets 412, so the session has to fall
    // back to polling GetTransportInfo. The publisher's callback ignores its argument and returns
    // the property set for the current state.
    explicit Renderer(bool events) : events_(events) {
        publisher_.Start([this](const std::string&) { return Event(); });
        server_.Route("/avt/event", [this](const vantrel::ServerRequest& request,
                                           vantrel::ServerResponse& response) {
            if (!events_) {
                response.SetStatus(412);
                return true;
            }
            // UNSUBSCRIBE gets whatever status the publisher returns for its SID; any other method
            // goes to Subscribe along with the caller's headers and peer address.
            if (request.GetMethod() == "UNSUBSCRIBE") {
                response.SetStatus(publisher_.Unsubscribe(request.GetHeader("SID")));
                return true;
            }
            const auto result = publisher_.Subscribe(
                "AVTransport", request.GetHeader("CALLBACK"), request.GetHeader("NT"),
                request.GetHeader("SID"), request.GetHeader("TIMEOUT"), request.GetPeerAddress());
            response.SetStatus(result.status);
            response.SetHeader("SID", result.sid);
            // The granted timeout goes back in the Second-N form, so 1800 seconds is sent as
            // Second-1800.
            response.SetHeader("TIMEOUT", "Second-" + std::to_string(result.timeoutSeconds));
            return true;
        });
        server_.Route("/avt/control", [this](const vantrel::ServerRequest& request,
                                             vantrel::ServerResponse& response) {
            const std::string& body = request.GetPostData();
            std::string values;
            // Pause only stamps steady-clock ticks into pauseReceived, which ClickToPause spins
            // on, and its answer has an empty body. GetTransportInfo reads the state under the
            // mutex because SetState writes it from the bench thread.
            if (body.find("<u:Pause") != std::string::npos) {
                pauseReceived = Clock::now().time_since_epoch().count();
            } else if (body.find("<u:GetTransportInfo") != std::string::npos) {
                std::lock_guard lock(mutex_);
                values = "<CurrentTransportState>" + state_ + "</CurrentTransportState>";
            }
            response.WriteText("<s:Envelope><s:Body><u:R>" + values +
                               "</u:R></s:Body></s:Envelope>");
            return true;
        });
        // Port 0 lets the system pick a free port; Record reads it back through Port().
        server_.Start(0);
    }
    // The server stops first, so no request handler reaches the publisher after the publisher has
    // stopped.
    ~Renderer() {
        server_.Stop();
        publisher_.Stop();
    }

    vantrel::DeviceRecord Record() const {
        vantrel::DeviceRecord record;
        record.uuid = "tv";
        record.friendlyName = "TV";
        record.baseUrl = "http://127.0.0.1:" + std::to_string(server_.Port());
        // The control and event paths match the two routes above, so the session's SOAP calls and
        // its SUBSCRIBE land on them.
        record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt/control",
                            "/avt/event", "/avt.xml"}};
        return record;
    }
    // The state is written and the lock released before Publish, because Event() takes the same
    // lock. With events off nothing is sent, and the change shows only when the session next
    // polls.
    void SetState(const std::string& state) {
        {
            std::lock_guard lock(mutex_);
            state_ = state;
        }
        if (events_) publisher_.Publish("AVTransport", Event());
    }
    bool Subscribed() const { return publisher_.SubscriptionCount() > 0; }

    // Steady-clock ticks since the clock's epoch at the latest Pause, or 0 before the first one.
    std::atomic<Clock::rep> pauseReceived{0};

private:
    // Builds a LastChange property set with one TransportState for instance 0. It locks the mutex
    // itself, so callers must not hold it.
    std::string Event() {
        std::lock_guard lock(mutex_);
        return vantrel::EventPropertySet(
            {{"LastChange",
              "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID "
              "val=\"0\"><TransportState val=\"" +
                  state_ + "\"/></InstanceID></Event>"}});
    }

    bool events_;
    std::mutex mutex_;
    // STOPPED is what the first query or subscription reports, and it matches the 已停止 that
    // FollowChanges waits for before timing starts.
    std::string state_ = "STOPPED";
    vantrel::EventPublisher publisher_;
    vantrel::AppServer server_;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts a copy, so the caller's order is kept. The index is floor(size × share), capped at the
// last element: 20 values at 0.95 give index 19, and share 1.0 gives the maximum. Callers pass
// non-empty vectors.
double At(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(values.size() * share))];
}

// Watches a renderer; changes its state `changes` times and times each
// until the view shows it. Empty on a change that never showed.
std::vector<double> FollowChanges(bool events, int changes, bool randomPhase) {
    PlaybackBenchView view;
    vantrel::Session session(view);
    // The file server's fixed ports must be free. If they are not, the empty result makes main
    // exit with 1.
    if (!session.Files().Start()) {
        std::fprintf(stderr, "the file server cannot start (run inside tests/netns/isolated)\n");
        return {};
    }
    Renderer renderer(events);
    session.Devices().Add(renderer.Record());
    std::vector<double> latencies;
    {
        // The handlers live in their own block, so they are stopped and destroyed before
        // session.Release.
        vantrel::PlaybackHandlers handlers(session, view);
        handlers.OnRendererSelected();
        // Selecting the renderer must first show 已停止 within 5 s, so that every timed change starts
        // from a known state.
        if (!view.DrainUntil("已停止", 5s)) return {};
        if (events) {
            // Waits up to 200 × 10 ms = 2 s for the session to report that its subscription took.
            // Without one, the changes would be timed through polling.
            for (int i = 0; i < 200 && !session.PlaybackUsesEvents(); ++i)
                std::this_thread::sleep_for(10ms);
            if (!session.PlaybackUsesEvents()) return {};
        }
        // The fixed seed gives the same pauses on every run. Each pause is 0–999 ms, so the
        // changes land at varied points of the polling cycle.
        std::mt19937 random(7);
        for (int i = 0; i < changes; ++i) {
            if (randomPhase)
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1000));
            // Alternating states makes every step a real change: even i sets PAUSED_PLAYBACK and
            // expects 已暂停, odd i sets STOPPED and expects 已停止.
            const bool playing = i % 2 == 0;
            const auto started = Clock::now();
            renderer.SetState(playing ? "PAUSED_PLAYBACK" : "STOPPED");
            if (!view.DrainUntil(playing ? "已暂停" : "已停止", 5s)) return {};
            // The span includes SetState's own Publish call as well as the view's queue.
            latencies.push_back(Ms(Clock::now() - started));
        }
        handlers.Stop();
    }
    session.Release();
    return latencies;
}

// Unlike FollowChanges, this starts no file server and waits for no renderer selection. Each
// latency is the fixture's steady-clock stamp minus the click time, both taken in this process.
std::vector<double> ClickToPause(int clicks) {
    PlaybackBenchView view;
    vantrel::Session session(view);
    Renderer renderer(true);
    session.Devices().Add(renderer.Record());
    std::vector<double> latencies;
    {
        vantrel::PlaybackHandlers handlers(session, view);
        for (int i = 0; i < clicks; ++i) {
            // The old stamp is read before clicking, so the spin below waits for a new Pause and
            // not an earlier one.
            const Clock::rep before = renderer.pauseReceived.load();
            const auto clicked = Clock::now();
            // The loop that follows yields until this click's Pause reaches the fixture, and it
            // has no time limit.
            handlers.OnPauseClicked();
            while (renderer.pauseReceived.load() == before) std::this_thread::yield();
            // The stored tick count is turned back into a time point on the same steady clock it
            // came from.
            const auto received = Clock::time_point(Clock::duration(renderer.pauseReceived.load()));
            // After recording, the next loop drains the view in 1 ms steps while the handlers
            // report busy, so each click starts only after the previous one has finished.
            latencies.push_back(Ms(received - clicked));
            while (handlers.Busy()) view.DrainUntil("-", 1ms);
        }
        handlers.Stop();
    }
    session.Release();
    return latencies;
}

}  // namespace

int main() {
    // Each measurement builds its own session and fixture. An empty result means setup failed or a
    // change never showed, and the run exits with 1.
    const std::vector<double> events = FollowChanges(true, 500, false);
    if (events.empty()) return 1;
    std::printf("events:  500 state changes to the view: median %.3f ms, p95 %.3f ms\n",
                At(events, 0.5), At(events, 0.95));
    const std::vector<double> polled = FollowChanges(false, 20, true);
    if (polled.empty()) return 1;
    std::printf("polling: 20 state changes to the view: median %.0f ms, p95 %.0f ms, max %.0f ms\n",
                At(polled, 0.5), At(polled, 0.95), At(polled, 1.0));
    const std::vector<double> clicks = ClickToPause(500);
    std::printf("click:   500 clicks on 暂停 to Pause received: median %.3f ms, p99 %.3f ms\n",
                At(clicks, 0.5), At(clicks, 0.99));
    return 0;
}
