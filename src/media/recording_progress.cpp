/*
 * Parses ffmpeg's -progress output into RecordingProgress snapshots and formats sizes and
 * durations for progress lines. Feed cuts the arriving bytes into lines and hands each to Line.
 * Line updates the running current_ values and marks a block end on a "progress" key, and Feed
 * then returns a copy. current_ lives across blocks, so a value that fails to parse leaves the
 * earlier one in place.
 */
#include "media/recording_progress.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantrel {
namespace {

constexpr size_t kMaxLineBytes = 1024;

template <typename Number>
std::optional<Number> Read(std::string_view text) {
    // Only text that parses in full is accepted: "12x", "N/A" or an empty value yield nothing, and
    // the caller then keeps the last value.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<RecordingProgress> ProgressReader::Feed(std::string_view piece) {
    std::optional<RecordingProgress> completed;
    for (const char c : piece) {
        if (c != '\n') {
            // Appending stops once the buffer passes the limit (at most 1025 bytes). A line of
            // exactly 1024 bytes is still parsed, while longer ones are dropped at their newline
            // instead of being parsed cut short.
            if (pending_.size() <= kMaxLineBytes) pending_ += c;
            continue;
        }
        if (pending_.size() <= kMaxLineBytes) Line(pending_);
        pending_.clear();
        // When one piece completes several blocks, only the last is returned. A trailing partial
        // line stays in pending_ until the next piece.
        if (blockEnded_) {
            blockEnded_ = false;
            completed = current_;
        }
    }
    return completed;
}

void ProgressReader::Line(std::string_view line) {
    // Strips a carriage return so CRLF line endings parse like LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (key == "out_time_us") {
        if (const auto micros = Read<long long>(value); micros && *micros >= 0)
            current_.seconds = static_cast<double>(*micros) / 1e6;
    } else if (key == "total_size") {
        if (const auto bytes = Read<long long>(value); bytes && *bytes >= 0)
            current_.bytes = *bytes;
    } else if (key == "speed") {
        // The speed arrives with an "x" suffix, as in "1.5x", which is stripped before parsing.
        if (value.ends_with('x')) value.remove_suffix(1);
        if (const auto speed = Read<double>(value); speed && std::isfinite(*speed) && *speed >= 0)
            current_.speed = *speed;
    } else if (key == "progress") {
        // Any progress value ends a block; only "end" also marks the recording finished.
        current_.finished = value == "end";
        blockEnded_ = true;
    }
}

std::string SizeText(long long bytes) {
    char text[32];
    // Units are binary, so 1048575 bytes is still in this branch and prints as "1024 KB".
    if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1024);
    } else if (bytes < 1024LL * 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    } else {
        std::snprintf(text, sizeof text, "%.2f GB",
                      static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    }
    return text;
}

std::string DurationText(double seconds) {
    // To the nearest second: 3.96 s of media received is "0:00:04".
    const long whole = seconds > 0 && std::isfinite(seconds) ? std::lround(seconds) : 0;
    char text[32];
    // Hours do not wrap at a day. For example, 3725 s gives 3725/3600 = 1, 3725/60 % 60 = 2, and
    // 3725 % 60 = 5, printed as "1:02:05".
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

}  // namespace vantrel
