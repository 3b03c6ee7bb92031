/*
 * Loads subtitles for a video from three sources: files beside it, an http(s) address, or a stream
 * inside it extracted by ffmpeg. Each source gives a SubtitleText that holds a name and either
 * UTF-8 SubRip or a problem. Every loader passes its bytes through Converted, and failures come
 * back as Problem values instead of errors. SubtitleFilesBeside ranks the files it finds so that
 * ones tagged Chinese come first.
 */
#include "media/subtitle_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "media/ffmpeg_input.h"
#include "media/subtitle_cues.h"
#include "platform/child_program.h"
#include "platform/http_client.h"
#include "platform/limits.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtensions[] = {".srt", ".ass", ".ssa", ".vtt"};
// The language part a subtitle's name may carry: "zh", "zh-CN", "chs", "简体".
constexpr size_t kMaxLanguagePart = 32;
constexpr auto kExtractTimeout = std::chrono::seconds(60);
constexpr auto kFetchTimeout = std::chrono::seconds(15);

// How Chinese subtitle files are named after the video.
bool IsChinesePart(const std::string& part) {
    const std::string lower = AsciiLower(part);
    for (std::string_view tag :
         {"zh", "chs", "cht", "chi", "zho", "cn", "sc", "tc", "gb", "big5"}) {
        // A tag counts when it is the whole part or is followed by '-', '_' or '.', as in "zh-CN"
        // or "chs.forced"; "zhx" does not count.
        if (lower == tag || lower.starts_with(std::string(tag) + "-") ||
            lower.starts_with(std::string(tag) + "_") || lower.starts_with(std::string(tag) + "."))
            return true;
    }
    // Chinese characters count anywhere in the part.
    for (std::string_view word : {"简", "繁", "中", "國", "国"}) {
        if (part.find(word) != std::string::npos) return true;
    }
    return false;
}

// The SubRip of `bytes`, or why there is none.
SubtitleText Converted(const std::string& bytes, std::string name) {
    SubtitleText text;
    text.name = std::move(name);
    text.srt = SubtitleAsSrt(bytes);
    // SubtitleAsSrt gives nothing both for bytes that are not text and for text with no cues, so
    // both get this one problem.
    if (!text.srt) text.problem = "no subtitle cues could be read";
    return text;
}

SubtitleText Problem(std::string name, std::string problem) {
    SubtitleText text;
    text.name = std::move(name);
    text.problem = std::move(problem);
    return text;
}

}  // namespace

