/*
 * Turns a relayed stream's address and a renderer's time-seek header into start times in seconds,
 * and shifts a renderer's reported position and length by the start that the relay address
 * carries. This lets a stream restarted partway report times within the whole media.
 * RelayedStartSeconds reads the "/r/TOKEN/sNNN/" path, ReadTimeSeekStart reads "npt=" values, and
 * ToMediaPosition applies the first to a PlaybackState's strings.
 */
#include "media/relayed_position.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text_search.h"

namespace vantrel {

std::optional<double> RelayedStartSeconds(std::string_view uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string_view path = uri.substr(scheme + 3);
    // The host is skipped by cutting at the first slash. With no slash, min with size gives an
    // empty path, which then fails the "/r/" test.
    path = path.substr(std::min(path.find('/'), path.size()));
    if (!path.starts_with("/r/")) return std::nullopt;
    path.remove_prefix(3);
    const size_t tokenEnd = path.find('/');
    if (tokenEnd == std::string_view::npos || tokenEnd == 0) return std::nullopt;
    path.remove_prefix(tokenEnd + 1);
    if (!path.starts_with('s')) return std::nullopt;
    path.remove_prefix(1);
    long long milliseconds = 0;
    size_t digits = 0;
    // At most 12 digits are read, so milliseconds cannot overflow. "s62000/" gives 62000 ms, which
    // is 62.0 s. With a 13th digit, path[12] is a digit, not '/', and the address is refused.
    while (digits < path.size() && digits < 12 &&
           std::isdigit(static_cast<unsigned char>(path[digits]))) {
        milliseconds = milliseconds * 10 + (path[digits] - '0');
        ++digits;
    }
    // The digits must be followed by a slash, so an "s62000" that ends the path does not count.
    if (digits == 0 || digits >= path.size() || path[digits] != '/') return std::nullopt;
    return static_cast<double>(milliseconds) / 1000.0;
}

std::optional<double> ReadTimeSeekStart(std::string_view header) {
    constexpr double kYear = 365.0 * 24 * 3600;
    std::string_view value = TrimSpaces(header);
    if (!value.starts_with("npt=")) return std::nullopt;
    value.remove_prefix(4);
    // Only the part before '-' is the start: "npt=0:01:02.5-10:00" keeps "0:01:02.5".
    const std::string start(value.substr(0, value.find('-')));
    if (start.empty()) return std::nullopt;
    double seconds = 0;
    size_t from = 0;
    // Each colon-separated part multiplies the total so far by 60, so "0:01:02.5" gives
    // (0*60+1)*60+2.5 = 62.5. A fourth part falls out of the loop to nullopt.
    for (int parts = 0; parts < 3; ++parts) {
        const size_t colon = start.find(':', from);
        // On the last part, colon is npos, and colon - from is large enough that substr takes the
        // rest.
        const std::string part = start.substr(from, colon - from);
        // Digits and one point only: strtod would also take "inf", "nan", "0x1p3", "1e9".
        if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos ||
            part.find('.') != part.rfind('.'))
            return std::nullopt;
        seconds = seconds * 60 + std::strtod(part.c_str(), nullptr);
        if (!std::isfinite(seconds) || seconds > kYear) return std::nullopt;
        if (colon == std::string::npos) return seconds;
        from = colon + 1;
    }
    return std::nullopt;
}

void ToMediaPosition(PlaybackState& state) {
    const std::optional<double> start = RelayedStartSeconds(state.uri);
    // With no start, or a start of zero, there is nothing to add.
    if (!start || *start <= 0) return;
    // The start is truncated to an int, as the parsed times are, so 62.5 adds 62.
    const int offset = static_cast<int>(*start);
    if (const std::optional<int> position = ParseMediaTime(state.position))
        state.position = FormatMediaTime(*position + offset);
    // An unparsed or zero length is left as it is, not replaced by the offset alone.
    if (const std::optional<int> duration = ParseMediaTime(state.duration);
        duration && *duration > 0)
        state.duration = FormatMediaTime(*duration + offset);
}

}  // namespace vantrel
