#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// Whether an answer is an HLS playlist: by its type, its address's ".m3u8"
// or its first line "#EXTM3U" (servers send playlists as text/plain or
// application/octet-stream as often as with the right type).
bool LooksLikePlaylist(std::string_view contentType, std::string_view url,
                       std::string_view firstBytes);

// The playlist `text`, fetched from `playlistUrl`, with every address in it
// (variant and segment lines, and the URI="…" of keys, init sections,
// renditions and I-frame playlists) resolved against `playlistUrl` and
// replaced by what `relayed` makes of it. Lines that are neither stay as
// they were; an address that cannot be resolved is left out with its line.
std::string RewritePlaylist(std::string_view text, const std::string& playlistUrl,
                            const std::function<std::string(const std::string& absolute)>& relayed);

}  // namespace vantrel
