#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "app/main_view.h"

namespace vantrel {

// The capture list of the sniff page. Captures arrive on server threads and
// are numbered on the user-interface thread, in arrival order, so numbers
// are unique. A capture that arrived before "清空" never shows after it.
class CaptureList {
public:
    explicit CaptureList(MainView& view) : view_(view) {}

    // Any thread: the controller at `controller` cast `url` to the
    // emulated renderer.
    void OnMediaCaptured(const std::string& url, const std::string& controller = {});
    // User-interface thread: appends one numbered row; `original` is what
    // the controller sent when the row shows it rewritten.
    void AddCaptureRow(const std::string& url, const std::string& original = {});
    // User-interface thread: "清空".
    void Clear();
    // User-interface thread: double-click copies the selected row's address.
    void CopySelected();

private:
    MainView& view_;
    int rowCount_ = 0;  // user-interface thread only
    std::mutex arrivalMutex_;
    uint64_t arrivals_ = 0;        // guarded by arrivalMutex_
    uint64_t clearedThrough_ = 0;  // guarded by arrivalMutex_
};

}  // namespace vantrel
