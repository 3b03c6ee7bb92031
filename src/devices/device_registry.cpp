#include "devices/device_registry.h"

#include "platform/limits.h"

namespace vantrel {

bool DeviceRegistry::TakesLocked(const std::string& uuid) const {
    if (records_.size() >= static_cast<size_t>(limits::kMaxListedDevices)) return false;
    for (const DeviceRecord& record : records_) {
        if (record.uuid == uuid || record.rootUuid == uuid) return false;
    }
    return true;
}

int DeviceRegistry::Count() const {
    SharedLock::ReadScope read(lock_);
    return static_cast<int>(records_.size());
}

std::optional<DeviceRecord> DeviceRegistry::Copy(int n) const {
    return SnapshotOf(n).record;
}

DeviceRegistry::Snapshot DeviceRegistry::SnapshotOf(int n) const {
    SharedLock::ReadScope read(lock_);
    Snapshot snapshot;
    snapshot.generation = generation_;
    if (n >= 1 && static_cast<size_t>(n) <= records_.size())
        snapshot.record = records_[static_cast<size_t>(n - 1)];
    return snapshot;
}

std::vector<DeviceRecord> DeviceRegistry::All() const {
    SharedLock::ReadScope read(lock_);
    return records_;
}

bool DeviceRegistry::WouldAdd(const std::string& uuid) const {
    SharedLock::ReadScope read(lock_);
    return TakesLocked(uuid);
}

int DeviceRegistry::Add(DeviceRecord record) {
    SharedLock::WriteScope write(lock_);
    // Checked again: the list may have been emptied or filled meanwhile.
    if (!TakesLocked(record.uuid)) return 0;
    records_.push_back(std::move(record));
    return static_cast<int>(records_.size());
}

uint64_t DeviceRegistry::ClearForNewSearch() {
    SharedLock::WriteScope write(lock_);
    records_.clear();
    return ++generation_;
}

void DeviceRegistry::Clear() {
    SharedLock::WriteScope write(lock_);
    records_.clear();
}

}  // namespace vantrel
