/*
 * Tests RewritePlaylist, which sends every address in a playlist through a relay callback, and
 * LooksLikePlaylist, which decides from the type, the address or the first bytes whether content
 * is a playlist.
 */
#include "media/hls_playlist.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Wrapping in R(...) makes every rewritten address, already resolved to absolute form, visible in
// the expected text.
std::string Relayed(const std::string& absolute) {
    return "R(" + absolute + ")";
}

// Every address a playlist names goes through the relay, resolved against
// where the playlist came from; everything else stays as it was.
TEST(HlsPlaylistTest, EveryAddressIsRelayedAndResolved) {
    const struct {
        const char* name;
        const char* playlist;
        const char* expected;
    } cases[] = {
        {"segments, relative and absolute, with CRLF",
         "#EXTM3U\r\n#EXT-X-TARGETDURATION:2\r\n#EXTINF:2.0,\r\nseg0.ts\r\n#EXTINF:2.0,\r\n"
         "http://cdn.example/a/seg1.ts?t=1\r\n#EXT-X-ENDLIST\r\n",
         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nR(https://v.example/hls/seg0.ts)\n"
         "#EXTINF:2.0,\nR(http://cdn.example/a/seg1.ts?t=1)\n#EXT-X-ENDLIST\n"},
        {"variants of a master playlist, path-absolute",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n/low/index.m3u8\n",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n"
         "R(https://v.example/low/index.m3u8)\n"},
        {"keys, init sections and renditions by their URI attribute",
         "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"../k.bin\",IV=0x1\n"
         "#EXT-X-MAP:URI=\"init.mp4\"\n"
         "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"audio/a.m3u8\"\n#EXT-X-KEY:METHOD=NONE\n",
         "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"R(https://v.example/k.bin)\",IV=0x1\n"
         "#EXT-X-MAP:URI=\"R(https://v.example/hls/init.mp4)\"\n"
         "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"R(https://v.example/hls/audio/a.m3u8)\"\n"
         "#EXT-X-KEY:METHOD=NONE\n"},
        {"comments and blank lines kept, no final newline", "#EXTM3U\n# a comment\n\nseg.ts",
         "#EXTM3U\n# a comment\n\nR(https://v.example/hls/seg.ts)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RewritePlaylist(c.playlist, "https://v.example/hls/index.m3u8?sig=x", Relayed),
                  c.expected)
            << c.name;
    }
}

TEST(HlsPlaylistTest, APlaylistIsKnownByTypeNameOrFirstLine) {
    EXPECT_TRUE(LooksLikePlaylist("application/vnd.apple.mpegurl", "http://a/x", ""));
    EXPECT_TRUE(LooksLikePlaylist("audio/x-mpegURL", "http://a/x", ""));
    // The .M3U8 suffix counts in any case and with a query after it, and a byte-order mark before
    // #EXTM3U is skipped.
    EXPECT_TRUE(LooksLikePlaylist("text/plain", "http://a/live.M3U8?token=1", ""));
    EXPECT_TRUE(
        LooksLikePlaylist("application/octet-stream", "http://a/x", "\xEF\xBB\xBF#EXTM3U\n"));
    // A .m3u8 that appears only in the query is not part of the path, and neither the type nor the
    // body marks a playlist.
    EXPECT_FALSE(LooksLikePlaylist("video/mp2t", "http://a/seg.ts?u=x.m3u8", "G@"));
}

}  // namespace
}  // namespace vantrel
