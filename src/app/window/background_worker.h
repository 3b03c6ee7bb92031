#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "session/session_front.h"

namespace vantrel {

// Runs network tasks off the user-interface thread, one after another in the
// order they were given, and hands each result back to that thread, so the
// window stays responsive while a device takes its time. No task is dropped
// for being late: it waits its turn, unless a newer task replaces it. Owns
// its thread: CancelAndJoin and the destructor cancel the running task (its
// HTTP requests end at once), drop the waiting ones and join.
class BackgroundWorker {
public:
    using Work = std::function<std::string(const std::atomic<bool>& cancel)>;
    using Done = std::function<void(const std::string& result)>;

    enum class Kind {
        Waits,     // runs after every task given before it
        Replaces,  // cancels a running Replaces task and drops waiting ones:
                   // their `done` is never called
    };

    explicit BackgroundWorker(SessionFront& view) : view_(view) {}
    ~BackgroundWorker() { CancelAndJoin(); }
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Queues `work`; `done` later receives its result on the user-interface thread.
    void Run(Work work, Done done, Kind kind = Kind::Waits);
    // Whether a task runs or waits, or its result has not been handed over yet.
    bool Busy() const { return outstanding_ > 0; }
    // Cancels the running Replaces task (its HTTP requests end at once; its
    // `done` still gets the result) and drops the waiting ones.
    void CancelReplaceable();
    void CancelAndJoin();

private:
    struct Task {
        Work work;
        Done done;
        Kind kind;
    };

    void Loop();

    SessionFront& view_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;        // guarded by mutex_
    bool stopping_ = false;         // guarded by mutex_
    bool runningReplaces_ = false;  // guarded by mutex_
    bool runningReplaced_ = false;  // guarded by mutex_
    std::atomic<bool> cancel_{false};
    std::atomic<int> outstanding_{0};
    std::thread thread_;
};

}  // namespace vantrel
