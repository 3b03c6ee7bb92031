#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_record.h"
#include "platform/shared_lock.h"

namespace vantrel {

// The shared list of known devices, numbered from 1 in the order found.
// Every change happens under the exclusive side of its lock, every read
// under the shared side; readers get copies. The generation counts the
// emptyings for a new search, so that a reader can tell a record of an
// earlier list.
//
// Threads: the description fetch workers add, the user-interface thread
// empties, anyone reads.
class DeviceRegistry {
public:
    // Record n together with the generation it belongs to, read in one go.
    struct Snapshot {
        uint64_t generation = 0;
        std::optional<DeviceRecord> record;
    };

    int Count() const;
    // Record n (from 1), or nothing.
    std::optional<DeviceRecord> Copy(int n) const;
    Snapshot SnapshotOf(int n) const;
    std::vector<DeviceRecord> All() const;

    // Whether a device with `uuid` would be added now: neither it nor a
    // device embedded in it is listed yet, and the list has room
    // (limits::kMaxListedDevices).
    bool WouldAdd(const std::string& uuid) const;
    // Appends `record` when WouldAdd(record.uuid) still holds and no record
    // of that uuid is listed; returns the new count, or 0 when it was not
    // added.
    int Add(DeviceRecord record);

    // Empties the list for a new search and starts a new generation; returns it.
    uint64_t ClearForNewSearch();
    // Empties the list within the current generation (before any search, at exit).
    void Clear();

private:
    bool TakesLocked(const std::string& uuid) const;

    mutable SharedLock lock_;
    std::vector<DeviceRecord> records_;  // guarded by lock_
    uint64_t generation_ = 0;            // guarded by lock_
};

}  // namespace vantrel
