/*
 * Ties discovery, pushing, playback watching, sniffing, forwarding, local play and recording into
 * one object that the front drives. The constructor wires the SSDP socket's errors, the file
 * server's event requests and playback relocation back into the session, and Release undoes
 * everything in an order that stops threads before the state they read. Discovery feeds each SSDP
 * datagram to the announcement workers, which fill devices_. Pushes remember each renderer's
 * relayed pipeline in relayedTo_ so that Control can turn a seek into a relay restart. Forwarding,
 * playing here and auto-recording each change what RouteCasts installs on the capture list, so
 * every one of their setters calls it afterwards.
 */
#include "session/session.h"

#include <algorithm>

#include "captures/didl_lite.h"
#include "control/av_transport_client.h"
#include "devices/device_order.h"
#include "devices/typed_address.h"
#include "media/relayed_position.h"
#include "platform/local_addresses.h"
#include "platform/network_interfaces.h"
#include "platform/url_parts.h"
#include "renderer/renderer_identity.h"
#include "renderer/renderer_udn.h"
#include "session/capture_text.h"
#include "session/failure_text.h"
#include "session/messages.h"
#include "session/player_text.h"
#include "session/program_diagnosis.h"
#include "session/push_result_text.h"
#include "session/recording_text.h"

namespace vantrel {
namespace {

// The first search and its follow-ups (MX 1) are answered within about this
// long.
constexpr std::chrono::milliseconds kSearchRound(1500);

}  // namespace

// ownRendererUuids_ is computed once here, so Renderers and IsOwnRenderer never see uuids that
// appear later; captures_ and recordings_ are given members that are declared, and so constructed,
// before them.
Session::Session(SessionFront& front)
    : front_(front),
      ownRendererUuids_(ThisMachinesRendererUuids()),
      captures_(front, &captureHistory_),
      recordings_(relay_, [this](const Recordings::Report& report) { OnRecording(report); }) {
    // The failure is stored for DiagnosisFor and also told to the front; the lock covers only the
    // store, so Tell runs without holding it.
    ssdpSocket_.SetErrorReporter([this](const Words& step, const std::string& reason) {
        {
            std::lock_guard lock(socketErrorMutex_);
            // Formatted in the language the front speaks at the moment of the failure, not at
            // diagnosis time.
            socketError_ = step.With(reason, front_.Speaks());
        }
        front_.Tell(step, reason);
    });
    // Playback events come to the file server's "/event"; a renderer that
    // stopped answering is looked for in the list under its uuid.
    fileServer_.SetEventHandler([this](const ServerRequest& request, ServerResponse& response) {
        return playback_.HandleNotify(request, response);
    });
    // The monitor asks for a renderer by uuid and gets whatever devices_ holds for it now, or
    // nothing.
    playback_.SetRelocate([this](const std::string& uuid) { return devices_.Find(uuid); });
}

Session::~Session() {
    // Release runs again here even after an explicit call, so every step in it must tolerate
    // already-stopped components.
    Release();
}

// Each step is optional and skipped when unset. Firewall and SSDP-service failures are only told,
// while a file server that fails to start returns before discovery begins.
void Session::Start(const StartupSteps& steps) {
    if (steps.addFirewallRule && !steps.addFirewallRule()) front_.Tell(messages::kFirewallFailed);
    if (steps.stopSsdpService && !steps.stopSsdpService()) front_.Tell(messages::kSsdpStopFailed);
    if (!fileServer_.Start()) {
        front_.Tell(messages::kFileServerFailed);
        return;
    }
    if (steps.startDiscovery) steps.startDiscovery();
}

void Session::Release() {
    // Threads first: once these return, no handler or receive loop can touch
    // the list or the components below.
    renderer_.Stop();  // byebye while the socket still works
    // Cleared after the renderer stops so no request can reach the forwarder while it shuts down.
    renderer_.SetForwardHook({});
    forwarder_.Stop();
    // Detaches the player from the emulated renderer and reroutes casts before the player itself
    // is destroyed below.
    StopPlayingHere();
    {
        std::lock_guard lock(hereMutex_);
        here_.reset();  // ends the player and its thread
    }
    ssdpEngine_.Stop();
    announcementWorkers_.Stop();  // cancels fetches under way
    playback_.Stop();             // cancels its subscriptions
    // The handler captures playback_, so it is removed before the server stops and before anything
    // else can outlive it.
    fileServer_.SetEventHandler({});
    fileServer_.Stop();
    // Drops the auto-record headers function and reroutes, so no new recording is started while
    // recordings_ stops.
    RecordEveryCast(false);
    recordings_.StopAll();  // each keeps what it received
    relay_.Stop();
    devices_.Clear();
}

void Session::RememberRenderersAt(const std::string& path) {
    rendererCache_.SetPath(path);
}

bool Session::Discover(DeviceEvents events) {
    // Set before anything else so SearchSettled measures the round from this call.
    searchedAt_ = std::chrono::steady_clock::now();
    // No receive thread exists yet: the list is emptied, its generation stays.
    devices_.Clear();
    // The workers must run before the engine starts, because its onDatagram hook submits straight
    // to them.
    announcementWorkers_.Start(devices_, {std::move(events.added), std::move(events.removed)}, {},
                               &rendererCache_);
    if (!ssdpEngine_.Start(EngineHooks())) {
        // A socket that did not open leaves nothing running, and the caller gets false.
        announcementWorkers_.Stop();
        return false;
    }
    // Without a network the search waits for one: no failure to tell.
    if (!ssdpEngine_.SendSearch() && ssdpEngine_.HasNetwork()) front_.Tell(messages::kSendFailed);
    // Remembered renderers are fetched even when the search datagram could not be sent.
    announcementWorkers_.FetchRemembered();
    return true;
}

void Session::SwitchInterface(std::string name) {
    // The same name does nothing: no re-announce and no engine restart.
    if (name == ssdpEngine_.ChosenInterface()) return;
    // The emulated renderer follows the choice whether or not discovery runs.
    renderer_.AnnounceOn(name);
    if (!ssdpEngine_.IsRunning()) {
        ssdpEngine_.ChooseInterface(std::move(name));
        return;
    }
    ssdpEngine_.Stop();  // its threads read the choice
    ssdpEngine_.ChooseInterface(std::move(name));
    // The engine restarts with fresh hooks; the device list is not touched here, so the caller
    // empties it.
    ssdpEngine_.Start(EngineHooks());
}

SsdpEngine::Hooks Session::EngineHooks() {
    SsdpEngine::Hooks hooks;
    hooks.onDatagram = [this](const std::string& text, const std::string& sender) {
        announcementWorkers_.Submit(text, sender);
    };
    hooks.advertised = [this] { return renderer_.Advertised(); };
    hooks.onAnswered = [this](const std::string& hostPort) {
        renderer_.OnSearchAnswered(hostPort);
    };
    // Needs no session state, so it captures nothing.
    hooks.pickLocalAddress = [](const std::string& peer) { return PickLocalAddress(peer); };
    hooks.onInterfacesChanged = [this](const SsdpEngine::InterfaceChange& change) {
        FollowNetwork(change);
    };
    return hooks;
}

void Session::FollowNetwork(const SsdpEngine::InterfaceChange& change) {
    // Runs on the SSDP receive thread; the renderer and the event subscriptions are told first so
    // their addresses follow the new interfaces.
    renderer_.NetworkChanged();
    playback_.AddressesChanged();
    // True when `host` lies in the network of any interface in the given list.
    const auto reaches = [](const std::vector<NetworkInterface>& interfaces,
                            const std::string& host) {
        return std::any_of(
            interfaces.begin(), interfaces.end(),
            [&](const NetworkInterface& interface) { return IsInNetworkOf(interface, host); });
    };
    for (const DeviceRecord& record : devices_.All()) {
        const std::string host = UrlHost(record.location, false);
        if (reaches(change.lost, host) && !reaches(change.now, host))
            announcementWorkers_.Unlist(record.rootUuid.empty() ? record.uuid : record.rootUuid);
    }
    // Losing interfaces alone ends here, with no re-fetch or search callback.
    if (change.gained.empty()) return;
    // A renderer that failed while the network was away, or one added by
    // address, may answer now.
    announcementWorkers_.ForgetFailures();
    announcementWorkers_.FetchRemembered();
    // Optional, so it is called only when set.
    if (networkSearched_) networkSearched_();
}

uint64_t Session::Rediscover() {
    // Unlike Discover, the list takes a new generation, and the caller gets it to tell old numbers
    // from new ones.
    const uint64_t generation = devices_.ClearForNewSearch();
    searchedAt_ = std::chrono::steady_clock::now();
    // Forgetting failures lets descriptions that failed before be fetched again in this round.
    announcementWorkers_.ForgetFailures();
    ssdpEngine_.SendSearch();  // a failure here is not shown
    announcementWorkers_.FetchRemembered();
    return generation;
}

std::vector<DeviceRecord> Session::Renderers() const {
    std::vector<DeviceRecord> records = devices_.All();
    // This machine's emulated renderers are dropped before sorting, so they never appear in list
    // order.
    std::erase_if(records, [this](const DeviceRecord& record) { return IsOwnRenderer(record); });
    return InListOrder(std::move(records));
}

bool Session::IsOwnRenderer(const DeviceRecord& record) const {
    return ownRendererUuids_.count(record.uuid) > 0;
}

std::optional<DeviceRecord> Session::Device(int number) const {
    // Negative numbers never reach the registry.
    if (number < 0) return std::nullopt;
    return devices_.Copy(number);
}

Session::AddedRenderer Session::AddRenderer(const std::string& typed,
                                            const std::atomic<bool>* cancel) {
    const FoundDescription found = FindRendererDescription(typed, cancel);
    // Every non-None problem maps to a fixed message with no record; only None goes on to listing.
    switch (found.problem) {
        case FoundDescription::Problem::None:
            break;
        case FoundDescription::Problem::NotAnAddress:
            return {std::nullopt, messages::kNotADeviceAddress};
        case FoundDescription::Problem::NoAnswer:
            return {std::nullopt, messages::kNothingAnswersAt};
        case FoundDescription::Problem::NotARenderer:
            return {std::nullopt, messages::kNoRendererAt};
    }
    DescriptionSource source;
    source.location = found.location;
    // The sender is the host part of the description URL, standing in for an SSDP packet's source.
    source.sender = UrlHost(found.location, false);
    source.addedByHand = true;
    std::vector<DeviceRecord> listed =
        announcementWorkers_.ListAddedByHand(source, found.description);
    // If every listed device is this machine's own renderer, the result is the same as finding no
    // renderer.
    std::erase_if(listed, [this](const DeviceRecord& record) { return IsOwnRenderer(record); });
    if (listed.empty()) return {std::nullopt, messages::kNoRendererAt};
    // Every listed device is remembered by hand, but only the first one is returned to the caller.
    for (const DeviceRecord& record : listed)
        rendererCache_.AddByHand(record.uuid, record.location);
    return {listed.front(), {}};
}

bool Session::ForgetRenderer(const std::string& uuid) {
    // The return value reflects only the cache; a renderer found by search stays listed until it
    // leaves the network.
    const bool remembered = rendererCache_.Forget(uuid);
    if (const std::optional<DeviceRecord> record = devices_.Find(uuid);
        record && record->addedByHand)
        announcementWorkers_.Unlist(uuid);
    return remembered;
}

bool Session::SearchSettled() {
    // Both conditions must hold: the round's time has passed and no live description fetch is
    // still running.
    return std::chrono::steady_clock::now() - searchedAt_ >= kSearchRound &&
           !announcementWorkers_.FetchingLive();
}

bool Session::FetchingRemembered() {
    return announcementWorkers_.FetchingRemembered();
}

bool Session::RememberedEarlier(const std::string& uuid) {
    // Loads the whole cache on each call rather than keeping a copy.
    const std::vector<RememberedRenderer> known = rendererCache_.Load();
    return std::any_of(known.begin(), known.end(),
                       [&](const RememberedRenderer& renderer) { return renderer.uuid == uuid; });
}

MediaPushResult Session::PushMedia(const DeviceRecord& renderer, const vantrel::PushMedia& media,
                                   const PushOptions& options, const std::atomic<bool>* cancel) {
    // A file cannot be pushed without the file server, so this fails before any renderer is
    // contacted.
    if (media.isFile && !ServeFiles()) {
        MediaPushResult failed;
        failed.failure = Failure(Failure::Kind::FileServerFailed);
        return failed;
    }
    // A subtitle for an address is served by the file server as well; without
    // it the push goes on and says why there is no subtitle.
    if (!options.subtitle.empty()) ServeFiles();
    MediaPushResult result =
        PushMediaTo(renderer, media, options, {fileServer_, relay_, sinkProtocols_}, cancel);
    // A failed push leaves the cache and relayedTo_ unchanged, so an earlier relay offer stays
    // alive.
    if (!result.ok) return result;
    rendererCache_.Chose(renderer.uuid, renderer.location);
    std::string earlier;
    {
        std::lock_guard lock(relayedMutex_);
        auto known = relayedTo_.find(renderer.uuid);
        if (known != relayedTo_.end()) earlier = known->second.relayToken;
        // An empty token means the new push plays directly, so any earlier entry is dropped;
        // otherwise the whole result is kept for seeks.
        if (result.relayToken.empty()) {
            if (known != relayedTo_.end()) relayedTo_.erase(known);
        } else {
            relayedTo_[renderer.uuid] = result;
        }
    }
    // Done outside the lock. With earlier token "a" and new "b", "a" is removed; with a direct
    // push (empty new token), "a" is removed as well; the same token is kept.
    if (!earlier.empty() && earlier != result.relayToken) relay_.Remove(earlier);
    return result;
}

bool Session::ServeFiles() {
    // Pushes from the window's worker and from 转推 may both be first.
    std::lock_guard lock(fileServerMutex_);
    return fileServer_.IsRunning() || fileServer_.Start();
}

void Session::Watch(const std::optional<DeviceRecord>& renderer,
                    std::function<void(const PlaybackState&)> changed) {
    playback_.Watch(
        renderer,
        [this](const std::string& rendererUrl) {
            // The callback URL is built per renderer URL, so the address reachable from that
            // renderer is used.
            return fileServer_.EventCallbackUrl(rendererUrl);
        },
        [changed = std::move(changed)](const PlaybackState& state) {
            // A relayed stream restarted for a seek shows the media's position.
            PlaybackState shown = state;
            // Works on a copy so the monitor's own state stays unchanged.
            ToMediaPosition(shown);
            changed(shown);
        });
}

void Session::StopWatching() {
    playback_.Stop();
}

std::optional<MediaPushResult> Session::RelayedPipelineOf(const DeviceRecord& renderer) {
    std::lock_guard lock(relayedMutex_);
    const auto known = relayedTo_.find(renderer.uuid);
    // Only remuxed or transcoded streams count; other relay steps are sought on the renderer in
    // the normal way.
    if (known == relayedTo_.end() ||
        (known->second.step != RelayStep::Remux && known->second.step != RelayStep::Transcode))
        return std::nullopt;
    return known->second;
}

ActionOutcome Session::SeekRelayed(const DeviceRecord& renderer, const MediaPushResult& pushed,
                                   const PlaybackCommand& command,
                                   const std::atomic<bool>* cancel) {
    // For SeekTo the value is already the absolute target in seconds.
    double target = command.value;
    if (command.kind == PlaybackCommand::Kind::SeekBy) {
        const ActionResult<PositionInfo> position =
            AvTransportClient(renderer, cancel).GetPositionInfo();
        if (!position) return {false, FailureOf("GetPositionInfo", position.Failure())};
        const std::optional<int> now = ParseMediaTime(position->relativeTime);
        if (!now) return {false, Failure(Failure::Kind::NoPosition, "Seek")};
        // The restarted stream's clock starts at its restart point, so that start is added back.
        // For example, a relative time of 30 with a restart at 600 and a value of +10 gives 640.
        target = *now + RelayedStartSeconds(position->trackUri).value_or(0) + command.value;
    }
    // Without facts the duration is 0 and no past-the-end check is made.
    const double duration = pushed.facts ? pushed.facts->durationSeconds : 0;
    if (duration > 0 && target >= duration)
        return {false, Failure(Failure::Kind::SeekPastEnd, "Seek", 0,
                               FormatMediaTime(static_cast<int>(target)),
                               FormatMediaTime(static_cast<int>(duration)))};
    // A backward seek beyond the start, such as -60 at 20 seconds, is clamped to 0.
    return RestartRelayedAt(renderer, pushed, relay_, std::max(0.0, target), cancel);
}

ActionOutcome Session::Control(const DeviceRecord& renderer, const PlaybackCommand& command,
                               const std::atomic<bool>* cancel) {
    const bool seek = command.kind == PlaybackCommand::Kind::SeekTo ||
                      command.kind == PlaybackCommand::Kind::SeekBy;
    // Looked up only for seeks; other commands always go straight to the renderer.
    const std::optional<MediaPushResult> relayed =
        seek ? RelayedPipelineOf(renderer) : std::nullopt;
    const ActionOutcome outcome = relayed ? SeekRelayed(renderer, *relayed, command, cancel)
                                          : RunPlaybackCommand(renderer, command, cancel);
    if (command.kind == PlaybackCommand::Kind::SeekTo ||
        command.kind == PlaybackCommand::Kind::SeekBy) {
        // After a seek the refresh is delayed so the renderer has time to reach the new position.
        playback_.RefreshAfterSeek();
    } else {
        playback_.RefreshNow();
    }
    return outcome;
}

bool Session::OpenCaptureHistory(const std::string& path) {
    return captureHistory_.Open(path);
}

bool Session::StartSniffing() {
    // Every captured cast enters the capture list through OnMediaCaptured.
    return renderer_.Start(std::string(renderer::kFriendlyName), [this](const CapturedCast& cast) {
        return captures_.OnMediaCaptured(cast);
    });
}

void Session::StopSniffing() {
    renderer_.Stop();
}

bool Session::StartForwarding(const DeviceRecord& target,
                              std::function<PushOptions(const std::string& address)> optionsFor) {
    if (IsOwnRenderer(target)) return false;  // the casts would come back to it
    CastForwarder::Delivery delivery;
    delivery.push = [this, optionsFor = std::move(optionsFor)](const DeviceRecord& to,
                                                               const CaptureRecord& cast,
                                                               const std::atomic<bool>* cancel) {
        // An unset optionsFor falls back to default options.
        PushOptions options = optionsFor ? optionsFor(cast.url) : PushOptions{};
        // The cast's own subtitle, fetched and served by us as UTF-8 SubRip.
        if (!cast.subtitle.empty()) options.subtitle = cast.subtitle;
        const MediaPushResult result =
            PushMedia(to, {cast.url, false, cast.title}, options, cancel);
        // Kept with the capture as the program's own words.
        return std::pair<bool, std::string>(
            result.ok, result.ok
                           ? PushDoneText(result, Language::Chinese)
                           : FailureText(result.failure, Language::Chinese, FailedTask::Push));
    };
    delivery.control = [this](const DeviceRecord& to, const PlaybackCommand& command,
                              const std::atomic<bool>* cancel) {
        return Control(to, command, cancel);
    };
    // Started before RouteCasts so that IsForwarding is already true when the route is rebuilt,
    // and before the hook so requests find a running forwarder.
    forwarder_.Start(
        target,
        [this](int64_t number, const std::string& outcome) {
            captures_.OnForwarded(number, outcome);
        },
        std::move(delivery));
    RouteCasts();
    renderer_.SetForwardHook([this](std::string_view serviceType, const RendererRequest& request) {
        return forwarder_.Handle(serviceType, request);
    });
    return true;
}

void Session::StopForwarding() {
    // Hook first, so no controller request reaches a forwarder that is stopping; RouteCasts
    // afterwards sees IsForwarding false.
    renderer_.SetForwardHook({});
    forwarder_.Stop();
    RouteCasts();
}

void Session::RouteCasts() {
    std::shared_ptr<PlayHere> here;
    {
        std::lock_guard lock(hereMutex_);
        // The player receives captures only while playing here, not when it was opened from the
        // capture menu.
        if (playingHere_) here = here_;
    }
    std::function<std::vector<std::string>(const std::string&)> recordHeaders;
    bool record = false;
    {
        std::lock_guard lock(autoRecordMutex_);
        record = autoRecord_;
        recordHeaders = autoRecordHeaders_;
    }
    // The route captures these values as snapshots, so it goes stale unless rebuilt after each
    // change.
    const bool forwarding = forwarder_.IsForwarding();
    // With no consumer at all the forward callback is cleared rather than left as a no-op.
    if (!forwarding && !here && !record) {
        captures_.SetForward({});
        return;
    }
    captures_.SetForward(
        [this, forwarding, here, record, recordHeaders](const CaptureRecord& cast) {
            // The next episode waits its turn on the phone; pushed now, it
            // would replace the one playing.
            if (forwarding && !cast.next) forwarder_.Forward(cast);
            if (here) here->NoteCapture(cast.number, cast.url);
            // A capture without an address is not recorded.
            if (record && !cast.url.empty())
                RecordCapture(cast,
                              recordHeaders ? recordHeaders(cast.url) : std::vector<std::string>{});
        });
}

bool Session::RecordCapture(const CaptureRecord& capture, std::vector<std::string> headers) {
    RecordRequest request;
    request.address = capture.url;
    request.title = capture.title;
    request.subtitle = capture.subtitle;
    request.headers = std::move(headers);
    request.folder = DefaultRecordingFolder();
    // Keyed by capture number; the return is false when that capture already records.
    return recordings_.Start(capture.number, std::move(request));
}

AddressCheck Session::CheckCapture(const CaptureRecord& capture,
                                   const std::vector<std::string>& headers,
                                   const std::atomic<bool>* cancel) {
    // A wrapped address is checked through its inner URL when one was found.
    const std::string& address = capture.innerUrl.empty() ? capture.url : capture.innerUrl;
    const AddressCheck check = CheckAddress(address, headers, capture.userAgent, cancel);
    // The text is in the front's current language and goes onto the capture's row.
    captures_.OnChecked(capture.number, check, AddressCheckText(check, front_.Speaks()));
    return check;
}

void Session::StopRecording(int64_t capture) {
    recordings_.Stop(capture);
}

void Session::RecordEveryCast(
    bool on, std::function<std::vector<std::string>(const std::string&)> headersFor) {
    {
        std::lock_guard lock(autoRecordMutex_);
        autoRecord_ = on;
        // Turning recording off also drops the headers function.
        autoRecordHeaders_ = on ? std::move(headersFor) : nullptr;
    }
    RouteCasts();
}

void Session::OnRecording(const Recordings::Report& report) {
    const Language language = front_.Speaks();
    // The report's state string "recording" is the only state that can show progress.
    const bool recording = report.recording.state == "recording";
    std::string text =
        recording && (report.progress.seconds > 0 || report.progress.bytes > 0)
            ? RecordingProgressText(report.progress, report.durationSeconds, language)
            : RecordingStateText(report.recording, language);
    // Gaps are appended to whichever text was chosen.
    if (report.gaps > 0) text += RecordingGapsText(report.gaps, language);
    // The history keeps each new state, not each step of progress.
    const bool keep = !recording || (report.progress.seconds == 0 && report.progress.bytes == 0);
    captures_.OnRecording(report.capture, report.recording, text, keep);
}

std::shared_ptr<PlayHere> Session::MakePlayHere(const PlayerOptions& options) {
    PlayHere::Hooks hooks;
    hooks.changed = [this](bool transport, bool rendering) {
        // Only while the renderer answers from the player: one opened from
        // the capture menu alone is none of the phone's business.
        if (IsPlayingHere()) renderer_.PublishChange(transport, rendering);
    };
    hooks.reported = [this](const PlayerState& state, int64_t capture) {
        // A cast the player cannot open says why on its row, once.
        if (state.phase == PlayerState::Phase::Failed && capture > 0 &&
            failureShownFor_.exchange(state.load) != state.load) {
            captures_.OnForwarded(capture, PlayerStateText(state, Language::Chinese));
        }
        // The front gets every state, failed or not.
        front_.ShowPlayerState(state);
    };
    return std::make_shared<PlayHere>(options, std::move(hooks));
}

void Session::StartPlayingHere(const PlayerOptions& options) {
    std::shared_ptr<PlayHere> here;
    {
        std::lock_guard lock(hereMutex_);
        // An existing player is kept, and `options` are used only when a new one is made.
        if (!here_) here_ = MakePlayHere(options);
        playingHere_ = true;
        here = here_;
    }
    // Attached outside the lock, so the renderer cannot deadlock against hereMutex_.
    renderer_.Session().AttachPlayer(here);
    RouteCasts();
}

void Session::StopPlayingHere() {
    // Detached before stopping so the phone's commands no longer reach a player being stopped;
    // here_ itself survives until Release.
    renderer_.Session().AttachPlayer(nullptr);
    std::shared_ptr<PlayHere> here;
    {
        std::lock_guard lock(hereMutex_);
        playingHere_ = false;
        here = here_;
    }
    if (here) here->Stop();
    RouteCasts();
}

bool Session::IsPlayingHere() const {
    std::lock_guard lock(hereMutex_);
    return playingHere_;
}

bool Session::OpenInPlayer(const std::string& url, const std::string& title,
                           const PlayerOptions& options, const std::string& subtitle) {
    std::shared_ptr<PlayHere> here;
    {
        std::lock_guard lock(hereMutex_);
        // Does not set playingHere_, so casts are not routed to this player.
        if (!here_) here_ = MakePlayHere(options);
        here = here_;
    }
    // An empty title falls back to one taken from the URL.
    return here->Player().Load(url, title.empty() ? TitleOf(url) : title, false, subtitle);
}

std::shared_ptr<PlayHere> Session::Here() const {
    std::lock_guard lock(hereMutex_);
    return here_;
}

DiagnosisOptions Session::DiagnosisFor(std::chrono::milliseconds wait) {
    std::set<int> ownPorts;
    // A port that is not above zero means that server is not running, and it is left out.
    for (const int port : {fileServer_.Port(), renderer_.Port()})
        if (port > 0) ownPorts.insert(port);
    DiagnosisOptions options = ProgramDiagnosisOptions(wait, std::move(ownPorts));
    // The session outlives the dialog whose diagnosis uses its discovery.
    options.discovery = &ssdpEngine_;
    options.chosenInterface = ssdpEngine_.ChosenInterface();
    for (const RememberedRenderer& renderer : rendererCache_.Load())
        if (!renderer.added) options.rememberedLocations.push_back(renderer.location);
    std::lock_guard lock(socketErrorMutex_);
    // Copied under its lock, because the socket's error reporter writes it from another thread.
    options.discoveryError = socketError_;
    return options;
}

}  // namespace vantrel
