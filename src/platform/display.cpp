/*
 * Counts a session as graphical when DISPLAY or WAYLAND_DISPLAY is set and not empty.
 */
#include "platform/display.h"

#include <cstdlib>
#include <initializer_list>

namespace vantrel {

bool HasGraphicalDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace vantrel
