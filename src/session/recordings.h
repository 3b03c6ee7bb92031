#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "captures/capture_record.h"
#include "media/media_relay.h"
#include "session/media_recording.h"

namespace vantrel {

// The window's recordings of captures, several at once, each on a thread
// of its own. What each does is told to `changed` (on its thread): its
// progress about twice a second, then how it ended.
//
// Threads: Start, Stop and the destructor on any thread; the destructor
// stops every recording (each keeps what it received) and joins them.
class Recordings {
public:
    struct Report {
        int64_t capture = 0;
        CaptureRecording recording;  // as the history keeps it
        RecordingProgress progress;  // while it records
        double durationSeconds = 0;  // the media's, when known
        size_t gaps = 0;             // segments skipped
    };
    using Changed = std::function<void(const Report&)>;

    Recordings(MediaRelay& relay, Changed changed) : relay_(relay), changed_(std::move(changed)) {}
    ~Recordings();
    Recordings(const Recordings&) = delete;
    Recordings& operator=(const Recordings&) = delete;

    // Records capture `capture` as `request` says; false when it records already.
    bool Start(int64_t capture, RecordRequest request);
    // Stops the recording of `capture` (it keeps what came); nothing when none runs.
    void Stop(int64_t capture);
    bool IsRecording(int64_t capture) const;
    // Stops every recording and joins them (each keeps what it received).
    void StopAll();

private:
    struct Job {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        std::thread thread;
    };
    void JoinFinishedLocked();

    MediaRelay& relay_;
    Changed changed_;
    mutable std::mutex mutex_;
    std::map<int64_t, std::unique_ptr<Job>> jobs_;  // guarded by mutex_
};

}  // namespace vantrel
