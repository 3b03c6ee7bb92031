/*
 * Builds the text of recordings for the user. Each part comes from a Words pair chosen by
 * language, and numbers are formatted through snprintf. The progress line adds speed, share and
 * time left only when they are known.
 */
#include "session/recording_text.h"

#include <algorithm>
#include <cstdio>

namespace vantrel {
namespace {

constexpr Words kRecording{"录制中：", "Recording: "};
constexpr Words kSeparator{"，", ", "};
// Chinese puts its word before the time and English after it, so each language leaves one of these
// two pairs empty.
constexpr Words kLeft{"剩余 ", ""};
constexpr Words kLeftAfter{"", " left"};
constexpr Words kRecorded{"已录制：", "Recorded: "};
constexpr Words kStopped{"已停止录制：", "Recording stopped: "};
constexpr Words kDiskFull{"磁盘已满，已保存：", "The disk is full; kept: "};
constexpr Words kFailed{"录制失败：", "Recording failed: "};
constexpr Words kInterrupted{"录制中断：", "Recording interrupted: "};

// A 32-byte buffer; snprintf cuts off anything longer.
std::string Number(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string RecordingProgressText(const RecordingProgress& progress, double durationSeconds,
                                  Language language) {
    const std::string separator(kSeparator.In(language));
    std::string text = std::string(kRecording.In(language)) + DurationText(progress.seconds) +
                       separator + SizeText(progress.bytes);
    // A speed of 0 or less is unknown and left out; 45.63 shows as "45.6×".
    if (progress.speed > 0) text += separator + Number("%.1f×", progress.speed);
    if (durationSeconds > 0) {
        // Capped at 100%, so 90 s recorded of a 60 s media shows "100%".
        text +=
            separator + Number("%.0f%%", std::min(1.0, progress.seconds / durationSeconds) * 100);
        // Wall time left at the present speed.
        if (progress.speed > 0) {
            // Media time left divided by speed: 120 s long, 80 s recorded, at 2× gives 20 s. The
            // max keeps a recording past the stated length at 0.
            const double left = std::max(0.0, durationSeconds - progress.seconds) / progress.speed;
            text += separator + std::string(kLeft.In(language)) + DurationText(left) +
                    std::string(kLeftAfter.In(language));
        }
    }
    return text;
}

std::string RecordingStateText(const CaptureRecording& recording, Language language) {
    const std::string length = DurationText(recording.seconds);
    const std::string& state = recording.state;
    if (state == "recording") return std::string(kRecording.In(language)) + length;
    if (state == "complete") return std::string(kRecorded.In(language)) + length;
    if (state == "stopped") return std::string(kStopped.In(language)) + length;
    if (state == "diskfull") return std::string(kDiskFull.In(language)) + length;
    if (state == "interrupted") return std::string(kInterrupted.In(language)) + length;
    // A failure shows its problem in place of a length.
    if (state == "failed") return std::string(kFailed.In(language)) + recording.problem;
    // Any other state, including none, gives empty text.
    return {};
}

// The count is shown as given, with no singular form for 1.
std::string RecordingGapsText(size_t gaps, Language language) {
    return language == Language::English
               ? " (" + std::to_string(gaps) + " segments could not be fetched and were skipped)"
               : "（" + std::to_string(gaps) + " 个分段取不到，已跳过）";
}

}  // namespace vantrel
