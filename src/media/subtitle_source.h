#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "media/media_probe.h"

namespace vantrel {

// A subtitle read for a push: UTF-8 SubRip, or why there is none.
struct SubtitleText {
    std::optional<std::string> srt;
    std::string name;  // what it came from, as the user knows it: "film.zh.srt", "#2 简体中文"
    std::string problem;  // when there is no text
};

// The subtitle files beside a video, as players find them: its name with
// ".srt", ".ass", ".ssa" or ".vtt" instead of its extension, with or without
// a language part ("film.zh.srt", "film.chs.ass"); Chinese ones first, then
// those without a language, then the rest by name.
std::vector<std::string> SubtitleFilesBeside(const std::string& videoPath);

// A subtitle stream ffmpeg can write as text (SubRip, SubStation, WebVTT,
// MP4's mov_text); picture subtitles (PGS, DVD) can only be burnt in.
bool IsTextSubtitle(const MediaStream& stream);

// The subtitle streams of probed media, in order: a push names one by its
// place in this list ("-map 0:s:N").
std::vector<MediaStream> SubtitleStreams(const ProbedMedia& media);

// A subtitle file, at most limits::kMaxSubtitleBytes, converted.
SubtitleText ReadSubtitleFile(const std::string& path);

// A subtitle at an http(s) address (a cast's own), fetched with the user's
// `headers` ("Referer: …") and converted.
SubtitleText FetchSubtitle(const std::string& address, const std::vector<std::string>& headers,
                           const std::atomic<bool>* cancel = nullptr);

// Subtitle stream `index` (of SubtitleStreams) of a local video, written out
// by ffmpeg as a child process and converted.
SubtitleText ExtractSubtitleStream(const std::string& videoPath, int index,
                                   const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
