/*
 * Implements header replacement and file answers for ServerResponse; its other members are inline.
 */
#include "platform/server_response.h"

#include "platform/ascii_case.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vantrel {

// The first matching header keeps its position and the name's case as first set, and only its
// value changes.
void ServerResponse::SetHeader(std::string_view name, std::string_view value) {
    for (auto& [key, existing] : headers_) {
        if (EqualsIgnoringAsciiCase(key, name)) {
            existing = value;
            return;
        }
    }
    headers_.emplace_back(name, value);
}

bool ServerResponse::SendFile(const std::string& path) {
    if (path.empty()) return false;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return false;
    struct stat info {};
    // fstat is asked of the opened descriptor, not the path, so the check and the later send
    // concern the same file. Directories, pipes and devices are refused.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Only a successful call replaces file_, so a failed call leaves any earlier file in place.
    file_ = std::move(fd);
    fileSize_ = static_cast<uint64_t>(info.st_size);
    filePath_ = path;
    return true;
}

}  // namespace vantrel
