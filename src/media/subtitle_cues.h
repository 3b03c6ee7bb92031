#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One subtitle on screen: from `startMs` to `endMs`, its lines joined by "\n".
struct SubtitleCue {
    int64_t startMs = 0;
    int64_t endMs = 0;
    std::string text;
};

// The cues of a subtitle file's UTF-8 text: SubRip (.srt), WebVTT (.vtt;
// styles, notes and voice tags dropped) or Advanced SubStation (.ass/.ssa;
// its Dialogue lines, override codes dropped, in order of time). The format
// is known by the text ("WEBVTT", "[Script Info]"/"[Events]"), not by a name.
std::vector<SubtitleCue> ReadSubtitleCues(std::string_view text);

// The cues as a SubRip file, the format every TV reads: numbered from 1,
// "HH:MM:SS,mmm --> HH:MM:SS,mmm", CRLF line ends, and a UTF-8 byte order
// mark, which some TVs need to take the text as UTF-8.
std::string SrtText(const std::vector<SubtitleCue>& cues);

// A subtitle file of any of those formats and of the usual character sets
// (UTF-8 with or without a mark, UTF-16, GB18030/GBK, Big5) as UTF-8 SubRip;
// nothing when the bytes are no text or hold no cue.
std::optional<std::string> SubtitleAsSrt(std::string_view bytes);

}  // namespace vantrel
