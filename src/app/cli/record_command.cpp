/*
 * Runs the command-line record command, which records a media address to a file while reporting
 * progress. CaptureNumbered turns a "#N" argument into a stored capture's address, title and
 * subtitle. RecordCommand builds a RecordRequest and runs RecordMedia on its own thread; that
 * thread's progress callback writes to standard error under a mutex. Meanwhile the calling thread
 * waits in the console view. When the wait reports a signal, it sets the shared stop flag. It then
 * joins the thread before it reads the outcome, prints a summary and turns the way the recording
 * ended into the exit code.
 */
#include "app/cli/record_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/cli/cli_session.h"
#include "app/cli/cli_words.h"
#include "app/cli/console_view.h"
#include "captures/capture_history.h"
#include "captures/display_text.h"
#include "session/media_recording.h"
#include "session/messages.h"
#include "session/recording_text.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// Capture N of the history ("#12"): its address and title.
std::optional<CaptureRecord> CaptureNumbered(const std::string& text) {
    int64_t number = 0;
    // Parsing starts after the leading "#" and must use up the rest of the text: "#12" gives 12,
    // while "#12a" and a bare "#" give nothing.
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    CaptureHistory history;
    // An unreadable history is treated like an unknown number, so the caller prints the same
    // no-such-capture message.
    if (!history.Open(DefaultCaptureHistoryPath())) return std::nullopt;
    // Only the records that Load returns under the stored-captures limit are searched, and a
    // matching record with an empty address does not count.
    for (const CaptureRecord& record : history.Load(limits::kMaxStoredCaptures))
        if (record.number == number && !record.url.empty()) return record;
    return std::nullopt;
}

}  // namespace

int RecordCommand(const CommandLine& command) {
    const Language language = LocaleLanguage();
    RecordRequest request;
    request.headers = command.headers;
    request.variant = command.variant;
    request.outputPath = command.outputPath;
    request.folder = DefaultRecordingFolder();
    // A "#" address takes its address, title and subtitle from the capture history; any other text
    // is recorded as given, with no title.
    if (command.address.starts_with("#")) {
        const std::optional<CaptureRecord> capture = CaptureNumbered(command.address);
        if (!capture) {
            PrintLine(stderr, Filled(cli_words::kNoSuchCapture.In(language), {command.address}));
            return kExitFailed;
        }
        request.address = capture->url;
        request.title = capture->title;
        request.subtitle = capture->subtitle;
    } else {
        request.address = command.address;
    }

    ConsoleView view(false, language);
    // Decides the progress style: a line rewritten in place on a terminal, or a new line at most
    // every five seconds when standard error goes to a log.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // The mutex serialises progress writes and guards printedAt, which only the progress callback
    // reads or writes.
    std::mutex printing;
    Clock::time_point printedAt;
    std::atomic<bool> stop{false};
    // Set by the recording thread once RecordMedia has returned; the wait predicate polls it.
    std::atomic<bool> finished{false};
    RecordOutcome outcome;
    MediaRelay relay;
    std::thread recording([&] {
        outcome =
            RecordMedia(relay, request, &stop, [&](const RecordingProgress& step, double duration) {
                const std::string line = RecordingProgressText(step, duration, language);
                std::lock_guard lock(printing);
                // In a terminal one line kept current; in a log a line
                // every few seconds.
                if (terminal) {
                    // The carriage return goes back to the start of the line, and the escape
                    // sequence erases what is left of it, so a shorter line leaves no old
                    // characters behind.
                    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
                } else if (Clock::now() - printedAt > std::chrono::seconds(5)) {
                    std::fprintf(stderr, "%s\n", line.c_str());
                    printedAt = Clock::now();
                }
                std::fflush(stderr);
            });
        finished = true;
    });
    // The one-year timeout makes the wait last until the recording finishes or the view reports a
    // signal. Only a signal sets stop, and stop asks RecordMedia to end early.
    const bool signalled = view.Wait(std::chrono::hours(24 * 365), [&] { return finished.load(); });
    if (signalled) stop = true;
    // Outcome is written by the recording thread, so it is read only after the join.
    recording.join();
    relay.Stop();
    // Ends the line that was kept current, so the summary starts on a fresh line.
    if (terminal) std::fputs("\n", stderr);

    const RecordingResult& result = outcome.result;
    const std::string amount =
        Filled(cli_words::kRecorded.In(language),
               {DurationText(result.last.seconds), SizeText(result.last.bytes)});
    std::string said;
    switch (result.end) {
        case RecordingResult::End::Complete:
            said = std::string(cli_words::kRecordingDone.In(language)) + amount;
            break;
        case RecordingResult::End::Stopped:
            said = std::string(cli_words::kRecordingStopped.In(language)) + amount;
            break;
        case RecordingResult::End::DiskFull:
            said = std::string(cli_words::kRecordingDiskFull.In(language)) + amount;
            break;
        case RecordingResult::End::Failed:
            // A failure shows its problem text, and it adds the received amount only when a file
            // was created.
            said = std::string(cli_words::kRecordingFailed.In(language)) + result.problem;
            if (!result.path.empty()) said += "; " + amount;
            break;
    }
    if (!outcome.gaps.empty()) said += RecordingGapsText(outcome.gaps.size(), language);
    PrintLine(stderr, DisplayableTitle(said));
    if (!outcome.subtitlePath.empty()) {
        PrintLine(stderr, Filled(cli_words::kSubtitleKept.In(language), {outcome.subtitlePath}));
    } else if (!outcome.subtitleProblem.empty()) {
        PrintLine(stderr, DisplayableTitle(Filled(cli_words::kSubtitleNotKept.In(language),
                                                  {outcome.subtitleProblem})));
    }
    // Only the file's path goes to standard output, so a script can capture it apart from the
    // messages.
    if (!result.path.empty()) PrintLine(stdout, result.path);
    // A recording that ended on a full disk still prints its amount, but it exits as failed, like
    // an outright failure.
    switch (result.end) {
        case RecordingResult::End::Complete:
            return kExitDone;
        case RecordingResult::End::Stopped:
            return kExitStopped;
        default:
            return kExitFailed;
    }
}

}  // namespace vantrel
