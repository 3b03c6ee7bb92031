/*
 * Detects HLS playlists and rewrites them line by line. Every address, whether on its own line or
 * in a tag's URI attribute, is resolved against the playlist's address and replaced by the
 * caller's relayed form. RewritePlaylist hands bare addresses to the callback, and RelayTagUri
 * does the same for the quoted URI of #EXT tags.
 */
#include "media/hls_playlist.h"

#include "platform/text_search.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

constexpr std::string_view kUriAttribute = "URI=\"";

// A tag's URI="…" attribute relayed; the line unchanged when it has none,
// empty when its address cannot be resolved.
std::string RelayTagUri(std::string_view line, const std::string& playlistUrl,
                        const std::function<std::string(const std::string&)>& relayed) {
    // Only the first URI=" is rewritten, and a missing closing quote leaves the line as it was.
    // For #EXT-X-KEY:METHOD=AES-128,URI="k.bin", everything before and after the quotes is kept
    // and k.bin is swapped for its relayed form.
    const size_t start = line.find(kUriAttribute);
    if (start == std::string_view::npos) return std::string(line);
    const size_t valueStart = start + kUriAttribute.size();
    const size_t valueEnd = line.find('"', valueStart);
    if (valueEnd == std::string_view::npos) return std::string(line);
    const std::string absolute =
        ResolveUrl(playlistUrl, std::string(line.substr(valueStart, valueEnd - valueStart)));
    if (absolute.empty()) return {};
    return std::string(line.substr(0, valueStart)) + relayed(absolute) +
           std::string(line.substr(valueEnd));
}

}  // namespace

bool LooksLikePlaylist(std::string_view contentType, std::string_view url,
                       std::string_view firstBytes) {
    const std::string type = AsciiLower(contentType);
    if (type.find("mpegurl") != std::string::npos) return true;
    // Query and fragment are cut before the extension test, so "/live/A.M3U8?t=1" matches.
    const std::string path = AsciiLower(url.substr(0, url.find_first_of("?#")));
    if (path.ends_with(".m3u8")) return true;
    // A UTF-8 byte-order mark before #EXTM3U is skipped.
    if (firstBytes.starts_with("\xEF\xBB\xBF")) firstBytes.remove_prefix(3);
    return firstBytes.starts_with("#EXTM3U");
}

std::string RewritePlaylist(
    std::string_view text, const std::string& playlistUrl,
    const std::function<std::string(const std::string& absolute)>& relayed) {
    std::string rewritten;
    rewritten.reserve(text.size() * 2);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still processed, and each output line ends with a
        // newline.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string_view trimmed = TrimSpaces(line);
        std::string out;
        if (trimmed.empty()) {
            out = std::string(line);
        } else if (trimmed.starts_with('#')) {
            out = trimmed.starts_with("#EXT") ? RelayTagUri(line, playlistUrl, relayed)
                                              : std::string(line);
            // An empty result means the URI could not be resolved, so the whole tag line is
            // dropped.
            if (out.empty()) continue;
        } else {
            const std::string absolute = ResolveUrl(playlistUrl, std::string(trimmed));
            if (absolute.empty()) continue;
            out = relayed(absolute);
        }
        rewritten += out;
        rewritten += '\n';
    }
    return rewritten;
}

}  // namespace vantrel
