// What the relay reads from the network and from ffprobe: HLS playlists
// (rewritten against an address from the input), ffprobe's JSON, the
// start a relayed address carries, a renderer's time seek, and subtitle
// files in any character set and format.
#include "fuzz_input.h"
#include "media/hls_playlist.h"
#include "media/media_probe.h"
#include "media/relayed_position.h"
#include "media/subtitle_cues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = vantrel::fuzz::Parts(vantrel::fuzz::Text(data, size), 3);
    vantrel::LooksLikePlaylist(parts[1], parts[2], parts[0]);
    const std::string base = "http://" + parts[1] + "/live/" + parts[2];
    vantrel::RewritePlaylist(parts[0], base, [](const std::string& absolute) {
        return "http://127.0.0.1:16790/r/0123456789abcdef/u1/" + absolute.substr(0, 8);
    });
    vantrel::ReadProbeJson(parts[0]);
    vantrel::RelayedStartSeconds(parts[1]);
    vantrel::ReadTimeSeekStart(parts[2]);
    vantrel::SubtitleAsSrt(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
