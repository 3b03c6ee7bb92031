/*
 * Keeps the device combo box in step with the device registry. The registry's found and removed
 * callbacks may arrive off the user-interface thread. They read the registry's generation and post
 * Show or Hide to the user-interface thread. Those drop any event whose generation is not the one
 * last emptied to. Two tables keep the shown items, one holding uuids to reject duplicates and one
 * mapping record numbers to uuids. The status line reads "searching" for two seconds after each
 * search starts. After that it shows how many devices are shown.
 */
#include "app/device_combo.h"

#include "app/messages.h"


namespace vantrel {
namespace {

// How long the status line says a search runs: the follow-up searches are
// answered within about a second.
constexpr std::chrono::milliseconds kSearchWindow(2000);

}  // namespace

void DeviceCombo::OnDeviceFound(int n) {
    // The snapshot gives the record and the generation together, so the item is judged against the
    // list the record came from.
    const DeviceRegistry::Snapshot snapshot = devices_.SnapshotOf(n);
    if (!snapshot.record) return;  // the list was emptied before we looked
    const std::string uuid = snapshot.record->uuid;
    const std::string name = snapshot.record->friendlyName;
    const uint64_t generation = snapshot.generation;
    // The uuid and name are copied into the posted task, because the registry may change before
    // the user-interface thread runs it.
    view_.PostToUi([this, generation, n, uuid, name] { Show(generation, n, uuid, name); });
}

void DeviceCombo::OnDeviceRemoved(int n) {
    const uint64_t generation = devices_.Generation();
    view_.PostToUi([this, generation, n] { Hide(generation, n); });
}

// Adopting the new generation makes every Show or Hide still queued from the old list a no-op.
void DeviceCombo::OnEmptied(uint64_t generation) {
    shownGeneration_ = generation;
    shownUuids_.clear();
    shownNumbers_.clear();
    OnSearchStarted();
}

void DeviceCombo::OnSearchStarted() {
    // Each search gets a number, so only the timer of the latest search ends the searching state.
    const uint64_t search = ++searches_;
    searching_ = true;
    view_.SetSearchStatus(std::string(messages::kSearching));
    view_.PostToUiAfter(kSearchWindow, [this, search] {
        if (search != searches_) return;  // a newer search speaks for itself
        searching_ = false;
        ShowCount();
    });
}

void DeviceCombo::ShowCount() {
    // While a search is within its window, the status keeps saying it is searching.
    if (searching_) return;
    view_.SetSearchStatus(shownNumbers_.empty()
                              ? std::string(messages::kNoneAnswered)
                              : std::string(messages::kFoundPrefix) +
                                    std::to_string(shownNumbers_.size()) +
                                    std::string(messages::kFoundSuffix));
}

void DeviceCombo::Show(uint64_t generation, int n, const std::string& uuid,
                       const std::string& name) {
    if (generation != shownGeneration_) return;
    // A uuid already shown under another record number is ignored, and the first number keeps the
    // item.
    if (!shownUuids_.insert(uuid).second) return;
    // True only for the first item since the list was emptied. For example, with nothing shown,
    // the first device is selected at position 0, unless the preferred uuid is selected instead.
    const bool first = shownNumbers_.empty() && shownUuids_.size() == 1;
    shownNumbers_[n] = uuid;
    view_.AddDeviceItem(name, n);
    if (!preferred_.empty() && uuid == preferred_) {
        view_.SelectDeviceValue(n);
    } else if (first) {
        view_.SelectDevice(0);
    }
    ShowCount();
}

std::string DeviceCombo::UuidOf(int value) const {
    const auto shown = shownNumbers_.find(value);
    return shown == shownNumbers_.end() ? std::string() : shown->second;
}

void DeviceCombo::Hide(uint64_t generation, int n) {
    if (generation != shownGeneration_) return;
    const auto shown = shownNumbers_.find(n);
    // A number that was never shown, such as a rejected duplicate, has no item to remove.
    if (shown == shownNumbers_.end()) return;
    shownUuids_.erase(shown->second);
    shownNumbers_.erase(shown);
    view_.RemoveDeviceItem(n);
    ShowCount();
}

}  // namespace vantrel
