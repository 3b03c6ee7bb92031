#include "app/device_combo.h"


namespace vantrel {

void DeviceCombo::OnDeviceFound(int n) {
    const DeviceRegistry::Snapshot snapshot = devices_.SnapshotOf(n);
    if (!snapshot.record) return;  // the list was emptied before we looked
    const std::string uuid = snapshot.record->uuid;
    const std::string name = snapshot.record->friendlyName;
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
