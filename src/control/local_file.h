#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Ten digits that change every second: the seconds from 1970-01-01 08:00:00
// to now, both read as local time (the Unix time in a UTC+8 zone).
std::string TimestampText();

// The same for a given local time and milliseconds (for tests).
std::string TimestampTextFor(long long localSecondsSinceEpoch, int milliseconds);

// True when `path` names a regular file this process can read.
bool IsReadableFile(const std::string& path);

// "http://" + local address + ":" + port + "/1?" + timestamp: every
// publication's address differs, and none carries the file's name.
std::string PublishedAddress(const std::string& localAddress, int port,
                             const std::string& timestamp);

}  // namespace vantrel
