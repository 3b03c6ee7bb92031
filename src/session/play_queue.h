#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "session/queue_input.h"

namespace vantrel {

// How a queue goes on at its end, and after each item.
enum class RepeatMode {
    Off,  // the last item ends it
    All,  // the first follows the last
    One,  // an item that ends by itself plays again (the Next button still skips)
};

// The items one renderer plays in turn, which one plays, and what follows
// it. Positions are places in the list as the user sees it; with shuffle,
// the order of play is a permutation of them that starts at the item
// playing when it was turned on. Not thread-safe: its owner guards it.
class PlayQueue {
public:
    // Adds at the end, up to limits::kMaxQueueItems; how many were taken.
    size_t Append(const std::vector<QueueEntry>& entries);
    // Removes the item at `position`; the one playing stays the one playing
    // (none when it is the one removed).
    void Remove(size_t position);
    // Moves an item, as a drag in the list does; the one playing follows.
    void Move(size_t from, size_t to);
    void Clear();

    const std::vector<QueueEntry>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }
    // The item playing (or last played); none before the first.
    std::optional<size_t> Current() const { return current_; }
    void SetCurrent(size_t position);

    RepeatMode Repeat() const { return repeat_; }
    void SetRepeat(RepeatMode repeat) { repeat_ = repeat; }
    bool Shuffled() const { return shuffled_; }
    // On: a new order of play from `seed`, starting at the item playing.
    void SetShuffle(bool on, uint32_t seed);

    // What plays when the current item ends by itself; none at the end.
    std::optional<size_t> AfterEnd() const;
    // The Next button: the following item (wrapping with repeat all or one).
    std::optional<size_t> Next() const;
    // The Previous button: the item before (wrapping with repeat all or one).
    std::optional<size_t> Previous() const;

private:
    // The order of play: positions, identity unless shuffled.
    std::vector<size_t> Order() const;
    std::optional<size_t> Step(int direction, bool wrap) const;

    std::vector<QueueEntry> items_;
    std::optional<size_t> current_;
    RepeatMode repeat_ = RepeatMode::Off;
    bool shuffled_ = false;
    std::vector<size_t> shuffle_;  // the order of play while shuffled
};

}  // namespace vantrel
