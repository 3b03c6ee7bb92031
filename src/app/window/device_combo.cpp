/*
 * Worker threads report listed and unlisted records, and both handlers post Show or Hide to the
 * user-interface thread along with a list generation. Show and Hide act only when that generation
 * equals shownGeneration_, which OnEmptied sets, so posts from an emptied list are ignored. shown_
 * mirrors the box item by item, and each item's value is its record number, so an index in shown_
 * is also a position in the box. The status line follows a search counter and a timer: it keeps
 * saying a search runs, then reports a count, no answer or no network.
 */
#include "app/window/device_combo.h"

#include "session/messages.h"

#include <algorithm>

#include "devices/device_order.h"

namespace vantrel {
namespace {

// How long the status line says a search runs: the follow-up searches are
// answered within about a second.
constexpr std::chrono::milliseconds kSearchWindow(2000);

}  // namespace

void DeviceCombo::OnDeviceFound(int n) {
    const DeviceRegistry::Snapshot snapshot = devices_.SnapshotOf(n);
    if (!snapshot.record) return;  // the list was emptied before we looked
    const uint64_t generation = snapshot.generation;
    // The record is captured by value, because the list may change before the user-interface
    // thread runs the lambda.
    view_.PostToUi(
        [this, generation, n, record = *snapshot.record] { Show(generation, n, record); });
}

void DeviceCombo::OnDeviceRemoved(int n) {
    // The current generation is taken now, so a removal posted before an emptying is ignored by
    // Hide.
    const uint64_t generation = devices_.Generation();
    view_.PostToUi([this, generation, n] { Hide(generation, n); });
}

void DeviceCombo::OnEmptied(uint64_t generation) {
    shownGeneration_ = generation;
    shown_.clear();
    OnSearchStarted();
}

void DeviceCombo::OnSearchStarted() {
    // Each search gets a number, and only the timer of the newest search ends it; e.g. with
    // searches 1 s apart, the first timer sees a count of 2 and returns, and the second ends
    // searching 2 s after it began.
    const uint64_t search = ++searches_;
    searching_ = true;
    view_.SetSearchStatus(std::string(messages::kSearching.chinese));
    view_.PostToUiAfter(kSearchWindow, [this, search] {
        if (search != searches_) return;  // a newer search speaks for itself
        searching_ = false;
        ShowCount();
    });
}

void DeviceCombo::OnNoNetwork() {
    noNetwork_ = true;
    searching_ = false;
    ShowCount();
}

void DeviceCombo::OnNetworkSearched() {
    noNetwork_ = false;
    OnSearchStarted();
}

void DeviceCombo::Choose(const std::string& uuid) {
    preferred_ = uuid;
    const auto item = std::find_if(shown_.begin(), shown_.end(),
                                   [&](const Shown& shown) { return shown.record.uuid == uuid; });
    // If the renderer is not shown yet, preferred_ makes Show select it when it arrives.
    if (item != shown_.end()) view_.SelectDeviceValue(item->value);
}

std::string DeviceCombo::ItemText(const DeviceRecord& record) const {
    const std::string name = DistinctName(record, Records());
    if (!record.addedByHand) return name;
    return name + Bracketed(std::string(messages::kAddedByHand.In(view_.Speaks())), view_.Speaks());
}

void DeviceCombo::ShowCount() {
    if (searching_) return;
    // "No network" is said only while nothing is shown; devices already listed are still counted.
    if (noNetwork_ && shown_.empty()) {
        view_.SetSearchStatus(std::string(messages::kNoNetwork.chinese));
        return;
    }
    view_.SetSearchStatus(shown_.empty() ? std::string(messages::kNoneAnswered.chinese)
                                         : std::string(messages::kFoundPrefix.chinese) +
                                               std::to_string(shown_.size()) +
                                               std::string(messages::kFoundSuffix.chinese));
}

std::vector<DeviceRecord> DeviceCombo::Records() const {
    std::vector<DeviceRecord> records;
    for (const Shown& item : shown_) records.push_back(item.record);
    return records;
}

void DeviceCombo::RenameOthersNamed(const std::string& name, int value) {
    for (const Shown& item : shown_)
        if (item.record.friendlyName == name && item.value != value)
            view_.SetDeviceItemText(item.value, ItemText(item.record));
}

size_t DeviceCombo::CountNamed(const std::string& name) const {
    return static_cast<size_t>(std::count_if(shown_.begin(), shown_.end(), [&](const Shown& item) {
        return item.record.friendlyName == name;
    }));
}

void DeviceCombo::Show(uint64_t generation, int n, const DeviceRecord& record) {
    // This machine's own renderers are never shown.
    if (generation != shownGeneration_ || ownUuids_.count(record.uuid)) return;
    if (std::any_of(shown_.begin(), shown_.end(),
                    [&](const Shown& item) { return item.record.uuid == record.uuid; }))
        return;
    const bool first = shown_.empty();
    // The record goes before the first item it lists before, which keeps shown_ sorted; the same
    // index is the box position.
    const auto place = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& item) {
        return ListsBefore(record, item.record);
    });
    const int position = static_cast<int>(place - shown_.begin());
    shown_.insert(place, {n, record});
    view_.InsertDeviceItem(position, ItemText(record), n);
    // The first other of its name now needs its address too.
    if (CountNamed(record.friendlyName) == 2) RenameOthersNamed(record.friendlyName, n);
    // The preferred renderer is selected whenever it appears; otherwise only the first item in an
    // empty box is selected, so later arrivals leave the selection alone.
    if (!preferred_.empty() && record.uuid == preferred_) {
        view_.SelectDeviceValue(n);
    } else if (first) {
        view_.SelectDevice(0);
    }
    ShowCount();
}

std::string DeviceCombo::UuidOf(int value) const {
    const auto item = std::find_if(shown_.begin(), shown_.end(),
                                   [&](const Shown& shown) { return shown.value == value; });
    return item == shown_.end() ? std::string() : item->record.uuid;
}

void DeviceCombo::Hide(uint64_t generation, int n) {
    if (generation != shownGeneration_) return;
    const auto item = std::find_if(shown_.begin(), shown_.end(),
                                   [&](const Shown& shown) { return shown.value == n; });
    if (item == shown_.end()) return;
    // Copied before the erase, which invalidates `item`.
    const std::string name = item->record.friendlyName;
    shown_.erase(item);
    view_.RemoveDeviceItem(n);
    // The last of its name no longer needs its address.
    if (CountNamed(name) == 1) RenameOthersNamed(name, n);
    ShowCount();
}

}  // namespace vantrel
