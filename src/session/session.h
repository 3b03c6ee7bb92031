#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "captures/capture_history.h"
#include "control/file_server.h"
#include "control/playback_command.h"
#include "control/playback_monitor.h"
#include "control/push.h"
#include "control/sink_protocols.h"
#include "devices/announcement_workers.h"
#include "devices/device_registry.h"
#include "devices/renderer_cache.h"
#include "diagnosis/diagnosis.h"
#include "renderer/emulated_renderer.h"
#include "session/capture_list.h"
#include "session/cast_forwarder.h"
#include "session/media_push.h"
#include "session/play_here.h"
#include "session/recordings.h"
#include "session/session_front.h"
#include "session/startup.h"
#include "ssdp/ssdp_engine.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel {

// One run of the program below its front: owns every component and offers
// each thing a user can do once, for the window and the command line alike.
// It reaches the user only through its SessionFront. Release (or the
// destructor) stops every thread before the state they use goes.
class Session {
public:
    // Renderers added to or removed from the list, by record number; called
    // on a description worker or the SSDP receive thread.
    struct DeviceEvents {
        std::function<void(int number)> added;
        std::function<void(int number)> removed;
    };

    explicit Session(SessionFront& front);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Start-up of the window: the firewall and system-service steps, the file
    // server, then discovery; every step runs whatever the one before did,
    // except that without a file server port no network service starts.
    void Start(const StartupSteps& steps);
    // Stops every thread and server; safe to call twice.
    void Release();

    // --- Discover
    // Remembers the renderers listed in this run at `path`, and fetches
    // those of earlier runs when searching.
    void RememberRenderersAt(const std::string& path);
    // Searches and listens on the network interface of this name only
    // (empty: on every one); before Discover.
    void ChooseInterface(std::string name) {
        renderer_.AnnounceOn(name);
        ssdpEngine_.ChooseInterface(std::move(name));
    }
    // The same while discovery runs: it starts over on that interface (the
    // caller empties the list and searches, as "N" does).
    void SwitchInterface(std::string name);
    const std::string& ChosenInterface() const { return ssdpEngine_.ChosenInterface(); }
    // Opens the SSDP socket, starts its receive thread and searches; fetches
    // the remembered renderers beside it. False when the socket did not open.
    // Without any network it waits for one (HasNetwork says so), and
    // searches the moment one comes up.
    bool Discover(DeviceEvents events = {});
    // `searched` runs (on the SSDP receive thread) when a network came up
    // and was searched; set before Discover.
    void OnNetworkSearched(std::function<void()> searched) {
        networkSearched_ = std::move(searched);
    }
    // Whether discovery has a network to search on.
    bool HasNetwork() { return ssdpEngine_.HasNetwork(); }
    // "N": empties the list, searches again; the list's new generation.
    uint64_t Rediscover();
    // The renderers found, in list order; this machine's own emulated
    // renderers are never among them (pushing to one could loop).
    std::vector<DeviceRecord> Renderers() const;
    bool IsOwnRenderer(const DeviceRecord& record) const;
    // The renderer with record number `number`, while listed.
    std::optional<DeviceRecord> Device(int number) const;
    // "添加设备": lists the renderer whose description is at `typed` (its
    // URL, or host[:port] tried at the usual ports and paths), marked as
    // added by hand, and remembers it for every start; for networks that
    // carry no SSDP. The renderer, or why there is none (`problem`, with
    // what was typed as its detail).
    struct AddedRenderer {
        std::optional<DeviceRecord> record;
        Words problem;
    };
    AddedRenderer AddRenderer(const std::string& typed, const std::atomic<bool>* cancel = nullptr);
    // Forgets the renderer `uuid` (one added by hand is no longer listed);
    // false when it was not remembered.
    bool ForgetRenderer(const std::string& uuid);
    // The first search round has settled: its answers are in and described.
    bool SearchSettled();
    // The renderers remembered from earlier runs are still being fetched.
    bool FetchingRemembered();
    // An earlier run listed the renderer `uuid`.
    bool RememberedEarlier(const std::string& uuid);
    DeviceRegistry& Devices() { return devices_; }

