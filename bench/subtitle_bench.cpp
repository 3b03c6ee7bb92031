// How long a film's subtitle file of 5,000 cues takes to become the UTF-8
// SubRip a TV is given, for each format and character set it may come in:
// the median and the slowest of 20 conversions each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "helpers/encoded_text.h"
#include "media/subtitle_cues.h"

namespace {

using vantrel::testing::Encoded;

// Cue i runs from 2i s to 2i+1.5 s, so the last cue starts at 9998 s, which is 02:46:38.
constexpr int kCues = 5000;
// After sorting, took[kRuns / 2] = took[10] is reported as the median: the upper of the two middle
// values.
constexpr int kRuns = 20;

// Splits whole seconds into hours, minutes and seconds, then appends the fraction: 3725 with
// ",000" gives "01:02:05,000".
std::string Clock(int seconds, const char* fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%s", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, fraction);
    return text;
}

// SubRip layout: the cue number counts from 1, lines end in CRLF, each cue has two text lines, and
// a blank line ends each cue.
std::string SrtFile() {
    std::string file;
    for (int i = 0; i < kCues; ++i) {
        file += std::to_string(i + 1) + "\r\n" + Clock(i * 2, ",000") + " --> " +
                Clock(i * 2 + 1, ",500") + "\r\n第" + std::to_string(i) +
                "句字幕，说了些什么。\r\n另一行文字。\r\n\r\n";
    }
    return file;
}

std::string AssFile() {
    std::string file =
        "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    for (int i = 0; i < kCues; ++i) {
        // substr(1) drops the first hour digit to give the ASS form H:MM:SS.cc: "01:02:05.00"
        // becomes "1:02:05.00". This holds while the hours stay below 10.
        file += "Dialogue: 0," + Clock(i * 2, ".00").substr(1) + "," +
                Clock(i * 2 + 1, ".50").substr(1) + ",Default,,0,0,0,,{\\an2}第" +
                std::to_string(i) + "句字幕，说了些什么。\\N另一行文字。\n";
    }
    return file;
}

}  // namespace

int main() {
    const std::string srt = SrtFile();
    std::string vtt = "WEBVTT\n\n";
    // The full-width comma in the text is not the ASCII byte ',', so only the commas in the times
    // change.
    for (char c : srt) vtt += c == ',' ? '.' : c;  // close enough: times with dots
    const struct {
        const char* label;
        std::string bytes;
    } files[] = {
        {"SRT, UTF-8", srt},
        {"SRT, GB18030", Encoded(srt, "GB18030")},
        {"SRT, UTF-16LE", "\xFF\xFE" + Encoded(srt, "UTF-16LE")},
        {"WebVTT, UTF-8", vtt},
        {"ASS, GB18030", Encoded(AssFile(), "GB18030")},
    };
    std::printf("%-16s %10s %10s %10s\n", "file", "bytes", "median ms", "max ms");
    for (const auto& file : files) {
        std::vector<double> took;
        for (int run = 0; run < kRuns; ++run) {
            const auto started = std::chrono::steady_clock::now();
            // Only the conversion is timed; if any run fails, the benchmark stops there and
            // returns 1.
            const std::optional<std::string> converted = vantrel::SubtitleAsSrt(file.bytes);
            took.push_back(std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - started)
                               .count());
            if (!converted) {
                std::printf("%s: not converted\n", file.label);
                return 1;
            }
        }
        std::sort(took.begin(), took.end());
        std::printf("%-16s %10zu %10.1f %10.1f\n", file.label, file.bytes.size(), took[kRuns / 2],
                    took.back());
    }
    return 0;
}
