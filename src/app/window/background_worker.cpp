/*
 * Run queues tasks under the mutex and starts the thread when none is running. Loop runs them one
 * at a time with the lock released and posts each `done` to the user-interface thread through the
 * view. `outstanding_` counts tasks that are queued, running or waiting for handover. It drops
 * when a task is discarded or its `done` runs.
 */
#include "app/window/background_worker.h"

#include <algorithm>

namespace vantrel {

void BackgroundWorker::Run(Work work, Done done, Kind kind) {
    std::lock_guard lock(mutex_);
    if (kind == Kind::Replaces) {
        const auto replaced = std::remove_if(tasks_.begin(), tasks_.end(), [](const Task& task) {
            return task.kind == Kind::Replaces;
        });
        // remove_if moved the dropped tasks to the tail, so that tail's length is how many
        // callbacks are no longer owed; e.g. two queued Replaces tasks lower the count by 2 before
        // the new task adds 1.
        outstanding_ -= static_cast<int>(tasks_.end() - replaced);
        tasks_.erase(replaced, tasks_.end());
        // The running task cannot be removed, so it is cancelled and marked, and Loop then
        // discards its result instead of posting it.
        if (runningReplaces_) {
            runningReplaced_ = true;
            cancel_ = true;
        }
    }
    tasks_.push_back({std::move(work), std::move(done), kind});
    ++outstanding_;
    if (!thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread([this] { Loop(); });
    }
    wake_.notify_one();
}

void BackgroundWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_) return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        // These are reset for each task, so a cancel or replacement aimed at the previous task
        // does not reach this one.
        runningReplaces_ = task.kind == Kind::Replaces;
        runningReplaced_ = false;
        cancel_ = false;
        // Unlocked while the work runs, so Run and the cancel calls can set the flags meanwhile.
        lock.unlock();
        std::string result = task.work(cancel_);
        lock.lock();
        runningReplaces_ = false;
        if (stopping_ || runningReplaced_) {
            // Shutting down, or a newer task took its place: nobody waits
            // for the answer.
            --outstanding_;
            continue;
        }
        // The count drops only when `done` runs on the user-interface thread, so Busy stays true
        // until the result is handed over.
        view_.PostToUi([this, done = std::move(task.done), result = std::move(result)] {
            --outstanding_;
            done(result);
        });
    }
}

void BackgroundWorker::CancelReplaceable() {
    std::lock_guard lock(mutex_);
    const auto dropped = std::remove_if(
        tasks_.begin(), tasks_.end(), [](const Task& task) { return task.kind == Kind::Replaces; });
    outstanding_ -= static_cast<int>(tasks_.end() - dropped);
    tasks_.erase(dropped, tasks_.end());
    if (runningReplaces_) cancel_ = true;
}

void BackgroundWorker::CancelAndJoin() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    outstanding_ = 0;
}

}  // namespace vantrel
