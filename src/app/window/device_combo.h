#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/window/main_view.h"
#include "devices/device_registry.h"
#include "renderer/renderer_udn.h"

namespace vantrel {

// Keeps the device combo box and the search status in step with the device
// list. The description workers notify on their threads; the record is read
// there and the item is added (or removed) on the user-interface thread,
// unless the box was emptied since the record was read (an item from an
// earlier list), the device is shown already, or it is this machine's own
// emulated renderer (pushing or forwarding to it could loop). Items stand
// in list order (name, address, uuid), so the same renderers always stand
// in the same places; two of one name show their addresses. The first item
// shown is selected.
class DeviceCombo {
public:
    DeviceCombo(const DeviceRegistry& devices, MainView& view) : devices_(devices), view_(view) {}

    // Worker thread: record `n` was listed.
    void OnDeviceFound(int n);
    // Worker or receive thread: record `n` was unlisted; its item goes.
    void OnDeviceRemoved(int n);
    // User-interface thread: the box was emptied and the list is now at
    // `generation`; a new search runs.
    void OnEmptied(uint64_t generation);
    // User-interface thread: a search went out. The status line says so,
    // then how many renderers were found, or that none answered.
    void OnSearchStarted();
    // User-interface thread: discovery has no network yet; the status line
    // says it searches once one comes up.
    void OnNoNetwork();
    // User-interface thread: a network came up and was searched.
    void OnNetworkSearched();
    // User-interface thread: the renderer chosen last (its uuid) is selected
    // whenever it is shown.
    void SetPreferred(std::string uuid) { preferred_ = std::move(uuid); }
    // User-interface thread: the renderer `uuid` becomes the current item
    // (the user added it), now or when it is shown.
    void Choose(const std::string& uuid);
    // User-interface thread: the uuid of the item with that value; empty when none.
    std::string UuidOf(int value) const;

private:
    struct Shown {
        int value = 0;
        DeviceRecord record;
    };
    void Show(uint64_t generation, int n, const DeviceRecord& record);
    void Hide(uint64_t generation, int n);
    void ShowCount();
    std::vector<DeviceRecord> Records() const;
    // The item's text: its distinct name, marked when the user added it.
    std::string ItemText(const DeviceRecord& record) const;
    size_t CountNamed(const std::string& name) const;
    // Gives the items named `name`, but that of `value`, their distinct text.
    void RenameOthersNamed(const std::string& name, int value);

    const DeviceRegistry& devices_;
    MainView& view_;
    // User-interface thread only.
    uint64_t shownGeneration_ = 0;
    std::vector<Shown> shown_;  // in list order, as the box shows them
    std::set<std::string> ownUuids_ = ThisMachinesRendererUuids();
    uint64_t searches_ = 0;   // counts OnSearchStarted
    bool searching_ = false;  // the status line says a search runs
    bool noNetwork_ = false;  // discovery waits for a network
    std::string preferred_;
};

}  // namespace vantrel
