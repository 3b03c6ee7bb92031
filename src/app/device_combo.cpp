#include "app/device_combo.h"

#include "app/discovery.h"
#include "devices/device_records.h"
#include "support/json_document.h"

namespace vantrel {

void DeviceCombo::OnDeviceFound(int n) {
    const DeviceRecordSnapshot snapshot = SnapshotDeviceRecord(RegistryOf(state_), n);
    if (!snapshot.exists) return;  // the list was emptied before we looked
    JsonDocument record;
    record.Load(snapshot.json);
    const std::string uuid = record.GetText("uuid");
    const std::string name = record.GetText("name");
    const uint64_t generation = snapshot.generation;
    view_.PostToUi([this, generation, n, uuid, name] { Show(generation, n, uuid, name); });
}

void DeviceCombo::OnEmptied(uint64_t generation) {
    shownGeneration_ = generation;
    shownUuids_.clear();
}

void DeviceCombo::Show(uint64_t generation, int n, const std::string& uuid,
                       const std::string& name) {
    if (generation != shownGeneration_) return;
    if (!shownUuids_.insert(uuid).second) return;
    view_.AddDeviceItem(name, n);
    if (shownUuids_.size() == 1) view_.SelectDevice(0);
}

}  // namespace vantrel
