#include "media/relayed_position.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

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

TEST(RelayedPositionTest, PositionsOfARestartedStreamAreTheMedias) {
    PlaybackState state;
    state.uri = "http://10.0.0.2:16790/r/0123456789abcdef/s65000/media.ts";
    state.position = "0:00:10";
    state.duration = "0:00:00";  // a TV that does not know the stream's length
    ToMediaPosition(state);
    EXPECT_EQ(state.position, "0:01:15");
    EXPECT_EQ(state.duration, "0:00:00");
    PlaybackState other;
    other.uri = "http://cdn.example/film.mp4";
    other.position = "0:00:10";
    const PlaybackState before = other;
    ToMediaPosition(other);
    EXPECT_EQ(other, before);
}

}  // namespace
}  // namespace vantrel
