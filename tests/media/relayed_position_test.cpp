/*
 * Checks how the start time of a relayed stream is read from its address and from a renderer's
 * time-seek header, and how a playback state of such a stream is turned back into positions in the
 * whole media.
 */
#include "media/relayed_position.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The number after /r/<token>/s is read as milliseconds, so s62500 gives 62.5 and s5 gives 0.005.
// A segment with another letter, a path without /r/, a value too large or text that is no address
// gives nothing.
TEST(RelayedPositionTest, TheStartIsReadFromARelayedStreamsAddressOnly) {
    const struct {
        const char* uri;
        std::optional<double> start;
    } cases[] = {
        {"http://10.0.0.2:16790/r/0123456789abcdef/s62500/media.ts", 62.5},
        {"http://10.0.0.2:16790/r/0123456789abcdef/s0/media.mp4", 0.0},
        {"http://10.0.0.2:16790/r/0123456789abcdef/src/film.mkv", std::nullopt},
        {"http://10.0.0.2:16790/r/0123456789abcdef/u12/seg.ts", std::nullopt},
        {"http://cdn.example/r/x/s5/", 0.005},  // any server's such path reads alike
        {"http://cdn.example/video/s5/x.ts", std::nullopt},
        {"http://10.0.0.2:16790/r/tok/s99999999999999/media.ts", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RelayedStartSeconds(c.uri), c.start) << c.uri;
}

// What a renderer sends is hostile input: only plain times are taken.
TEST(RelayedPositionTest, ATimeSeekStartIsAPlainTimeOrNothing) {
    // Seconds or h:mm:ss with a fraction are taken, and the part after the dash is ignored:
    // 0:01:02.5 is 60 + 2.5 = 62.5 s, and spaces around the header are trimmed.
    const struct {
        const char* header;
        std::optional<double> start;
    } cases[] = {
        {"npt=62.5-", 62.5},
        {" npt=0:01:02.5-0:10:00 ", 62.5},
        {"npt=1:00:00-", 3600.0},
        {"npt=0-", 0.0},
        {"npt=-", std::nullopt},
        {"npt=-5", std::nullopt},
        {"npt=nan-", std::nullopt},
        {"npt=inf-", std::nullopt},
        {"npt=1e9-", std::nullopt},
        {"npt=0x10-", std::nullopt},
        {"npt=1.2.3-", std::nullopt},
        {"npt=1:2:3:4-", std::nullopt},
        {"npt=99999999999-", std::nullopt},
        {"bytes=0-", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadTimeSeekStart(c.header), c.start) << c.header;
}

TEST(RelayedPositionTest, PositionsOfARestartedStreamAreTheMedias) {
    PlaybackState state;
    state.uri = "http://10.0.0.2:16790/r/0123456789abcdef/s65000/media.ts";
    state.position = "0:00:10";
    state.duration = "0:00:00";  // a TV that does not know the stream's length
    // The address's s65000 is 65 s, added to the renderer's 10 s to give 0:01:15; an unknown
    // duration of 0:00:00 is left as it is.
    ToMediaPosition(state);
    EXPECT_EQ(state.position, "0:01:15");
    EXPECT_EQ(state.duration, "0:00:00");
    PlaybackState other;
    other.uri = "http://cdn.example/film.mp4";
    other.position = "0:00:10";
    // A stream that is not relayed keeps every field, compared whole against a copy.
    const PlaybackState before = other;
    ToMediaPosition(other);
    EXPECT_EQ(other, before);
}

}  // namespace
}  // namespace vantrel
