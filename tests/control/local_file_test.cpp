#include <gtest/gtest.h>

#include "control/local_file.h"

namespace vantrel {
namespace {

TEST(LocalFileTest, AddressPartsAndTimestamps) {
    // 2026-12-12 20:00:00 read as local time is 1765569600 seconds "since
    // 1970-01-01 00:00:00"; the epoch is eight hours later.
    EXPECT_EQ(TimestampTextFor(1765569600, 7), "1765540800");
    EXPECT_EQ(TimestampTextFor(8 * 3600 + 999999999, 7),
              "9999999990");  // nine digits: a millisecond digit follows
    EXPECT_EQ(TimestampTextFor(8 * 3600 + 5, 42), "5042000000");
    EXPECT_EQ(TimestampText().size(), 10u);
    EXPECT_EQ(PublishedAddress("192.168.1.5", 16789, "1765540800"),
              "http://192.168.1.5:16789/1?1765540800");
}

}  // namespace
}  // namespace vantrel
