/*
 * Tests QueuePlayer stepping through a queue on a simulated AVTransport renderer. TrackTv is an
 * in-process HTTP server that answers the SOAP actions, models playback with a clock so each item
 * lasts two seconds, and records each action and the status of a HEAD it sends to every address it
 * is given. The fixture serves three small files through a FileServer and builds a player whose
 * push callback calls PushToRecord and whose report callback stores "kind position" strings under
 * a mutex; tests poll those strings until an expected last report. The cases cover gapless advance
 * with SetNextAVTransportURI, falling back to pushing each item when the renderer lacks or refuses
 * it, skipping, repeat all and stopping.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "control/push.h"
#include "platform/app_server.h"
#include "platform/html_escape.h"
#include "platform/http_client.h"
#include "platform/text_search.h"
#include "session/queue_player.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long each item of the fixture plays.
constexpr auto kItemLength = 2s;

// A renderer that plays each item for two seconds: on to the item set with
// SetNextAVTransportURI without a gap, else STOPPED at the end. It fetches
// (HEAD) every address it is given, as a renderer preparing it would.
class TrackTv {
public:
    // Takes accepts SetNextAVTransportURI; Lacks and Refuses answer it with error 401 or 701, so
    // the player's fallback is tried against both codes.
    enum class Next { Takes, Lacks, Refuses };
    explicit TrackTv(Next next) : next_(next) {
        server_.RouteOthers([this](const ServerRequest& request, ServerResponse& response) {
            return Handle(request, response);
        });
        // Port 0 lets the system pick a free port, which Record reads back for the device's base
        // address.
        server_.Start(0);
    }
    DeviceRecord Record() const {
        DeviceRecord record;
        record.uuid = "track-tv";
        record.friendlyName = "Track TV";
        record.baseUrl = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/";
        record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "AVTransport",
                            "/AVTransport/control", "", ""}};
        return record;
    }
    // Both accessors return copies taken under the lock, because the server thread keeps appending
    // while a test reads.
    std::vector<std::string> Actions() {
        std::lock_guard lock(mutex_);
        return actions_;
    }
    std::vector<int> Fetched() {
        std::lock_guard lock(mutex_);
        return fetched_;
    }

private:
    static std::string Answer(const std::string& action, const std::string& body = {}) {
        return "<?xml version=\"1.0\"?><s:Envelope "
               "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
               action + "Response xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">" + body +
               "</u:" + action + "Response></s:Body></s:Envelope>";
    }
    static void Fault(ServerResponse& response, int code) {
        response.SetStatus(500);
        response.WriteText(
            "<?xml version=\"1.0\"?><s:Envelope "
            "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
            "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
            "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
            std::to_string(code) +
            "</errorCode></UPnPError></detail></s:Fault></s:Body></s:Envelope>");
    }
    // Moves on as time passed: to the next item, or to STOPPED.
    void Settle() {
        // The loop consumes every whole item length that has passed, and since_ moves on by
        // exactly kItemLength so the next item is timed from where the previous one ended.
        // Example: with one next item queued and a poll 4.5 s after Play, the first pass switches
        // to it and leaves 2.5 s elapsed, the second finds nothing queued and stops. Callers hold
        // mutex_.
        while (playing_ && Clock::now() - since_ >= kItemLength) {
            if (next_ == Next::Takes && !nextUri_.empty()) {
                uri_ = std::exchange(nextUri_, "");
                since_ += kItemLength;
            } else {
                playing_ = false;
            }
        }
    }
    // Issues a HEAD to the given address and returns its status, which the tests compare with 200
    // to show each file was served.
    int Fetch(const std::string& uri) {
        HttpOutcome outcome;
        HttpRequestParams params;
        params.method = HttpMethod::Head;
        params.outcome = &outcome;
        HttpRequest(uri, params);
        return outcome.status;
    }
    bool Handle(const ServerRequest& request, ServerResponse& response) {
        const std::string action = request.GetHeader("SOAPAction");
        const std::string& body = request.GetPostData();
        const auto argument = [&](const std::string& name) {
            return HtmlspecialcharsDecode(TextBetween(body, "<" + name + ">", "</" + name + ">"));
        };
        // The action name is cut from the SOAPAction header between the '#' and the last quote;
        // the request path is not looked at.
        const std::string name =
            action.substr(action.find('#') + 1, action.rfind('"') - action.find('#') - 1);
        if (name == "SetAVTransportURI" || name == "SetNextAVTransportURI") {
            const bool next = name == "SetNextAVTransportURI";
            // A refused next address returns before anything is recorded, which is why the
            // expected action lists of the Lacks and Refuses runs hold no SetNextAVTransportURI.
            if (next && next_ != Next::Takes) {
                Fault(response, next_ == Next::Lacks ? 401 : 701);
                return true;
            }
            const std::string uri = argument(next ? "NextURI" : "CurrentURI");
            // The fetch runs before the lock is taken, so a slow file server does not hold up the
            // player's other requests to this renderer.
            const int status = Fetch(uri);
            std::lock_guard lock(mutex_);
            // Settle runs first so the change applies to the state the clock has already reached.
            Settle();
            actions_.push_back(name + " " + fs::path(uri).filename().string());
            fetched_.push_back(status);
            if (next) {
                nextUri_ = uri;
            } else {
                // A new current address discards any queued next one and waits for Play.
                uri_ = uri;
                nextUri_.clear();
                playing_ = false;
            }
            response.WriteText(Answer(name));
            return true;
        }
        std::lock_guard lock(mutex_);
        Settle();
        if (name == "Play" || name == "Stop") {
            actions_.push_back(name);
            playing_ = name == "Play";
            // Play and Stop both reset since_, so position and the end of the item count from this
            // moment.
            since_ = Clock::now();
            response.WriteText(Answer(name));
        } else if (name == "GetTransportInfo") {
            response.WriteText(Answer(
                name, std::string("<CurrentTransportState>") + (playing_ ? "PLAYING" : "STOPPED") +
                          "</CurrentTransportState><CurrentTransportStatus>OK"
                          "</CurrentTransportStatus><CurrentSpeed>1</CurrentSpeed>"));
        } else if (name == "GetPositionInfo") {
            // Settle has just run, so while playing the elapsed whole seconds are 0 or 1 and fit
            // the single digit appended to 0:00:0 below.
            const long long at =
                playing_ ? std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since_)
                               .count()
                         : 0;
            // TrackURI reports uri_, which Settle swaps for the queued next address, so a poll can
            // tell that the track changed.
            response.WriteText(
                Answer(name,
                       "<Track>1</Track><TrackDuration>0:00:02</TrackDuration><TrackMetaData>"
                       "</TrackMetaData><TrackURI>" +
                           HtmlspecialcharsEncode(uri_) + "</TrackURI><RelTime>0:00:0" +
                           std::to_string(at) + "</RelTime><AbsTime>0:00:00</AbsTime>"));
        } else {
            // Any other action is accepted with an empty answer.
            response.WriteText(Answer(name));
        }
        return true;
    }

    const Next next_;
    AppServer server_;
    std::mutex mutex_;
    std::vector<std::string> actions_;  // guarded by mutex_
    std::vector<int> fetched_;          // guarded by mutex_
    std::string uri_;                   // guarded by mutex_
    std::string nextUri_;               // guarded by mutex_
    bool playing_ = false;              // guarded by mutex_
    // Start of the item now playing; Settle advances it item by item.
    Clock::time_point since_;           // guarded by mutex_
};

class QueuePlayerTest : public ::testing::Test {
protected:
    // The file server is started before any player is built, since every push hands the renderer
    // one of its addresses.
    QueuePlayerTest() {
        fs::create_directories(folder_);
        for (const char* name : {"ep1.wav", "ep2.wav", "ep3.wav"})
            std::ofstream(folder_ / name) << "RIFF";
        files_.Start();
    }
    // The file server is stopped before its folder is removed.
    ~QueuePlayerTest() override {
        files_.Stop();
        fs::remove_all(folder_);
    }

    // A player of the three files on `tv`, its reports kept.
    std::unique_ptr<QueuePlayer> PlayerFor(TrackTv& tv) {
        auto player = std::make_unique<QueuePlayer>(
            tv.Record(), files_,
            [&tv](const PushMedia& media, const std::atomic<bool>* cancel) {
                MediaPushResult result;
                // Only the PushResult part of the result is filled from PushToRecord; address is
                // then set to the pushed value itself.
                static_cast<PushResult&>(result) =
                    PushToRecord(tv.Record(), media.value, cancel, {}, media.title);
                result.address = media.value;
                return result;
            },
            [this](const QueueReport& report) {
                // Indexed by the report kind's value, so this order has to match the order of the
                // kinds.
                static constexpr const char* kKinds[] = {"playing", "failed", "plain", "ended",
                                                         "stopped"};
                std::lock_guard lock(mutex_);
                reports_.push_back(std::string(kKinds[static_cast<int>(report.kind)]) + " " +
                                   std::to_string(report.position));
            });
        // The three files go in as File entries without titles, at positions 0 to 2, which the
        // reports name.
        player->Edit([this](PlayQueue& queue) {
            std::vector<QueueEntry> entries;
            for (const char* name : {"ep1.wav", "ep2.wav", "ep3.wav"})
                entries.push_back({PushInput::Kind::File, (folder_ / name).string(), {}});
            queue.Append(entries);
        });
        return player;
    }
    // Waits until the reports end with `last`.
    std::vector<std::string> ReportsUntil(const std::string& last, std::chrono::seconds within) {
        // Polls every 50 ms; on timeout it returns whatever arrived, so the EXPECT that follows
        // shows the difference instead of hanging.
        const auto until = Clock::now() + within;
        while (Clock::now() < until) {
            {
                std::lock_guard lock(mutex_);
                if (!reports_.empty() && reports_.back() == last) return reports_;
            }
            std::this_thread::sleep_for(50ms);
        }
        std::lock_guard lock(mutex_);
        return reports_;
    }

    fs::path folder_ =
        fs::temp_directory_path() / ("vantrel-queue-play-" + std::to_string(::getpid()));
    FileServer files_;
    std::mutex mutex_;
    std::vector<std::string> reports_;  // guarded by mutex_
};

// Gapless: one push, then each next item given ahead of time; the player
// follows the renderer's change of track; every file was served.
TEST_F(QueuePlayerTest, EachNextItemIsGivenAheadOfTime) {
    TrackTv tv(TrackTv::Next::Takes);
    auto player = PlayerFor(tv);
    player->Play(0);
    EXPECT_EQ(ReportsUntil("ended 2", 15s),
              (std::vector<std::string>{"playing 0", "playing 1", "playing 2", "ended 2"}));
    // Only the first item is pushed and played; the others are announced ahead with
    // SetNextAVTransportURI, and the three HEAD statuses show every file was reachable.
    EXPECT_EQ(tv.Actions(), (std::vector<std::string>{"SetAVTransportURI ep1.wav", "Play",
                                                      "SetNextAVTransportURI ep2.wav",
                                                      "SetNextAVTransportURI ep3.wav"}));
    EXPECT_EQ(tv.Fetched(), (std::vector<int>{200, 200, 200}));
}

// Without SetNextAVTransportURI, or refused: each item pushed when the one
// before ends.
TEST_F(QueuePlayerTest, WithoutSetNextEachItemIsPushedAtTheEnd) {
    for (const TrackTv::Next next : {TrackTv::Next::Lacks, TrackTv::Next::Refuses}) {
        TrackTv tv(next);
        {
            std::lock_guard lock(mutex_);
            reports_.clear();
        }
        auto player = PlayerFor(tv);
        player->Play(0);
        // The single plain 1 report marks the switch to pushing each item when its turn comes; it
        // is not repeated for the third item, so SetNextAVTransportURI is not tried again.
        EXPECT_EQ(ReportsUntil("ended 2", 15s),
                  (std::vector<std::string>{"playing 0", "plain 1", "playing 1", "playing 2",
                                            "ended 2"}));
        EXPECT_EQ(tv.Actions(), (std::vector<std::string>{"SetAVTransportURI ep1.wav", "Play",
                                                          "SetAVTransportURI ep2.wav", "Play",
                                                          "SetAVTransportURI ep3.wav", "Play"}));
    }
}

// Next skips; repeat all goes round; Stop stops the renderer and advancing.
TEST_F(QueuePlayerTest, NextSkipsAndRepeatAllWrapsAround) {
    TrackTv tv(TrackTv::Next::Takes);
    auto player = PlayerFor(tv);
    // Repeat is set through Edit before Play, so the wrap to the first item is already in force
    // when the last one plays.
    player->Edit([](PlayQueue& queue) { queue.SetRepeat(RepeatMode::All); });
    player->Play(1);
    ReportsUntil("playing 1", 5s);
    // Next pushes the third item at once; with repeat all the first is then given ahead as its
    // follower, which the renderer switches to after two seconds.
    player->Next();
    EXPECT_EQ(ReportsUntil("playing 0", 10s),
              (std::vector<std::string>{"playing 1", "playing 2", "playing 0"}));
    player->Stop();
    const std::vector<std::string> reports = ReportsUntil("stopped 0", 5s);
    EXPECT_EQ(reports.back(), "stopped 0");
    const std::vector<std::string> actions = tv.Actions();
    // Play(1) starts at the second file.
    EXPECT_EQ(actions[0], "SetAVTransportURI ep2.wav");
    EXPECT_NE(std::find(actions.begin(), actions.end(), "SetAVTransportURI ep3.wav"),
              actions.end());  // Next pushes
    EXPECT_NE(std::find(actions.begin(), actions.end(), "SetNextAVTransportURI ep1.wav"),
              actions.end());  // the last wraps to the first
    // Stopping ends with a Stop sent to the renderer.
    EXPECT_EQ(actions.back(), "Stop");
}

}  // namespace
}  // namespace vantrel
