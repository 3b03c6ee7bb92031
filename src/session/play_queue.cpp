/*
 * Holds the queue's items, the position of the current item and, while shuffled, a permutation of
 * positions that is the order of play. Remove and Move renumber current_ and shuffle_ so they keep
 * naming the same items, and Append adds new positions to the order. Next, Previous and AfterEnd
 * all go through Step, which walks Order() from the current item, with wrapping chosen by the
 * repeat mode.
 */
#include "session/play_queue.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "platform/limits.h"

namespace vantrel {

size_t PlayQueue::Append(const std::vector<QueueEntry>& entries) {
    // room is 0 when the queue is already at or over the limit, so the subtraction cannot
    // underflow; with 2 places left and 5 entries, the first 2 are added and 2 is returned.
    const size_t room = limits::kMaxQueueItems - std::min(items_.size(), limits::kMaxQueueItems);
    const size_t taken = std::min(room, entries.size());
    for (size_t i = 0; i < taken; ++i) {
        items_.push_back(entries[i]);
        // New items are played after the ones already in the order.
        if (shuffled_) shuffle_.push_back(items_.size() - 1);
    }
    return taken;
}

void PlayQueue::Remove(size_t position) {
    if (position >= items_.size()) return;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    if (current_) {
        if (*current_ == position) {
            current_.reset();
        } else if (*current_ > position) {
            --*current_;
        }
    }
    // The removed position leaves the order and later positions shift down: order {2,0,3,1}
    // without 1 becomes {2,0,3}, then {1,0,2}.
    std::erase(shuffle_, position);
    for (size_t& place : shuffle_)
        if (place > position) --place;
}

void PlayQueue::Move(size_t from, size_t to) {
    if (from >= items_.size() || to >= items_.size() || from == to) return;
    QueueEntry moved = std::move(items_[from]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    // Where each old position is now.
    const auto moving = [from, to](size_t place) {
        if (place == from) return to;
        if (from < to && place > from && place <= to) return place - 1;
        if (to < from && place >= to && place < from) return place + 1;
        return place;
    };
    if (current_) current_ = moving(*current_);
    for (size_t& place : shuffle_) place = moving(place);
}

void PlayQueue::Clear() {
    items_.clear();
    current_.reset();
    shuffle_.clear();
}

void PlayQueue::SetCurrent(size_t position) {
    if (position < items_.size()) current_ = position;
}

void PlayQueue::SetShuffle(bool on, uint32_t seed) {
    shuffled_ = on;
    shuffle_.clear();
    if (!on) return;
    shuffle_.resize(items_.size());
    std::iota(shuffle_.begin(), shuffle_.end(), size_t{0});
    std::mt19937 random(seed);
    std::shuffle(shuffle_.begin(), shuffle_.end(), random);
    // The item playing stays first: shuffling never replays it at once.
    if (current_) {
        const auto playing = std::find(shuffle_.begin(), shuffle_.end(), *current_);
        // rotate brings the current item to the front and shifts the ones before it right by one
        // place.
        std::rotate(shuffle_.begin(), playing, playing + 1);
    }
}

std::vector<size_t> PlayQueue::Order() const {
    if (shuffled_) return shuffle_;
    std::vector<size_t> order(items_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    return order;
}

std::optional<size_t> PlayQueue::Step(int direction, bool wrap) const {
    if (items_.empty()) return std::nullopt;
    const std::vector<size_t> order = Order();
    // Before anything played, the first in the order of play is next.
    if (!current_) return direction > 0 ? std::optional<size_t>(order.front()) : std::nullopt;
    const auto at = std::find(order.begin(), order.end(), *current_);
    // index equals order.size() when the current item is not in the order; both directions then
    // take the wrap branch.
    const size_t index = static_cast<size_t>(at - order.begin());
    if (direction > 0) {
        if (index + 1 < order.size()) return order[index + 1];
        return wrap ? std::optional<size_t>(order.front()) : std::nullopt;
    }
    if (index > 0 && index < order.size()) return order[index - 1];
    return wrap ? std::optional<size_t>(order.back()) : std::nullopt;
}

std::optional<size_t> PlayQueue::AfterEnd() const {
    // Repeat one replays only on a natural end; the buttons wrap under both One and All.
    if (repeat_ == RepeatMode::One && current_) return current_;
    return Step(+1, repeat_ == RepeatMode::All);
}

std::optional<size_t> PlayQueue::Next() const {
    return Step(+1, repeat_ != RepeatMode::Off);
}

std::optional<size_t> PlayQueue::Previous() const {
    return Step(-1, repeat_ != RepeatMode::Off);
}

}  // namespace vantrel
