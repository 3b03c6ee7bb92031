#include "captures/wrapped_address.h"

#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/limits.h"
#include "platform/percent_encoding.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

// Query parameters that wrapping proxies name the real address by. Others
// are not looked into: a CDN address's "?referer=https://..." is no media.
constexpr std::array<std::string_view, 17> kAddressParameters{
    "src",  "url",      "u",    "uri",    "link",   "target", "play", "playurl", "video",
    "vurl", "videourl", "addr", "source", "stream", "file",   "m3u8", "real"};

// Base64 shorter than "http://a.b" encoded is no address.
constexpr size_t kShortestEncoded = 14;
constexpr int kMaxUnwraps = 3;

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Standard or URL-safe base64, padding optional; nothing when any other
// character is in it.
std::optional<std::string> Base64Decoded(std::string_view text) {
    while (text.ends_with('=')) text.remove_suffix(1);
    if (text.size() < kShortestEncoded || text.size() % 4 == 1) return std::nullopt;
    std::string decoded;
    decoded.reserve(text.size() * 3 / 4);
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = Base64Value(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return decoded;
}

// An http(s) address a player could open: a host, no spaces or control
// characters, valid UTF-8, not too long.
bool IsMediaAddress(const std::string& text) {
    const std::string lower = AsciiLower(text.substr(0, 8));
    const size_t schemeEnd = lower.starts_with("https://")  ? 8
                             : lower.starts_with("http://") ? 7
                                                            : 0;
    if (schemeEnd == 0 || text.size() <= schemeEnd || text.size() > limits::kMaxCaptureAddressBytes)
        return false;
    if (text[schemeEnd] == '/' || text[schemeEnd] == '?' || text[schemeEnd] == '#') return false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    }
    return ValidUtf8(text) == text;
}

// The address a parameter's value or a path segment holds: percent-decoded
// as it stands, or base64 (percent-decoded first: "%3D" padding).
std::string AddressIn(const std::string& value) {
    const std::string decoded = PercentDecoded(value);
    if (IsMediaAddress(decoded)) return decoded;
    if (const std::optional<std::string> fromBase64 = Base64Decoded(decoded)) {
        // A base64 text of a percent-encoded address, as some apps send it.
        for (const std::string& candidate : {*fromBase64, PercentDecoded(*fromBase64)}) {
            if (IsMediaAddress(candidate)) return candidate;
        }
    }
    return {};
}

std::string InnerAddressOnce(const std::string& address) {
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos) return {};
    const size_t pathStart = address.find_first_of("/?#", schemeEnd + 3);
    if (pathStart == std::string::npos) return {};
    const size_t fragment = address.find('#', pathStart);
    const std::string_view rest = std::string_view(address).substr(pathStart, fragment - pathStart);
    const size_t queryStart = rest.find('?');
    const std::string_view query =
        queryStart == std::string_view::npos ? std::string_view() : rest.substr(queryStart + 1);
    for (size_t from = 0; from < query.size();) {
        const size_t end = std::min(query.find('&', from), query.size());
        const std::string_view parameter = query.substr(from, end - from);
        from = end + 1;
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string name =
            AsciiLower(PercentDecoded(std::string(parameter.substr(0, equals))));
        bool known = false;
        for (std::string_view wanted : kAddressParameters) known = known || name == wanted;
        if (!known) continue;
        const std::string found = AddressIn(std::string(parameter.substr(equals + 1)));
        if (!found.empty()) return found;
    }
    // "/proxy/aHR0cHM6Ly9jZG4uZXhhbXBsZS9hLm0zdTg=/index.m3u8"
    const std::string_view path = rest.substr(0, queryStart);
    for (size_t from = 0; from < path.size();) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string segment(path.substr(from, end - from));
        from = end + 1;
        if (segment.size() < kShortestEncoded) continue;
        const std::optional<std::string> decoded = Base64Decoded(PercentDecoded(segment));
        if (decoded && IsMediaAddress(*decoded)) return *decoded;
    }
    return {};
}

}  // namespace

std::string InnerAddress(const std::string& address) {
    std::string inner;
    for (int unwraps = 0; unwraps < kMaxUnwraps; ++unwraps) {
        std::string deeper = InnerAddressOnce(inner.empty() ? address : inner);
        if (deeper.empty()) break;
        inner = std::move(deeper);
    }
    return inner;
}

}  // namespace vantrel
