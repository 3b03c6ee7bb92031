#include "session/push_input.h"

#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "control/local_file.h"
#include "platform/text_search.h"
#include "session/messages.h"

namespace vantrel {
namespace {

std::string WithHomeExpanded(const std::string& path) {
    const char* home = std::getenv("HOME");
    // Only "~" or "~/..." expand; "~user" and texts with HOME unset or empty stay as they are.
    if (home && *home && (path == "~" || path.starts_with("~/"))) return home + path.substr(1);
    return path;
}

PushInput Refused(const Words& why, const std::string& what = {}) {
    return {PushInput::Kind::Refused, what, why};
}

// "10.91.0.1:8000/tone.wav", "tv:8000", "example.com/live.m3u8": a host
// with a port, or a dotted host with a path ("film.mkv" alone is a file's
// name, not a host).
bool LooksLikeHostAndPath(const std::string& text) {
    // "tv:8000" matches the port branch and "example.com/live.m3u8" the dotted branch; "film.mkv"
    // matches neither, because the dotted branch needs a slash.
    static const std::regex kHostAndPath(
        R"([A-Za-z0-9.-]+:[0-9]{1,5}(/.*)?|[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+/.*)");
    return std::regex_match(text, kHostAndPath);
}

}  // namespace

PushInput LocalFileInput(const std::string& path) {
    struct stat status {};
    // A folder is checked first so that it gets its own reason rather than "unreadable".
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return Refused(messages::kFolderNotFile, path);
    if (!IsReadableFile(path)) return Refused(messages::kFileUnreadable, path);
    return {PushInput::Kind::File, path, {}};
}

PushInput ReadPushInput(const std::string& text) {
    std::string input(TrimBlanks(text));
    if (input.empty()) return Refused(messages::kEnterAddress);
    if (input.starts_with("file://")) input = input.substr(7);
    if (input.find("://") != std::string::npos) return {PushInput::Kind::Address, input, {}};
    const std::string path = WithHomeExpanded(input);
    // An existing path wins over the host pattern, so a local file named like "tv:8000" is pushed
    // as a file.
    if (struct stat status{}; ::stat(path.c_str(), &status) == 0) return LocalFileInput(path);
    if (LooksLikeHostAndPath(input)) return {PushInput::Kind::Address, "http://" + input, {}};
    // A path-like text that does not exist is refused as unreadable and named by its expanded
    // path.
    if (input.starts_with("/") || input.starts_with("~") || input.starts_with("."))
        return Refused(messages::kFileUnreadable, path);
    return Refused(messages::kNotAnAddress, input);
}

}  // namespace vantrel
