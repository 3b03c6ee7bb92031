#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// Drag-and-drop intake of the main window. The window asks IsEnabled before
// it accepts a drag and hands every drop of local files to HandleDrop, which
// passes the paths, joined by "\r\n", to the callback given to Enable.
// Used on the user-interface thread only.
class DropTarget {
public:
    using Callback = std::function<void(const std::string& paths)>;

    DropTarget() = default;
    ~DropTarget() { Disable(); }
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    void Enable(Callback callback);
    void Disable();
    bool IsEnabled() const { return static_cast<bool>(callback_); }
    // Paths in drop order; nothing happens while disabled or for no paths.
    void HandleDrop(const std::vector<std::string>& paths) const;

private:
    Callback callback_;
};

}  // namespace vantrel
