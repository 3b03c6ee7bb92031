/*
 * Turns what the user gives for a queue into QueueEntry items. ReadQueueInput takes each trimmed
 * line and tries three readings in order: as a folder, whose video and audio files MediaFilesIn
 * lists in NaturalLess order; as an existing .m3u/.m3u8 file, whose entries ReadPlaylistFile
 * resolves; and, failing those, as one item read by ReadPushInput. Playlist files are read whole,
 * up to a megabyte. Both ReadPlaylistFile and ReadQueueInput stop adding at
 * limits::kMaxQueueItems.
 */
#include "session/queue_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/limits.h"
#include "platform/media_types.h"
#include "platform/percent_encoding.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A playlist of addresses is a few kilobytes; an album's, a season's.
constexpr size_t kMaxPlaylistFileBytes = 1024 * 1024;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsPlaylistPath(const std::string& path) {
    // Lower-cased first, so "LIST.M3U" counts too.
    const std::string extension = AsciiLower(fs::path(path).extension().string());
    return extension == ".m3u" || extension == ".m3u8";
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // One byte more than the limit is asked for. A file of exactly 1 MiB fits, and any larger one
    // leaves 1 MiB + 1 bytes read, which the check below refuses without reading the rest.
    std::string bytes(kMaxPlaylistFileBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMaxPlaylistFileBytes) return std::nullopt;
    return bytes;
}

// One entry of a playlist in `folder`: an address, a "file://" path, an
// absolute path, or a path relative to the playlist.
PushInput EntryInput(const std::string& entry, const fs::path& folder) {
    if (entry.starts_with("file://")) return LocalFileInput(PercentDecoded(entry.substr(7)));
    if (entry.find("://") != std::string::npos) return {PushInput::Kind::Address, entry, {}};
    const fs::path path(entry);
    // A relative entry joins the playlist's folder and is normalised: "../b.mp3" in a playlist in
    // /m/list gives "/m/b.mp3".
    return LocalFileInput((path.is_absolute() ? path : folder / path).lexically_normal().string());
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compared by value: leading zeros skipped, then length, then digits.
            size_t aStart = i;
            size_t bStart = j;
            while (aStart < a.size() && a[aStart] == '0') ++aStart;
            while (bStart < b.size() && b[bStart] == '0') ++bStart;
            size_t aEnd = aStart;
            size_t bEnd = bStart;
            while (aEnd < a.size() && IsDigit(a[aEnd])) ++aEnd;
            while (bEnd < b.size() && IsDigit(b[bEnd])) ++bEnd;
            // A shorter run of significant digits is the smaller number: "ep2" against "ep10"
            // compares runs "2" and "10", of lengths 1 and 2, so "ep2" comes first.
            if (aEnd - aStart != bEnd - bStart) return aEnd - aStart < bEnd - bStart;
            const int digits = a.compare(aStart, aEnd - aStart, b, bStart, bEnd - bStart);
            // Equal values such as "007" and "7" go on to the next characters; their bytes only
            // matter in the final tie-break.
            if (digits != 0) return digits < 0;
            i = aEnd;
            j = bEnd;
            continue;
        }
        // Cast through unsigned char because tolower needs a non-negative value, and UTF-8 bytes
        // are negative as char.
        const char x = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        const char y = static_cast<char>(std::tolower(static_cast<unsigned char>(b[j])));
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        ++i;
        ++j;
    }
    // One name ran out first, and it is the smaller: "ep" comes before "ep1".
    if ((i < a.size()) != (j < b.size())) return i >= a.size();
    // Names equal under the rules above, such as "Ep01" and "ep1", fall back to plain byte order
    // ('E' before 'e'), so distinct names never tie.
    return a < b;
}

std::vector<std::string> MediaFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // An error opening the folder or advancing ends the listing quietly; what was gathered is
    // still sorted and returned.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error)) continue;
        // The type comes from the path alone; the file is not opened.
        const std::string type(ContentTypeForPath(entry->path().string()));
        if (type.starts_with("video/") || type.starts_with("audio/"))
            files.push_back(entry->path().string());
    }
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        // Sorted by file name only, because every entry shares the folder.
        return NaturalLess(fs::path(a).filename().string(), fs::path(b).filename().string());
    });
    return files;
}

std::vector<QueueEntry> ReadPlaylistFile(const std::string& path, std::string* problem) {
    std::vector<QueueEntry> entries;
    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes) {
        if (problem) *problem = "cannot be read, or is too large for a playlist";
        return entries;
    }
    std::string_view text(*bytes);
    // A UTF-8 byte order mark is skipped.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // An HLS playlist is one stream, not a list of items.
    if (text.find("#EXT-X-") != std::string_view::npos) {
        if (problem) *problem = "an HLS stream, not a list of items";
        return entries;
    }
    const fs::path folder = fs::path(path).parent_path();
    std::string title;
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string line(TrimBlanks(text.substr(from, end - from)));
        from = end + 1;
        if (line.empty()) continue;
        // The title is what follows the first comma, so "#EXTINF:-1,Title" gives "Title"; a line
        // without a comma gives an empty title.
        if (line.starts_with("#EXTINF:")) {
            const size_t comma = line.find(',');
            title = comma == std::string::npos ? std::string()
                                               : std::string(TrimBlanks(line.substr(comma + 1)));
            continue;
        }
        if (line.starts_with('#')) continue;
        const PushInput input = EntryInput(line, folder);
        if (input.kind != PushInput::Kind::Refused)
            entries.push_back({input.kind, input.value, title});
        // A title belongs only to the next entry line and is cleared even when that entry is
        // refused.
        title.clear();
        if (entries.size() >= limits::kMaxQueueItems) break;
    }
    // `problem` is set only when nothing came.
    if (entries.empty() && problem) *problem = "holds no playable entry";
    return entries;
}

std::vector<QueueEntry> ReadQueueInput(const std::vector<std::string>& items,
                                       std::vector<PushInput>* refused) {
    std::vector<QueueEntry> entries;
    // Items past the limit are dropped without notice, unlike refused ones.
    const auto add = [&](QueueEntry entry) {
        if (entries.size() < limits::kMaxQueueItems) entries.push_back(std::move(entry));
    };
    for (const std::string& item : items) {
        if (TrimBlanks(item).empty()) continue;
        const std::string path(TrimBlanks(item));
        struct stat status {};
        const bool exists =
            path.find("://") == std::string::npos && ::stat(path.c_str(), &status) == 0;
        if (exists && S_ISDIR(status.st_mode)) {
            for (const std::string& file : MediaFilesIn(path))
                add({PushInput::Kind::File, file, {}});
            continue;
        }
        if (exists && IsPlaylistPath(path)) {
            // A playlist that lists nothing (an HLS stream, above all) plays
            // as one item, as a single push always took it.
            const std::vector<QueueEntry> listed = ReadPlaylistFile(path);
            for (const QueueEntry& entry : listed) add(entry);
            // An empty result falls through, and the file is pushed below as a single item.
            if (!listed.empty()) continue;
        }
        // The untrimmed line is passed here; ReadPushInput does its own reading of it.
        const PushInput input = ReadPushInput(item);
        if (input.kind == PushInput::Kind::Refused) {
            if (refused) refused->push_back(input);
            continue;
        }
        add({input.kind, input.value, {}});
    }
    return entries;
}

}  // namespace vantrel
