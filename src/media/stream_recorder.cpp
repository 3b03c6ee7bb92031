#include "media/stream_recorder.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/child_program.h"
#include "platform/child_stream.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// After SIGINT, how long ffmpeg has to close its file before it is killed.
constexpr auto kFinishWait = 10s;
constexpr auto kFinishingTimeout = std::chrono::minutes(10);

// Removes what the recording wrote, never anything else: -o may name a
// device (/dev/null) or a pipe, which a recording must not delete.
void RemoveWritten(const std::string& path) {
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error))) fs::remove(path, error);
}

long long FileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<long long>(size);
}

// ffmpeg's last line that says something (its warnings come first).
std::string LastWords(const std::string& errors) {
    size_t end = errors.find_last_not_of("\r\n ");
    if (end == std::string::npos) return {};
    const size_t start = errors.find_last_of('\n', end);
    return errors.substr(start == std::string::npos ? 0 : start + 1,
                         end + 1 - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

RecordingResult RecordStream(const RecordingJob& job, const std::string& finishedPath,
                             const std::atomic<bool>* stop,
                             const std::function<void(const RecordingProgress&)>& progress) {
    RecordingResult result;
    ChildStream ffmpeg;
    if (!ffmpeg.Start(RecordingArguments(job))) {
        result.problem = "ffmpeg could not be started (is it installed?)";
        return result;
    }
    ProgressReader reader;
    bool interrupted = false;
    std::chrono::steady_clock::time_point interruptedAt;
    char buffer[4096];
    for (;;) {
        const long n = ffmpeg.Read(buffer, sizeof buffer, 200ms);
        if (n < 0) break;
        if (n > 0) {
            if (const auto block = reader.Feed({buffer, static_cast<size_t>(n)})) {
                result.last = *block;
                if (progress) progress(*block);
            }
        }
        if (!interrupted && stop && *stop) {
            ffmpeg.Interrupt();
            interrupted = true;
            interruptedAt = std::chrono::steady_clock::now();
        }
        if (interrupted && std::chrono::steady_clock::now() - interruptedAt > kFinishWait) {
            ffmpeg.Stop();
            break;
        }
    }
    const std::string ended = ffmpeg.EndDescription();
    const std::string errors = ffmpeg.Errors();
    if (interrupted) {
        result.end = RecordingResult::End::Stopped;
    } else if (errors.find("No space left on device") != std::string::npos) {
        result.end = RecordingResult::End::DiskFull;
        result.problem = "No space left on device";
    } else if (ended.empty()) {
        result.end = RecordingResult::End::Complete;
    } else {
        result.end = RecordingResult::End::Failed;
        result.problem = LastWords(errors);
        if (result.problem.empty()) result.problem = "ffmpeg " + ended;
    }

    result.last.bytes = FileSize(job.outputPath);
    if (result.last.bytes == 0) {
        RemoveWritten(job.outputPath);
        return result;
    }
    result.path = job.outputPath;
    if (job.mpegTs || job.outputPath == finishedPath) return result;
    // The index to the front; on a full disk there may be no room for the
    // copy, and the fragmented file plays as it is.
    ProgramLimits limits;
    limits.timeout = kFinishingTimeout;
    const ProgramResult finished =
        RunProgram(FinishingArguments(job.outputPath, finishedPath), limits);
    if (finished.end == ProgramResult::End::Exited && finished.exitStatus == 0 &&
        FileSize(finishedPath) > 0) {
        RemoveWritten(job.outputPath);
        result.path = finishedPath;
        result.last.bytes = FileSize(finishedPath);
    } else {
        RemoveWritten(finishedPath);
    }
    return result;
}

}  // namespace vantrel
