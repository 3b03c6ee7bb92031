/*
 * Parses SSDP header lines into a map that ignores letter case, and looks values up in it.
 */
#include "ssdp/header_map.h"

#include <algorithm>

namespace vantrel {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000

// Only ASCII a to z change, so the bytes of UTF-8 names stay as they are.
std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return upper;
}

std::string_view TrimSsdpSpaces(std::string_view value) {
    // Loops until a pass removes nothing, so a mixed run such as space, U+3000, space is stripped
    // from both ends.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        if (value.starts_with(' ')) {
            value.remove_prefix(1);
            trimmed = true;
        } else if (value.starts_with(kIdeographicSpace)) {
            value.remove_prefix(kIdeographicSpace.size());
            trimmed = true;
        }
        if (value.ends_with(' ')) {
            value.remove_suffix(1);
            trimmed = true;
        } else if (value.ends_with(kIdeographicSpace)) {
            value.remove_suffix(kIdeographicSpace.size());
            trimmed = true;
        }
    }
    return value;
}

}  // namespace

void HeaderMap::Parse(std::string_view text) {
    size_t from = 0;
    // The <= admits a last line without CR LF. With "A: 1\r\n", the loop reads "A: 1", then from
    // is 6, find gives npos, and the empty line is skipped before from becomes 8.
    while (from <= text.size()) {
        size_t end = text.find("\r\n", from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        // Splits at the first colon, so a value such as a LOCATION URL keeps its own colons.
        if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            headers_[UpperAscii(line.substr(0, colon))] =
                std::string(TrimSsdpSpaces(line.substr(colon + 1)));
        }
        from = end + 2;
    }
}

std::string HeaderMap::Get(std::string_view name) const {
    // The name is upper-cased as the stored keys are, so "st" finds "ST".
    const auto found = headers_.find(UpperAscii(name));
    return found == headers_.end() ? std::string() : found->second;
}

}  // namespace vantrel
