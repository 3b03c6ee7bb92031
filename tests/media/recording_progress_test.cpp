#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/recording_progress.h"

namespace vantrel {
namespace {

// ffmpeg's -progress blocks, in pieces of any size: a state after each
// complete block, and values it cannot read leave the last known ones.
TEST(ProgressReaderTest, ReadsBlocksInAnyPieces) {
    const std::string blocks =
        "frame=12\nbitrate=N/A\ntotal_size=1048576\nout_time_us=2500000\nout_time=00:00:02.5\n"
        "speed=12.5x\nprogress=continue\n"
        "total_size=N/A\nout_time_us=N/A\nspeed=  3.25x\nprogress=continue\r\n"
        "total_size=-5\nout_time_us=4000000\nspeed=garbage\nprogress=end\n";
    const struct {
        double seconds;
        long long bytes;
        double speed;
        bool finished;
    } expected[] = {
        {2.5, 1048576, 12.5, false}, {2.5, 1048576, 3.25, false}, {4, 1048576, 3.25, true}};
    for (const size_t piece : {blocks.size(), size_t{1}, size_t{7}}) {
        SCOPED_TRACE(piece);
        ProgressReader reader;
        std::vector<RecordingProgress> states;
        for (size_t at = 0; at < blocks.size(); at += piece) {
            // One piece may complete a block; these blocks never come two at once.
            if (const auto state = reader.Feed(std::string_view(blocks).substr(at, piece)))
                states.push_back(*state);
        }
        if (piece == blocks.size()) {
            ASSERT_EQ(states.size(), 1u);  // three blocks at once: the last is what counts
            EXPECT_TRUE(states[0].finished);
            continue;
        }
        ASSERT_EQ(states.size(), std::size(expected));
        for (size_t i = 0; i < states.size(); ++i) {
            EXPECT_EQ(states[i].seconds, expected[i].seconds) << i;
            EXPECT_EQ(states[i].bytes, expected[i].bytes) << i;
            EXPECT_EQ(states[i].speed, expected[i].speed) << i;
            EXPECT_EQ(states[i].finished, expected[i].finished) << i;
        }
    }
}

TEST(ProgressReaderTest, AnEndlessLineIsDropped) {
    ProgressReader reader;
    EXPECT_FALSE(reader.Feed(std::string(1 << 20, 'x')));
    EXPECT_FALSE(reader.Feed("\n"));
    const auto state = reader.Feed("out_time_us=1000000\nprogress=continue\n");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->seconds, 1);
}

TEST(RecordingTextTest, SizesAndDurations) {
    EXPECT_EQ(SizeText(0), "0 KB");
    EXPECT_EQ(SizeText(1536), "2 KB");
    EXPECT_EQ(SizeText(5 * 1024 * 1024 + 1024 * 512), "5.5 MB");
    EXPECT_EQ(SizeText(3LL * 1024 * 1024 * 1024), "3.00 GB");
    EXPECT_EQ(DurationText(0), "0:00:00");
    EXPECT_EQ(DurationText(3723.4), "1:02:03");
    EXPECT_EQ(DurationText(3.96), "0:00:04");
    EXPECT_EQ(DurationText(-5), "0:00:00");
}

}  // namespace
}  // namespace vantrel
