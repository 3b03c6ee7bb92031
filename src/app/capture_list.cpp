#include "app/capture_list.h"

#include "app/messages.h"

namespace vantrel {

void CaptureList::OnMediaCaptured(const std::string& url) {
    // Numbering and posting under one lock keep the rows in arrival order.
    std::lock_guard lock(arrivalMutex_);
    const uint64_t arrival = ++arrivals_;
    view_.PostToUi([this, arrival, url] {
        {
            std::lock_guard inner(arrivalMutex_);
            if (arrival <= clearedThrough_) return;
        }
        AddCaptureRow(url);
    });
}

void CaptureList::AddCaptureRow(const std::string& url) {
    ++state_.captureRowCount;
    view_.AppendCaptureRow(state_.captureRowCount, url);
}

void CaptureList::Clear() {
    {
        std::lock_guard lock(arrivalMutex_);
        clearedThrough_ = arrivals_;
    }
    state_.captureRowCount = 0;
    view_.ClearCaptureList();
}

void CaptureList::CopySelected() {
    const std::optional<std::string> url = view_.SelectedCaptureUrl();
    if (!url) return;
    view_.CopyToClipboard(*url);
    view_.ShowMessage(std::string(messages::kCopied));
}

}  // namespace vantrel