std::vector<std::string> SubtitleFilesBeside(const std::string& videoPath) {
    const fs::path video(videoPath);
    // A file is taken when its name is the stem, a dot, an optional part, and a subtitle
    // extension. For "Film.mkv", that means "Film.srt" or "Film.zh-CN.ass".
    const std::string stem = video.stem().string();
    std::error_code error;
    struct Found {
        int rank;  // 0 Chinese, 1 no language, 2 another language
        std::string path;
    };
    std::vector<Found> found;
    // An error stops the listing and keeps what was found so far. A video path with no directory
    // is looked up in ".".
    for (fs::directory_iterator
             entry(video.parent_path().empty() ? fs::path(".") : video.parent_path(), error),
         end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The stem must be followed by a dot, so "Film2.srt" is not taken for "Film".
        if (!name.starts_with(stem + ".") || !entry->is_regular_file(error)) continue;
        // The extension is compared in lowercase, so ".SRT" matches.
        const std::string extension = AsciiLower(entry->path().extension().string());
        if (std::find(std::begin(kExtensions), std::end(kExtensions), extension) ==
            std::end(kExtensions))
            continue;
        const size_t partStart = stem.size() + 1;
        // For "Film.zh.srt" with stem "Film", partStart is 5 and partEnd is 7, giving "zh". For
        // "Film.srt", partEnd is 4, giving an empty part.
        const size_t partEnd = name.size() - extension.size();
        const std::string part =
            partEnd > partStart ? name.substr(partStart, partEnd - partStart) : std::string();
        // A part longer than kMaxLanguagePart is not taken as a language tag, and the file is
        // skipped.
        if (part.size() > kMaxLanguagePart) continue;
        found.push_back({part.empty() ? 1 : IsChinesePart(part) ? 0 : 2, entry->path().string()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Ties within a rank are broken by path, so the order does not depend on the directory's
        // listing order.
        return a.rank != b.rank ? a.rank < b.rank : a.path < b.path;
    });
    std::vector<std::string> paths;
    for (Found& file : found) paths.push_back(std::move(file.path));
    return paths;
}

bool IsTextSubtitle(const MediaStream& stream) {
    if (stream.kind != MediaStream::Kind::Subtitle) return false;
    // Only these codec names count as text subtitles; any other subtitle stream does not.
    for (std::string_view codec : {"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text"})
        if (stream.codec == codec) return true;
    return false;
}

std::vector<MediaStream> SubtitleStreams(const ProbedMedia& media) {
    std::vector<MediaStream> streams;
    for (const MediaStream& stream : media.streams)
        if (stream.kind == MediaStream::Kind::Subtitle) streams.push_back(stream);
    return streams;
}

SubtitleText ReadSubtitleFile(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    std::ifstream file(path, std::ios::binary);
    if (!file) return Problem(name, "cannot be opened");
    // Reading one byte past the limit tells a file of exactly the limit from a larger one without
    // reading the whole file.
    std::string bytes(limits::kMaxSubtitleBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > limits::kMaxSubtitleBytes) return Problem(name, "too large for a subtitle");
    return Converted(bytes, name);
}

SubtitleText FetchSubtitle(const std::string& address, const std::vector<std::string>& headers,
                           const std::atomic<bool>* cancel) {
    const std::string lower = AsciiLower(address.substr(0, 8));
    if (!lower.starts_with("http://") && !lower.starts_with("https://"))
        return Problem(address, "not an http(s) address");
    // Lines separated, not ended: the client adds its own after them.
    std::string extra;
    for (const std::string& header : headers) extra += (extra.empty() ? "" : "\r\n") + header;
    HttpOutcome outcome;
    HttpRequestParams params;
    params.extraHeaders = &extra;
    params.outcome = &outcome;
    params.cancel = cancel;
    params.timeout = kFetchTimeout;
    const std::string bytes = HttpRequest(address, params);
    if (outcome.failure != HttpOutcome::Failure::None)
        return Problem(address, outcome.failure == HttpOutcome::Failure::TooLarge
                                    ? "too large for a subtitle"
                                    : "could not be fetched");
    // Any status other than 200 is reported with its number.
    if (outcome.status != 200) return Problem(address, "HTTP " + std::to_string(outcome.status));
    return Converted(bytes, address);
}

SubtitleText ExtractSubtitleStream(const std::string& videoPath, int index,
                                   const std::atomic<bool>* cancel) {
    // Here `index` counts subtitle streams only, from 0, as "0:s:N" selects them; the name counts
    // them from 1.
    const std::string name = "#" + std::to_string(index + 1);
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error"};
    const std::vector<std::string> options = InputOptions(videoPath);
    argv.insert(argv.end(), options.begin(), options.end());
    // ffmpeg writes the chosen stream as SubRip to its standard output, which is then decoded like
    // a file's bytes.
    argv.insert(argv.end(), {"-i", InputName(videoPath), "-map", "0:s:" + std::to_string(index),
                             "-f", "srt", "pipe:1"});
    ProgramLimits limits;
    limits.timeout = kExtractTimeout;
    // The output is capped at the same limit as a subtitle file.
    limits.maxOutputBytes = limits::kMaxSubtitleBytes;
    limits.cancel = cancel;
    const ProgramResult result = RunProgram(argv, limits);
    if (result.end == ProgramResult::End::NotStarted)
        return Problem(name, "ffmpeg cannot be run (is the ffmpeg package installed?)");
    if (result.end != ProgramResult::End::Exited || result.exitStatus != 0) {
        // When ffmpeg printed an error line, its last one is given as the problem.
        const std::string last = LastLine(result.errors);
        return Problem(name, last.empty() ? "ffmpeg could not write the subtitle" : last);
    }
    return Converted(result.output, name);
}

}  // namespace vantrel
