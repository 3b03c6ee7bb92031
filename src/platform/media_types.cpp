/*
 * Maps a file path's extension, compared without regard to case, to a Content-Type from a fixed
 * table, falling back to application/octet-stream.
 */
#include "platform/media_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vantrel {
namespace {

// The declared count must grow with each added entry, or the initializer no longer compiles;
// lookup scans the entries in order, so only the first entry for an extension counts.
constexpr std::array<std::pair<std::string_view, std::string_view>, 36> kTypesByExtension{{
    {"m3u8", "application/vnd.apple.mpegurl"},
    {"m3u", "audio/x-mpegurl"},
    {"mpd", "application/dash+xml"},
    {"ts", "video/mp2t"},
    {"m2ts", "video/mp2t"},
    {"mts", "video/mp2t"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},
    {"avi", "video/x-msvideo"},
    {"mov", "video/quicktime"},
    {"wmv", "video/x-ms-wmv"},
    {"flv", "video/x-flv"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"3gp", "video/3gpp"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"aac", "audio/aac"},
    {"flac", "audio/flac"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"wma", "audio/x-ms-wma"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"webp", "image/webp"},
    {"srt", "application/x-subrip"},
    {"vtt", "text/vtt"},
    {"xml", "text/xml; charset=\"utf-8\""},
    {"txt", "text/plain; charset=utf-8"},
}};

}  // namespace

std::string_view ContentTypeForPath(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/media/v1.2/clip" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    std::string extension(path.substr(dot + 1));
    // Lowering the extension lets "Movie.MKV" find "mkv" and get video/x-matroska; "a.tar.gz"
    // looks up only "gz", which is not listed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kTypesByExtension) {
        if (extension == known) return type;
    }
    return "application/octet-stream";
}

}  // namespace vantrel
