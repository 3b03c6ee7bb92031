/*
 * Run starts one task on a new thread with a cancel flag and posts its result back through the
 * view. busy_ is cleared on the UI thread just before `done` runs, so `done` may start the next
 * task. CancelAndJoin sets the flag and waits.
 */
#include "app/background_worker.h"

namespace vantrel {

bool BackgroundWorker::Run(Work work, Done done) {
    if (busy_) return false;
    // Assigning a new thread to a std::thread that is still joinable calls std::terminate, so the
    // finished one is joined first.
    if (thread_.joinable()) thread_.join();  // the previous task has finished
    busy_ = true;
    cancel_ = false;
    thread_ = std::thread([this, work = std::move(work), done = std::move(done)] {
        std::string result = work(cancel_);
        if (cancel_) {
            busy_ = false;
            return;  // shutting down: nobody waits for the answer
        }
        view_.PostToUi([this, done, result = std::move(result)] {
            // Clearing busy_ here, and not on the worker thread, keeps Run refusing new work until
            // the result has been delivered.
            busy_ = false;
            done(result);
        });
    });
    return true;
}

void BackgroundWorker::CancelAndJoin() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
    busy_ = false;
}

}  // namespace vantrel
