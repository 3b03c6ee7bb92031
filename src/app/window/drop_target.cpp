/*
 * Holds one optional callback, which Enable sets and Disable clears; HandleDrop forwards a
 * non-empty path list as one string.
 */
#include "app/window/drop_target.h"

namespace vantrel {

void DropTarget::Enable(Callback callback) {
    callback_ = std::move(callback);
}

void DropTarget::Disable() {
    callback_ = nullptr;
}

void DropTarget::HandleDrop(const std::vector<std::string>& paths) const {
    if (!callback_ || paths.empty()) return;
    std::string joined;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The separator goes only between paths, so a single path passes through unchanged.
        if (i > 0) joined += "\r\n";
        joined += paths[i];
    }
    callback_(joined);
}

}  // namespace vantrel
