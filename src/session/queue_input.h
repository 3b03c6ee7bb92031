#pragma once

#include <string>
#include <vector>

#include "session/push_input.h"

namespace vantrel {

// Names as people order them: runs of digits by their value ("ep2" before
// "ep10"), letters without case, other bytes (UTF-8 text) as they are; equal
// names by their bytes, so the order is total.
bool NaturalLess(const std::string& a, const std::string& b);

// One item of a queue as it was given: an address, or a local file.
struct QueueEntry {
    PushInput::Kind kind = PushInput::Kind::Address;
    std::string value;
    std::string title;  // a playlist's #EXTINF title; empty when none
};

// The media files of a folder (by their extension: video, audio, playlists
// left out), in natural order; not its subfolders.
std::vector<std::string> MediaFilesIn(const std::string& folder);

// An .m3u/.m3u8 playlist file of addresses and paths, as players write them:
// a byte order mark, CRLF, comments and "#EXTINF:-1,Title" lines; relative
// entries resolved against the playlist's folder (or its address, for one
// that names it with #EXT-X-… tags: that is a stream, not a list, and gives
// nothing). "file://" entries are paths. `problem` says why nothing came.
std::vector<QueueEntry> ReadPlaylistFile(const std::string& path, std::string* problem = nullptr);

// What the user gave as several items: lines of addresses or paths (blank
// lines skipped), each a folder (its media files), a playlist file (its
// entries) or one item; what is refused goes to `refused` with why.
std::vector<QueueEntry> ReadQueueInput(const std::vector<std::string>& items,
                                       std::vector<PushInput>* refused = nullptr);

}  // namespace vantrel
