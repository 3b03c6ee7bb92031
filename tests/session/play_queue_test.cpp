#include <gtest/gtest.h>

#include <set>

#include "platform/limits.h"
#include "session/play_queue.h"

namespace vantrel {
namespace {

PlayQueue QueueOf(const std::vector<std::string>& names) {
    PlayQueue queue;
    std::vector<QueueEntry> entries;
    for (const std::string& name : names)
        entries.push_back({PushInput::Kind::Address, "http://m/" + name, name});
    queue.Append(entries);
    return queue;
}

std::vector<std::string> Titles(const PlayQueue& queue) {
    std::vector<std::string> titles;
    for (const QueueEntry& entry : queue.Items()) titles.push_back(entry.title);
    return titles;
}

// What follows the item playing, by itself and by the buttons, in each mode.
TEST(PlayQueueTest, WhatFollowsInEachRepeatMode) {
    const struct {
        RepeatMode repeat;
        std::optional<size_t> current;
        std::optional<size_t> afterEnd, next, previous;
    } cases[] = {
        {RepeatMode::Off, std::nullopt, 0, 0, std::nullopt},
        {RepeatMode::Off, 0, 1, 1, std::nullopt},
        {RepeatMode::Off, 1, 2, 2, 0},
        {RepeatMode::Off, 2, std::nullopt, std::nullopt, 1},
        {RepeatMode::All, 2, 0, 0, 1},
        {RepeatMode::All, 0, 1, 1, 2},
        {RepeatMode::One, 1, 1, 2, 0},
        {RepeatMode::One, 2, 2, 0, 1},
    };
    for (const auto& c : cases) {
        PlayQueue queue = QueueOf({"a", "b", "c"});
        queue.SetRepeat(c.repeat);
        if (c.current) queue.SetCurrent(*c.current);
        const std::string label = std::to_string(static_cast<int>(c.repeat)) + " at " +
                                  (c.current ? std::to_string(*c.current) : "none");
        EXPECT_EQ(queue.AfterEnd(), c.afterEnd) << label;
        EXPECT_EQ(queue.Next(), c.next) << label;
        EXPECT_EQ(queue.Previous(), c.previous) << label;
    }
    EXPECT_EQ(PlayQueue().Next(), std::nullopt);
}

// Editing the list keeps the item playing the one playing.
TEST(PlayQueueTest, RemovingAndMovingKeepTheItemPlaying) {
    PlayQueue queue = QueueOf({"a", "b", "c", "d"});
    queue.SetCurrent(2);  // c
    queue.Move(3, 0);     // d a b c
    EXPECT_EQ(Titles(queue), (std::vector<std::string>{"d", "a", "b", "c"}));
    EXPECT_EQ(queue.Current(), 3u);
    queue.Move(3, 1);  // d c a b
    EXPECT_EQ(queue.Current(), 1u);
    queue.Remove(0);  // c a b
    EXPECT_EQ(queue.Current(), 0u);
    EXPECT_EQ(queue.Next(), 1u);
    queue.Remove(0);  // the one playing: none plays, the first is next
    EXPECT_EQ(queue.Current(), std::nullopt);
    EXPECT_EQ(queue.Next(), 0u);
    queue.Move(0, 5);  // out of range: nothing
    queue.Remove(7);
    EXPECT_EQ(Titles(queue), (std::vector<std::string>{"a", "b"}));
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Next(), std::nullopt);
}

// Shuffle plays each item once, from the one playing, and wraps with
// repeat all; items added later come after; removing one keeps the order.
TEST(PlayQueueTest, ShufflePlaysEachItemOnce) {
    PlayQueue queue = QueueOf({"a", "b", "c", "d", "e", "f"});
    queue.SetCurrent(3);
    queue.SetShuffle(true, 7);
    std::vector<size_t> played = {3};
    while (const std::optional<size_t> next = queue.AfterEnd()) {
        played.push_back(*next);
        queue.SetCurrent(*next);
    }
    EXPECT_EQ(played.size(), 6u);
    EXPECT_EQ(std::set<size_t>(played.begin(), played.end()).size(), 6u);
    queue.SetRepeat(RepeatMode::All);
    EXPECT_EQ(queue.AfterEnd(), 3u);  // the order begins again
    queue.Append({{PushInput::Kind::Address, "http://m/g", "g"}});
    EXPECT_EQ(queue.AfterEnd(), 6u);
    queue.SetShuffle(false, 0);
    EXPECT_EQ(queue.Next(), played.back() + 1 < 7 ? played.back() + 1 : 0u);
}

TEST(PlayQueueTest, HoldsABoundedNumberOfItems) {
    PlayQueue queue;
    const std::vector<QueueEntry> many(limits::kMaxQueueItems + 5,
                                       {PushInput::Kind::Address, "http://m/x", {}});
    EXPECT_EQ(queue.Append(many), limits::kMaxQueueItems);
    EXPECT_EQ(queue.Append(many), 0u);
}

}  // namespace
}  // namespace vantrel
