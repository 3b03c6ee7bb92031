/*
 * Formats a capture's millisecond time as local time text, dropping the milliseconds;
 * CaptureTimeText fixes the format rows use.
 */
#include "captures/capture_record.h"

#include <ctime>

namespace vantrel {

std::string LocalTimeText(int64_t timeMs, const char* format) {
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // A format too long for 64 bytes makes strftime return 0: empty text.
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

std::string CaptureTimeText(int64_t timeMs) {
    return LocalTimeText(timeMs, "%Y-%m-%d %H:%M:%S");
}

}  // namespace vantrel
