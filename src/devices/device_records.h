#pragma once

#include <cstdint>
#include <string>

#include "devices/device_registry.h"

namespace vantrel {

// Record n (from 1) as compact JSON; for a missing record, the JSON of an
// empty map ("{}").
std::string DeviceRecordToJson(DeviceRegistry registry, int n);

// Record n's JSON together with the list's generation, read in one go.
struct DeviceRecordSnapshot {
    uint64_t generation = 0;
    bool exists = false;
    std::string json;
};
DeviceRecordSnapshot SnapshotDeviceRecord(DeviceRegistry registry, int n);

}  // namespace vantrel
