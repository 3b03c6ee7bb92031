#pragma once

#include <string>

namespace vantrel {

// The program's folder under an XDG base directory: $`variable`/vantrel
// when the variable is set and not empty, else $HOME/`homeFallback`/vantrel
// ("XDG_DATA_HOME" and ".local/share" give ~/.local/share/vantrel); empty
// when neither is set.
std::string ProgramDirectory(const char* variable, const char* homeFallback);

// The user's videos folder as xdg-user-dirs names it: XDG_VIDEOS_DIR from
// the environment, else from $XDG_CONFIG_HOME/user-dirs.dirs (~/.config
// without it), else ~/Videos; empty without a home.
std::string VideosDirectory();

}  // namespace vantrel
