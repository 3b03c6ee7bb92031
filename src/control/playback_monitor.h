#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/playback_state.h"
#include "devices/device_record.h"
#include "platform/server_request.h"
#include "platform/server_response.h"

namespace vantrel {

// Keeps the state of one renderer current: subscribes to its AVTransport and
// RenderingControl events (GENA), renews the subscriptions before they
// expire and cancels them when another renderer is watched or at Stop. A
// renderer without events, or one that refuses SUBSCRIBE, is asked about once
// a second instead, while polling is allowed. While it plays, its position is
// asked for too: renderers do not event the time. One that stops answering
// is asked again with a growing pause (up to 5 s); when it answers again
// (restarted, or woken), it is subscribed to anew and asked for everything.
// So is one whose renewal was refused and whose new subscription was granted.
//
// Threads: Watch, SetPollingAllowed, RefreshNow and Stop run on any thread;
// the monitor's own thread subscribes and asks; HandleNotify runs on the
// callback server's threads. `changed` is called on either of the last two,
// never while the caller of Watch or Stop waits for it.
class PlaybackMonitor {
public:
    using Changed = std::function<void(const PlaybackState&)>;
    // Our callback address for events of a renderer at that URL
    // ("http://192.168.1.2:16789/event"); empty when there is none.
    using CallbackUrlFor = std::function<std::string(const std::string& rendererUrl)>;
    // The record of the renderer of that uuid as the device list holds it
    // now, or nothing.
    using Relocate = std::function<std::optional<DeviceRecord>(const std::string& uuid)>;

    static constexpr std::chrono::milliseconds kPollInterval{1000};

    PlaybackMonitor() = default;
    ~PlaybackMonitor() { Stop(); }
    PlaybackMonitor(const PlaybackMonitor&) = delete;
    PlaybackMonitor& operator=(const PlaybackMonitor&) = delete;

    // Watches `renderer` from now on (nothing: watches none). The state
    // starts empty; `changed` receives every state that differs from the last.
    void Watch(std::optional<DeviceRecord> renderer, CallbackUrlFor callbackUrl, Changed changed);
    // Cancels the subscriptions and joins the thread.
    void Stop();
    // Whether the renderer may be asked on a timer (the window shows the push page).
    void SetPollingAllowed(bool allowed);
    // Asks the renderer at once, as after an action it was sent.
    void RefreshNow();
    // While the watched renderer does not answer, it is looked up here: one
    // that restarted at another address (a new LOCATION, another port) is
    // asked there from then on.
    void SetRelocate(Relocate relocate);
    // After a seek: asks at once and twice more within the next second.
    // gmediarender answers with the old position while it still seeks, and
    // one that is paused sends no event and is not polled afterwards.
    void RefreshAfterSeek();
    // This machine's addresses changed (DHCP, another Wi-Fi): events are
    // subscribed to anew at the callback address that reaches the renderer
    // now, when it is another.
    void AddressesChanged();

    // The route handler for NOTIFY at the callback address. Answers 200 to an
    // event of a current subscription from the renderer's host, else 412
    // without reading the event.
    bool HandleNotify(const ServerRequest& request, ServerResponse& response);

    PlaybackState Current() const;
    // Whether the AVTransport events of the watched renderer arrive.
    bool UsesEvents() const;

private:
    struct Subscription {
        std::string eventUrl;
        std::string sid;
        bool avTransport = false;
        unsigned generation = 0;  // the Watch it was made for
        std::chrono::steady_clock::time_point renewAt;
    };

    void Run();
    void Switch(std::unique_lock<std::mutex>& lock);
    void Subscribe(const DeviceRecord& renderer, std::unique_lock<std::mutex>& lock);
    void RenewDue(std::unique_lock<std::mutex>& lock);
    void Poll(std::unique_lock<std::mutex>& lock);
    // The renderer answers again after it did not.
    void Returned(std::unique_lock<std::mutex>& lock);
    // The renderer does not answer: follows it to the address the device
    // list now has for it.
    void Relocated(std::unique_lock<std::mutex>& lock);
    // Follows AddressesChanged: our callback address for the renderer now.
    void FollowOwnAddress(std::unique_lock<std::mutex>& lock);
    void UnsubscribeAll(std::unique_lock<std::mutex>& lock);
    bool PollWanted() const;
    std::chrono::steady_clock::time_point NextWake() const;
    void PublishLocked();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    // What Watch asked for, and the generation the thread has taken on.
    std::optional<DeviceRecord> target_;
    CallbackUrlFor callbackUrl_;
    Relocate relocate_;
    Changed changed_;
    Changed activeChanged_;  // the callback of the renderer being watched
    unsigned wanted_ = 0;
    unsigned active_ = 0;
    // The renderer the thread watches, and what it knows of it.
    std::optional<DeviceRecord> renderer_;
    std::string rendererHost_;
    std::string activeCallbackUrl_;
    std::vector<Subscription> subscriptions_;
    bool avTransportEvents_ = false;
    bool subscribing_ = false;
    bool pollingAllowed_ = true;
    bool refreshWanted_ = false;
    bool addressesChanged_ = false;
    int followUpRefreshes_ = 0;  // still to ask after a seek
    std::chrono::steady_clock::time_point nextPoll_;
    std::chrono::milliseconds retryInterval_ = kPollInterval;  // while it does not answer
    PlaybackState state_;
    std::optional<PlaybackState> published_;
    // Events applied so far: a poll answered after an event does not undo it.
    uint64_t eventsApplied_ = 0;
    // Raised to end the requests of a renderer no longer watched.
    std::atomic<bool> cancel_{false};
};

}  // namespace vantrel
