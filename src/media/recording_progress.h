#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// How far a recording got, as ffmpeg's -progress blocks say.
struct RecordingProgress {
    double seconds = 0;     // of media received
    long long bytes = 0;    // written
    double speed = 0;       // times real time; 0 while unknown
    bool finished = false;  // ffmpeg's last block ("progress=end")
};

// Reads ffmpeg's -progress output as it arrives, in pieces of any size:
// key=value lines, each block ending with "progress=continue" or
// "progress=end". Values it cannot read ("N/A", garbage) keep the last
// known ones; a line longer than a kilobyte is dropped.
class ProgressReader {
public:
    // The state after the last block `piece` completed, or nothing when it
    // completed none.
    std::optional<RecordingProgress> Feed(std::string_view piece);

private:
    void Line(std::string_view line);

    std::string pending_;
    RecordingProgress current_;
    bool blockEnded_ = false;
};

// "12.3 MB" style sizes and "1:02:03" durations (to the nearest second) for
// progress lines.
std::string SizeText(long long bytes);
std::string DurationText(double seconds);

}  // namespace vantrel
