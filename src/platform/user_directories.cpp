/*
 * Finds per-user folders from the XDG environment variables, falling back to paths under $HOME.
 * For the videos folder, an environment variable takes precedence, then the XDG_VIDEOS_DIR line of
 * user-dirs.dirs, then ~/Videos.
 */
#include "platform/user_directories.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace vantrel {

std::string ProgramDirectory(const char* variable, const char* homeFallback) {
    const char* base = std::getenv(variable);
    // A variable that is set but empty counts as unset, so it falls through to the home fallback.
    if (base && *base) return std::string(base) + "/vantrel";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/" + homeFallback + "/vantrel";
    return {};
}

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "";
}

// XDG_VIDEOS_DIR="$HOME/Videos" as user-dirs.dirs writes it: a quoted value,
// absolute or starting with $HOME/.
std::string VideosFromUserDirs(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = config && *config ? config : home + "/.config";
    std::ifstream file(folder + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view kKey = "XDG_VIDEOS_DIR=\"";
        // The line must start with the key and its opening quote and end with a closing quote.
        // Lines that fail this are skipped, and reading goes on to later lines.
        if (!line.starts_with(kKey) || line.size() < kKey.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        // substr(5) keeps the "/", so "$HOME/Videos" becomes home + "/Videos".
        if (value.starts_with("$HOME/")) value = home + value.substr(5);
        // Relative values, and those starting with any variable other than $HOME, are passed over.
        if (value.starts_with("/")) return value;
    }
    return {};
}

}  // namespace

std::string VideosDirectory() {
    const char* variable = std::getenv("XDG_VIDEOS_DIR");
    // The environment value is returned as it stands, without the absolute-path check the file's
    // values get.
    if (variable && *variable) return variable;
    const std::string home = Home();
    if (home.empty()) return {};
    const std::string configured = VideosFromUserDirs(home);
    return configured.empty() ? home + "/Videos" : configured;
}

}  // namespace vantrel
