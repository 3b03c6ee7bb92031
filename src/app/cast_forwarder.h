#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/capture_record.h"
#include "devices/device_record.h"
#include "renderer/forward_hook.h"

namespace vantrel {

// "转推": passes every cast to the emulated renderer on to a real renderer,
// in arrival order, and with it the controller's Play, Pause, Stop, Seek,
// SetVolume and SetMute; the real renderer's state answers the controller's
// GetTransportInfo, GetPositionInfo, GetMediaInfo and GetVolume, so that the
// phone app's own controls work on the TV. A command waits until the casts
// before it have been pushed, so the TV never hears Play before the address.
//
// Threads: Start and Stop on the caller's thread; Forward and Handle on
// server threads; pushes run on the forwarder's own thread, joined by Stop.
class CastForwarder {
public:
    // Told, on the forwarder's thread, how the push of capture `number` went:
    // "完成" or "推送失败：…".
    using Outcome = std::function<void(int64_t number, const std::string& outcome)>;

    CastForwarder() = default;
    ~CastForwarder() { Stop(); }
    CastForwarder(const CastForwarder&) = delete;
    CastForwarder& operator=(const CastForwarder&) = delete;

    // Forwards to `target` from now on; false, and nothing changes, when the
    // target is the program's own emulated renderer.
    bool Start(const DeviceRecord& target, Outcome outcome);
    // Cancels a push under way, drops the waiting ones and joins.
    void Stop();
    bool IsForwarding() const;

    // A capture of a cast: pushed to the target after those before it.
    void Forward(const CaptureRecord& record);
    // The emulated renderer's forward hook.
    Forwarded Handle(std::string_view serviceType, const RendererRequest& request);

private:
    void Push();
    // Waits until the casts given so far have been pushed; false when the
    // forwarder stopped meanwhile.
    bool WaitForPushes();
    Forwarded Command(const DeviceRecord& target, const RendererRequest& request);
    Forwarded Query(const DeviceRecord& target, const RendererRequest& request);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<DeviceRecord> target_;  // guarded by mutex_
    Outcome outcome_;                     // guarded by mutex_
    std::deque<CaptureRecord> waiting_;   // guarded by mutex_
    bool pushing_ = false;                // guarded by mutex_
    bool stopping_ = false;               // guarded by mutex_
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

// Whether `record` is the program's own emulated renderer, which a cast must
// never be forwarded to (it would come back to itself).
bool IsOwnEmulatedRenderer(const DeviceRecord& record);

}  // namespace vantrel
