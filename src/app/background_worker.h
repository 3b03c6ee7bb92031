#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/main_view.h"

namespace vantrel {

// Runs one network task at a time off the user-interface thread and hands
// its result back to that thread, so the window stays responsive while a
// device takes its time. Owns its thread: the destructor cancels the task
// (its HTTP requests end at once) and joins.
class BackgroundWorker {
public:
    using Work = std::function<std::string(const std::atomic<bool>& cancel)>;
    using Done = std::function<void(const std::string& result)>;

    explicit BackgroundWorker(MainView& view) : view_(view) {}
    ~BackgroundWorker() { CancelAndJoin(); }
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Starts `work` unless a task is still running (then false); `done`
    // later receives its result on the user-interface thread.
    bool Run(Work work, Done done);
    bool Busy() const { return busy_; }
    void CancelAndJoin();

private:
    MainView& view_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace vantrel
