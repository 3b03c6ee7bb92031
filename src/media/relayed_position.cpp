#include "media/relayed_position.h"

#include <cctype>

namespace vantrel {

std::optional<double> RelayedStartSeconds(std::string_view uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string_view path = uri.substr(scheme + 3);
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
    while (digits < path.size() && digits < 12 &&
           std::isdigit(static_cast<unsigned char>(path[digits]))) {
        milliseconds = milliseconds * 10 + (path[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits >= path.size() || path[digits] != '/') return std::nullopt;
    return static_cast<double>(milliseconds) / 1000.0;
}

void ToMediaPosition(PlaybackState& state) {
    const std::optional<double> start = RelayedStartSeconds(state.uri);
    if (!start || *start <= 0) return;
    const int offset = static_cast<int>(*start);
    if (const std::optional<int> position = ParseMediaTime(state.position))
        state.position = FormatMediaTime(*position + offset);
    if (const std::optional<int> duration = ParseMediaTime(state.duration);
        duration && *duration > 0)
        state.duration = FormatMediaTime(*duration + offset);
}

}  // namespace vantrel
