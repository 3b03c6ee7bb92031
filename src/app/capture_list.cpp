#include "app/capture_list.h"

#include "app/messages.h"
#include "platform/url_parts.h"

namespace vantrel {

void CaptureList::OnMediaCaptured(const std::string& url, const std::string& controller) {
    // Some Android apps cast http://127.0.0.1:PORT/..., a proxy on the phone
    // itself, reachable at the phone's own address (Macast #148).
    const std::string shown = WithHostForLoopback(url, controller);
    const std::string original = shown == url ? std::string() : url;
    // Numbering and posting under one lock keep the rows in arrival order.
    std::lock_guard lock(arrivalMutex_);
    const uint64_t arrival = ++arrivals_;
    view_.PostToUi([this, arrival, shown, original] {
        {
            std::lock_guard inner(arrivalMutex_);
            if (arrival <= clearedThrough_) return;
        }
        AddCaptureRow(shown, original);
    });
}

void CaptureList::AddCaptureRow(const std::string& url, const std::string& original) {
    ++rowCount_;
    view_.AppendCaptureRow(rowCount_, url, original);
}

void CaptureList::Clear() {
    {
        std::lock_guard lock(arrivalMutex_);
        clearedThrough_ = arrivals_;
    }
    rowCount_ = 0;
    view_.ClearCaptureList();
}

void CaptureList::CopySelected() {
    const std::optional<std::string> url = view_.SelectedCaptureUrl();
    if (!url) return;
    view_.CopyToClipboard(*url);
    view_.ShowMessage(std::string(messages::kCopied));
}

}  // namespace vantrel
