/*
 * Creates a temporary file, readable only by this user, holding the given bytes, and removes it
 * when its owning object goes. The object holds only the path, and an empty path marks an object
 * that was moved from.
 */
#include "platform/temp_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/unique_fd.h"

namespace vantrel {

std::optional<TempFile> TempFile::Write(std::string_view bytes, const std::string& suffix) {
    const char* folder = std::getenv("TMPDIR");
    // With TMPDIR unset or empty, "/tmp" is used. For example, suffix ".srt" gives the pattern
    // "/tmp/vantrel-XXXXXX.srt", whose six X characters mkstemps replaces.
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/vantrel-XXXXXX";
    pattern += suffix;
    // mkstemps rewrites the name in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkstemps makes the file 0600 and never opens one that exists.
    const UniqueFd file(mkstemps(path.data(), static_cast<int>(suffix.size())));
    if (!file.Valid()) return std::nullopt;
    // The object exists before the first write, so every failed write path removes the file.
    TempFile made(path.data());
    // Loops because write may take fewer bytes than asked.
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
        if (written <= 0) return std::nullopt;  // `made` removes it
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return made;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        // The file this object held is removed before it takes the other object's path.
        if (!path_.empty()) ::unlink(path_.c_str());
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempFile::~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace vantrel