    // --- Push
    // Makes `renderer` play `media` (an address, or a local file served by
    // the file server, started when it is not running) through the relay
    // where it cannot play it as it is (or as `options` force); a renderer
    // that played is remembered ahead of strangers, and the relay's earlier
    // offer for it is withdrawn once it plays the new one.
    MediaPushResult PushMedia(const DeviceRecord& renderer, const PushMedia& media,
                              const PushOptions& options = {},
                              const std::atomic<bool>* cancel = nullptr);
    MediaRelay& Relay() { return relay_; }
    // The file server runs, or was started now.
    bool ServeFiles();
    FileServer& Files() { return fileServer_; }

    // --- Watch and control playback
    // Follows `renderer` (events when it offers them, else polling); none
    // stops following. `changed` runs on a monitor thread.
    void Watch(const std::optional<DeviceRecord>& renderer,
               std::function<void(const PlaybackState&)> changed);
    void StopWatching();
    // Sends `command` to `renderer`, then has the watched state asked anew
    // (after a seek, once the renderer has had time to get there). A seek in
    // a stream the relay remuxes or transcodes restarts it at that time.
    ActionOutcome Control(const DeviceRecord& renderer, const PlaybackCommand& command,
                          const std::atomic<bool>* cancel = nullptr);
    void AllowPolling(bool allowed) { playback_.SetPollingAllowed(allowed); }
    void RefreshPlayback() { playback_.RefreshNow(); }
    bool PlaybackUsesEvents() const { return playback_.UsesEvents(); }

    // --- Sniff, captures and 转推
    // Opens the capture history at `path`; false, and the captures are only
    // kept in memory, when it cannot be used.
    bool OpenCaptureHistory(const std::string& path);
    CaptureHistory& History() { return captureHistory_; }
    CaptureList& Captures() { return captures_; }
    // Starts the emulated renderer; every cast goes to the capture list.
    bool StartSniffing();
    void StopSniffing();
    bool IsSniffing() const { return renderer_.IsRunning(); }
    int SniffingPort() const { return renderer_.Port(); }
    const EmulatedRenderer& Renderer() const { return renderer_; }
    // "转推": casts and the controllers' commands go to `target` from now
    // on; false when it is this machine's own renderer.
    // `optionsFor` gives the push options for each cast's address (the
    // relay step, request headers); unset: chosen per renderer, none.
    bool StartForwarding(const DeviceRecord& target,
                         std::function<PushOptions(const std::string& address)> optionsFor = {});
    void StopForwarding();
    std::optional<DeviceRecord> ForwardTarget() const { return forwarder_.Target(); }

    // --- 本机播放
    // Every cast is played here from now on, by a player started with
    // `options` (a running one is kept), and the phone's commands go to it;
    // its state answers the phone's questions, except while forwarding
    // (the TV's then). Each change of the player's state reaches the front.
    void StartPlayingHere(const PlayerOptions& options);
    void StopPlayingHere();
    bool IsPlayingHere() const;
    // "在播放器中打开": plays `url` titled `title` (with the subtitle at
    // `subtitle`, when given) in the player, started with `options` when
    // none runs. False, and why told to the front, when it cannot.
    bool OpenInPlayer(const std::string& url, const std::string& title,
                      const PlayerOptions& options, const std::string& subtitle = {});
    // The player, while there is one: for the player window's own controls.
    std::shared_ptr<PlayHere> Here() const;

