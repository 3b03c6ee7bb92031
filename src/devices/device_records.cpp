/*
 * Reads one record of the registry's device list as JSON, taking the generation and the record
 * under one read lock so that they match.
 */
#include "devices/device_records.h"

#include "platform/kv_map.h"

namespace vantrel {

DeviceRecordSnapshot SnapshotDeviceRecord(DeviceRegistry registry, int n) {
    DeviceRecordSnapshot snapshot;
    KvMap record;
    {
        SharedLock::ReadScope read(registry.deviceListLock);
        snapshot.generation = registry.generation;
        snapshot.exists = registry.deviceList.GetMap(n, record);
    }
    // The JSON is built after the lock is let go; a missing record leaves the map empty.
    snapshot.json = record.ToJSON(false);
    return snapshot;
}

std::string DeviceRecordToJson(DeviceRegistry registry, int n) {
    return SnapshotDeviceRecord(registry, n).json;
}

}  // namespace vantrel
