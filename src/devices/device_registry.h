#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "devices/device_record.h"

namespace vantrel {

// The shared list of known devices, numbered from 1 in the order found. A
// number stays with its device: a device that leaves (byebye, or silent past
// its max-age) leaves a gap, and gets its old number back when it returns.
// Every change happens under the exclusive side of its lock, every read
// under the shared side; readers get copies. The generation counts the
// emptyings for a new search, so that a reader can tell a record of an
// earlier list.
//
// Threads: the description fetch workers and the SSDP receive thread add,
// refresh and remove; the user-interface thread empties; anyone reads.
class DeviceRegistry {
public:
    using Clock = std::chrono::steady_clock;

    // Record n together with the generation it belongs to, read in one go.
    struct Snapshot {
        uint64_t generation = 0;
        std::optional<DeviceRecord> record;
    };
    // A listed device whose max-age has run out, to be checked once.
    struct Due {
        int number = 0;
        std::string uuid;
        std::string location;
    };

    // The numbers given out so far (listed or not).
    int Count() const;
    // Record n (from 1) while it is listed, or nothing.
    std::optional<DeviceRecord> Copy(int n) const;
    Snapshot SnapshotOf(int n) const;
    // The listed records, in number order.
    std::vector<DeviceRecord> All() const;
    // The listed record of `uuid`, as it is now, or nothing.
    std::optional<DeviceRecord> Find(const std::string& uuid) const;
    uint64_t Generation() const;

    // Whether a datagram naming `uuid` at `location` is worth fetching the
    // description for: no listed device (nor one embedded in it) has that
    // uuid at that location, and the list has room for a new one.
    bool NeedsFetch(const std::string& uuid, const std::string& location) const;
    // Lists `record`, good for `maxAge`: a device of that uuid already
    // listed is refreshed in place (a new location, a new name); one that
    // left gets its old number back; else it gets a new number while there
    // are fewer than limits::kMaxListedDevices, or the number of the device
    // that left longest ago. The number newly listed, or 0 (refreshed, or
    // that many devices listed).
    int Add(DeviceRecord record, Clock::duration maxAge = std::chrono::seconds(1800));
    // The device (or a device embedded in it) was heard from again.
    void Touch(const std::string& uuid, Clock::duration maxAge);
    // Unlists the device of `uuid` and those embedded in it; their numbers.
    std::vector<int> Remove(const std::string& uuid);
    // The listed devices whose max-age ran out by `now`; each is returned
    // once until it is touched or added again.
    std::vector<Due> TakeDue(Clock::time_point now);

    // Empties the list for a new search and starts a new generation; returns it.
    uint64_t ClearForNewSearch();
    // Empties the list within the current generation (before any search, at exit).
    void Clear();

private:
    struct Slot {
        DeviceRecord record;
        bool listed = false;
        bool checking = false;  // handed out by TakeDue, not heard from since
        Clock::time_point expires;
        Clock::time_point removedAt;  // while not listed
    };
    static bool Names(const Slot& slot, const std::string& uuid);
    size_t ListedCountLocked() const;

    mutable std::shared_mutex lock_;
    std::vector<Slot> slots_;  // guarded by lock_
    uint64_t generation_ = 0;  // guarded by lock_
};

}  // namespace vantrel