    // --- Record
    // "录制/下载": records capture `capture` into the videos folder
    // (Vantrel/ under it), through the relay with `headers`; its row follows
    // it, and the history keeps how it ended. False when it records already.
    bool RecordCapture(const CaptureRecord& capture, std::vector<std::string> headers = {});
    void StopRecording(int64_t capture);
    // "检查地址": checks capture `capture`'s address (its real one inside a
    // wrapped one) with `headers`, and shows and keeps how it was found.
    // Blocks: run off the user-interface thread.
    AddressCheck CheckCapture(const CaptureRecord& capture, const std::vector<std::string>& headers,
                              const std::atomic<bool>* cancel = nullptr);
    bool IsRecording(int64_t capture) const { return recordings_.IsRecording(capture); }
    // "自动录制新投屏": every cast from now on is recorded as it arrives, with
    // the headers `headersFor` gives for its address (unset: none).
    void RecordEveryCast(
        bool on, std::function<std::vector<std::string>(const std::string&)> headersFor = {});

    // --- Diagnose
    // The diagnosis of this run: its servers' ports are its own, and it
    // searches and listens through discovery (which must be started first).
    DiagnosisOptions DiagnosisFor(std::chrono::milliseconds wait);

    // The SSDP socket and engine, for start-up checks.
    UdpMulticastSocket& SsdpSocket() { return ssdpSocket_; }
    bool IsDiscovering() const { return ssdpEngine_.IsRunning(); }

private:
    // Interfaces came or went: the renderer announces on the new ones, the
    // events follow our address, the renderers reachable only through an
    // interface that went are unlisted.
    void FollowNetwork(const SsdpEngine::InterfaceChange& change);
    // The relayed remux or transcode `renderer` plays, when it plays one.
    std::optional<MediaPushResult> RelayedPipelineOf(const DeviceRecord& renderer);
    ActionOutcome SeekRelayed(const DeviceRecord& renderer, const MediaPushResult& pushed,
                              const PlaybackCommand& command, const std::atomic<bool>* cancel);
    // What discovery's engine is to do with what it hears.
    SsdpEngine::Hooks EngineHooks();
    // Each cast goes on to the forwarder and the player as they run.
    void RouteCasts();
    std::shared_ptr<PlayHere> MakePlayHere(const PlayerOptions& options);
    // A recording's report: its row shows it, the history keeps its states.
    void OnRecording(const Recordings::Report& report);

    SessionFront& front_;
    std::function<void()> networkSearched_;  // set while the receive thread does not run
    const std::set<std::string> ownRendererUuids_;
    std::chrono::steady_clock::time_point searchedAt_;
    std::mutex socketErrorMutex_;
    std::string socketError_;  // guarded by socketErrorMutex_: the SSDP socket's last failure

    // Members go bottom-up: a component goes before those its threads use.
    DeviceRegistry devices_;
    RendererCache rendererCache_;
    CaptureHistory captureHistory_;
    CaptureList captures_;
    CastForwarder forwarder_;
    EmulatedRenderer renderer_;
    PlaybackMonitor playback_;
    SinkProtocolCache sinkProtocols_;
    std::mutex fileServerMutex_;  // starting the file server
    FileServer fileServer_;       // "/1" the published file, "/event" playback events
    MediaRelay relay_;
    std::mutex relayedMutex_;
    // renderer uuid → its last push, while relayed
    std::map<std::string, MediaPushResult> relayedTo_;
    // Recordings use the relay and the captures: they go before them.
    Recordings recordings_;
    std::mutex autoRecordMutex_;
    // guarded by autoRecordMutex_: set while "自动录制新投屏" is on
    std::function<std::vector<std::string>(const std::string&)> autoRecordHeaders_;
    bool autoRecord_ = false;  // guarded by autoRecordMutex_
    // The player's hooks use the renderer, the captures and the front: it
    // goes before them. Guarded by hereMutex_.
    mutable std::mutex hereMutex_;
    std::shared_ptr<PlayHere> here_;
    bool playingHere_ = false;
    std::atomic<uint64_t> failureShownFor_{0};  // the player load whose failure the captures got
    AnnouncementWorkers announcementWorkers_;
    UdpMulticastSocket ssdpSocket_;
    SsdpEngine ssdpEngine_{ssdpSocket_};
};

}  // namespace vantrel
