/*
 * Keeps the numbered device list that discovery fills and the window reads. A number is a 1-based
 * index into slots_ and is never reassigned while its slot is kept: a device that leaves keeps its
 * slot with listed cleared, and Add puts the same uuid back into it. Writers (Add, Touch, Remove,
 * TakeDue and the two clears) hold lock_ exclusively, while readers hold it shared and receive
 * copies. Expiry is polled: TakeDue hands out each expired listed slot once by setting checking,
 * and Touch or Add clears that mark again.
 */
#include "devices/device_registry.h"

#include <mutex>

#include "platform/limits.h"

namespace vantrel {

// Matches the device itself and every slot whose rootUuid equals uuid, so Touch, Remove and
// NeedsFetch reach embedded devices together with their root.
bool DeviceRegistry::Names(const Slot& slot, const std::string& uuid) {
    return slot.record.uuid == uuid || slot.record.rootUuid == uuid;
}

int DeviceRegistry::Count() const {
    std::shared_lock read(lock_);
    // Unlisted slots count too, so this is the highest number given out, not how many are listed.
    return static_cast<int>(slots_.size());
}

std::optional<DeviceRecord> DeviceRegistry::Copy(int n) const {
    // Reads through SnapshotOf and drops the generation.
    return SnapshotOf(n).record;
}

DeviceRegistry::Snapshot DeviceRegistry::SnapshotOf(int n) const {
    std::shared_lock read(lock_);
    Snapshot snapshot;
    snapshot.generation = generation_;
    // With n = 3 this reads slots_[2]. Zero, negatives, numbers past the end and unlisted slots
    // leave record empty, though generation is still filled.
    if (n >= 1 && static_cast<size_t>(n) <= slots_.size() && slots_[n - 1].listed)
        snapshot.record = slots_[n - 1].record;
    return snapshot;
}

std::vector<DeviceRecord> DeviceRegistry::All() const {
    std::shared_lock read(lock_);
    std::vector<DeviceRecord> records;
    for (const Slot& slot : slots_) {
        if (slot.listed) records.push_back(slot.record);
    }
    return records;
}

// Compares only the record's own uuid, not rootUuid, unlike Touch and Remove.
std::optional<DeviceRecord> DeviceRegistry::Find(const std::string& uuid) const {
    std::shared_lock read(lock_);
    for (const Slot& slot : slots_)
        if (slot.listed && slot.record.uuid == uuid) return slot.record;
    return std::nullopt;
}

uint64_t DeviceRegistry::Generation() const {
    std::shared_lock read(lock_);
    return generation_;
}

bool DeviceRegistry::NeedsFetch(const std::string& uuid, const std::string& location) const {
    std::shared_lock read(lock_);
    bool known = false;
    for (const Slot& slot : slots_) {
        if (!Names(slot, uuid)) continue;
        // The description at this location is already known, so no fetch is needed.
        if (slot.listed && slot.record.location == location) return false;
        known = true;
    }
    // A uuid that some slot names (unlisted, or listed at another location) is fetched whatever
    // the count. An unknown one is fetched only while fewer than kMaxListedDevices are listed.
    return known || ListedCountLocked() < static_cast<size_t>(limits::kMaxListedDevices);
}

// Callers hold lock_. The result can be smaller than slots_.size().
size_t DeviceRegistry::ListedCountLocked() const {
    size_t listed = 0;
    for (const Slot& slot : slots_) listed += slot.listed ? 1 : 0;
    return listed;
}

int DeviceRegistry::Add(DeviceRecord record, Clock::duration maxAge) {
    std::unique_lock write(lock_);
    const Clock::time_point expires = Clock::now() + maxAge;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.record.uuid != record.uuid) continue;
        // An unlisted slot means the device is returning, so its old number is reported; a listed
        // one is only refreshed and 0 is returned.
        const bool returning = !slot.listed;
        // Heard by multicast too, a renderer the user added stays marked.
        record.addedByHand = record.addedByHand || slot.record.addedByHand;
        // Rebuilding the slot clears checking and removedAt and sets the new expiry.
        slot = Slot{std::move(record), true, false, expires, {}};
        return returning ? static_cast<int>(i + 1) : 0;
    }
    // slots_ never grows past this cap, so numbers stay within 1..kMaxListedDevices.
    const auto cap = static_cast<size_t>(limits::kMaxListedDevices);
    if (slots_.size() < cap) {
        slots_.push_back(Slot{std::move(record), true, false, expires, {}});
        return static_cast<int>(slots_.size());
    }
    // Full of numbers: the device that left longest ago gives its number up
    // (a flood of devices that came and said byebye must not keep a real one
    // off the list).
    Slot* freed = nullptr;
    for (Slot& slot : slots_) {
        // Picks the unlisted slot with the earliest removedAt: of two slots removed at t=5 and
        // t=2, the t=2 slot is reused.
        if (!slot.listed && (!freed || slot.removedAt < freed->removedAt)) freed = &slot;
    }
    // Every slot is listed, so the record is dropped and 0 is returned, the same as for a refresh.
    if (!freed) return 0;
    *freed = Slot{std::move(record), true, false, expires, {}};
    // The slot's position plus one gives its number.
    return static_cast<int>(freed - slots_.data()) + 1;
}

void DeviceRegistry::Touch(const std::string& uuid, Clock::duration maxAge) {
    std::unique_lock write(lock_);
    const Clock::time_point expires = Clock::now() + maxAge;
    for (Slot& slot : slots_) {
        // Touch does not revive an unlisted slot; only Add lists a device again.
        if (!slot.listed || !Names(slot, uuid)) continue;
        slot.expires = expires;
        // Lets TakeDue hand the slot out again once this new expiry passes.
        slot.checking = false;
    }
}

std::vector<int> DeviceRegistry::Remove(const std::string& uuid) {
    std::unique_lock write(lock_);
    std::vector<int> removed;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].listed || !Names(slots_[i], uuid)) continue;
        slots_[i].listed = false;
        // Add compares this time to choose which free number to reuse.
        slots_[i].removedAt = Clock::now();
        removed.push_back(static_cast<int>(i + 1));
    }
    return removed;
}

std::vector<DeviceRegistry::Due> DeviceRegistry::TakeDue(Clock::time_point now) {
    std::unique_lock write(lock_);
    std::vector<Due> due;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        // An expiry equal to now already counts as due.
        if (!slot.listed || slot.checking || slot.expires > now) continue;
        // Later calls skip this slot until Touch or Add clears the mark.
        slot.checking = true;
        due.push_back({static_cast<int>(i + 1), slot.record.uuid, slot.record.location});
    }
    return due;
}

uint64_t DeviceRegistry::ClearForNewSearch() {
    std::unique_lock write(lock_);
    slots_.clear();
    // Pre-increment, so the new generation is returned; a Snapshot taken earlier carries a smaller
    // value.
    return ++generation_;
}

void DeviceRegistry::Clear() {
    std::unique_lock write(lock_);
    // The generation stays as it is.
    slots_.clear();
}

}  // namespace vantrel
