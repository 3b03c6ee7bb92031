/*
 * Keeps one Job per capture id in jobs_. Each Job has its own thread running RecordMedia, a stop
 * flag the thread polls, and a done flag set as its last step. Start reports "recording", forwards
 * each progress call, then reports how the recording ended. Finished jobs are joined and removed
 * lazily, on the next Start. StopAll moves the map out under the lock and joins outside it, so
 * Start, Stop and IsRecording are never blocked by a join.
 */
#include "session/recordings.h"

#include <vector>

namespace vantrel {
namespace {

std::string StateOf(RecordingResult::End end) {
    switch (end) {
        case RecordingResult::End::Complete:
            return "complete";
        case RecordingResult::End::Stopped:
            return "stopped";
        case RecordingResult::End::DiskFull:
            return "diskfull";
        case RecordingResult::End::Failed:
            // Failed, and any value outside the switch, give "failed".
            break;
    }
    return "failed";
}

}  // namespace

Recordings::~Recordings() {
    StopAll();
}

void Recordings::StopAll() {
    std::map<int64_t, std::unique_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    // Every flag is set before any join, so all recordings wind down together.
    for (auto& [capture, job] : jobs) job->stop = true;
    for (auto& [capture, job] : jobs)
        if (job->thread.joinable()) job->thread.join();
}

// Caller holds mutex_. done is set just before a thread returns, so these joins finish promptly.
void Recordings::JoinFinishedLocked() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (it->second->done) {
            it->second->thread.join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Recordings::Start(int64_t capture, RecordRequest request) {
    std::lock_guard lock(mutex_);
    JoinFinishedLocked();
    // A capture whose earlier job has finished was removed above, so it may record again.
    if (jobs_.count(capture)) return false;
    auto job = std::make_unique<Job>();
    // The raw pointer stays valid because the Job is owned by jobs_, or by StopAll's map, until
    // its thread is joined.
    Job* running = job.get();
    running->thread = std::thread([this, capture, running, request = std::move(request)] {
        Report report;
        report.capture = capture;
        report.recording.state = "recording";
        // One report is reused, so later calls keep fields set by earlier ones.
        if (changed_) changed_(report);
        const RecordOutcome outcome =
            RecordMedia(relay_, request, &running->stop,
                        [&](const RecordingProgress& progress, double duration) {
                            report.progress = progress;
                            report.durationSeconds = duration;
                            report.recording.seconds = progress.seconds;
                            if (changed_) changed_(report);
                        });
        report.recording.state = StateOf(outcome.result.end);
        report.recording.path = outcome.result.path;
        report.recording.seconds = outcome.result.last.seconds;
        report.recording.problem = outcome.result.problem;
        report.progress = outcome.result.last;
        report.durationSeconds = outcome.durationSeconds;
        report.gaps = outcome.gaps.size();
        if (changed_) changed_(report);
        // Set only after the final report, so IsRecording stays true until then.
        running->done = true;
    });
    jobs_.emplace(capture, std::move(job));
    return true;
}

void Recordings::Stop(int64_t capture) {
    std::lock_guard lock(mutex_);
    if (const auto it = jobs_.find(capture); it != jobs_.end()) it->second->stop = true;
}

bool Recordings::IsRecording(int64_t capture) const {
    std::lock_guard lock(mutex_);
    const auto it = jobs_.find(capture);
    // A finished job not yet joined counts as not recording.
    return it != jobs_.end() && !it->second->done;
}

}  // namespace vantrel
