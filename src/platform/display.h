#pragma once

namespace vantrel {

// Whether a graphical session is there to open windows on (X11 or Wayland):
// without one a player can only sound.
bool HasGraphicalDisplay();

}  // namespace vantrel
