#include "app/capture_list.h"

#include "app/messages.h"
#include "platform/text_search.h"

namespace vantrel {

std::string WithControllerForLoopback(const std::string& url, const std::string& controller) {
    if (controller.empty()) return url;
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = url.find_first_of(":/?#", hostStart);
    const std::string host = AsciiLower(url.substr(hostStart, hostEnd - hostStart));
    const bool loopback =
        host == "localhost" ||
        (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos);
    if (!loopback) return url;
    return url.substr(0, hostStart) + controller +
           (hostEnd == std::string::npos ? "" : url.substr(hostEnd));
}

void CaptureList::OnMediaCaptured(const std::string& url, const std::string& controller) {
    const std::string shown = WithControllerForLoopback(url, controller);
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
    ++state_.captureRowCount;
    view_.AppendCaptureRow(state_.captureRowCount, url, original);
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
