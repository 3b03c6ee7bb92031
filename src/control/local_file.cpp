/*
 * Makes the time-stamp text and the "/1?" addresses that FileServer gives to renderers, and checks
 * that a path names a readable regular file.
 */
#include "control/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "platform/unique_fd.h"

namespace vantrel {

std::string TimestampTextFor(long long localSecondsSinceEpoch, int milliseconds) {
    constexpr long long kEpochOffset = 8 * 3600;  // the epoch is 1970-01-01 08:00:00
    std::string text = std::to_string(localSecondsSinceEpoch - kEpochOffset);
    // Adding 1000 keeps leading zeros: 7 gives "1007", then "007".
    const std::string millis = std::to_string(1000 + (milliseconds % 1000)).substr(1);
    text += millis;
    // The text is cut or padded to ten characters: 1700028800 local seconds give "1700000000" plus
    // "007", cut back to "1700000000". Milliseconds appear only while the seconds have fewer than
    // ten digits.
    text.resize(10, '0');
    return text;
}

std::string TimestampText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // The local wall-clock time counted as if it were UTC.
    return TimestampTextFor(static_cast<long long>(::timegm(&local)), milliseconds);
}

bool IsReadableFile(const std::string& path) {
    if (path.empty()) return false;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // Opening the file, not only stat-ing it, shows this process can read it; a directory may open
    // but fails S_ISREG.
    return fd.Valid() && ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string PublishedAddress(const std::string& localAddress, int port,
                             const std::string& timestamp) {
    return "http://" + localAddress + ":" + std::to_string(port) + "/1?" + timestamp;
}

}  // namespace vantrel
