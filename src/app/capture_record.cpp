/*
 * Formats a capture's millisecond timestamp as local calendar time to the second, for printed
 * capture lists.
 */
#include "app/capture_record.h"

#include <ctime>

namespace vantrel {

std::string CaptureTimeText(int64_t timeMs) {
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace vantrel
