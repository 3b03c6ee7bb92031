#pragma once

#include <string>
#include <vector>

namespace vantrel {

// The options ffprobe and ffmpeg read `input` with: only the protocols it
// needs (a remote playlist cannot make them read local files, a local one
// cannot make them fetch), and for an address a bound on silent I/O.
std::vector<std::string> InputOptions(const std::string& input);

// `input` as they are to be given it: "file:" before a local path keeps one
// that starts with "-" or holds ":" from being read as an option or a protocol.
std::string InputName(const std::string& input);

}  // namespace vantrel
