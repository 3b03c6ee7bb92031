#pragma once

#include <string>

namespace vantrel {

// What the user gave to push, read the same in the window's address box and
// on the command line.
struct PushInput {
    enum class Kind {
        Address,  // `value` is an address the renderer fetches itself
        File,     // `value` is a local file, published by our file server
        Refused,  // `value` is why, to show before anything is sent
    };
    Kind kind = Kind::Refused;
    std::string value;
};

// Reads `text` (surrounding blanks ignored): an address with a scheme is
// taken as it is, "file://" names a local path; an existing local path
// ("~/" for the home folder) is a file; "host:port/path" or "host.name/path"
// is an address over http://. An empty text, a folder, a missing file, and
// anything else the renderer cannot fetch are refused with their reason.
PushInput ReadPushInput(const std::string& text);

// Why the local file at `path` cannot be published (a folder, missing,
// unreadable), naming it; empty when it can.
std::string LocalFileRefusal(const std::string& path);

}  // namespace vantrel
