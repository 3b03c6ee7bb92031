#pragma once

#include <string>

#include "support/words.h"

namespace vantrel {

// What the user gave to push, read the same in the window's address box and
// on the command line.
struct PushInput {
    enum class Kind {
        Address,  // `value` is an address the renderer fetches itself
        File,     // `value` is a local file, published by our file server
        Refused,  // `refusal` says why, before anything is sent; `value` is what
                  // was refused (a path, the text), when there is something to name
    };
    Kind kind = Kind::Refused;
    std::string value;
    Words refusal;
};

// Reads `text` (surrounding blanks ignored): an address with a scheme is
// taken as it is, "file://" names a local path; an existing local path
// ("~/" for the home folder) is a file; "host:port/path" or "host.name/path"
// is an address over http://. An empty text, a folder, a missing file, and
// anything else the renderer cannot fetch are refused with their reason.
PushInput ReadPushInput(const std::string& text);

// The local file at `path` as a push takes it: File, or Refused when it
// cannot be published (a folder, missing, unreadable).
PushInput LocalFileInput(const std::string& path);

}  // namespace vantrel
