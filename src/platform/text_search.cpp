/*
 * Small text helpers for scraped pages and program output: extraction between markers with UTF-8
 * character positions, ASCII case-insensitive search, lower-casing and trimming. TextBetween turns
 * its start position into a byte offset with Utf8CharacterOffset, then searches with find or
 * FindIgnoringCase.
 */
#include "platform/text_search.h"

#include <algorithm>

namespace vantrel {
namespace {

constexpr std::string_view kQuotePlaceholder = "#引号";

// Replaces each kQuotePlaceholder in a marker with a double quote, so a marker of "id=" followed
// by the placeholder becomes id= followed by a quote.
std::string ExpandQuotes(std::string_view marker) {
    std::string out;
    size_t from = 0;
    for (size_t at; (at = marker.find(kQuotePlaceholder, from)) != std::string_view::npos;) {
        out.append(marker.substr(from, at - from)).push_back('"');
        from = at + kQuotePlaceholder.size();
    }
    out.append(marker.substr(from));
    return out;
}

// Only A to Z change, so bytes of UTF-8 sequences are never altered.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Steps over one lead byte and its continuation bytes per character. For example, with "aé b" and
// position 3, 'a' moves the offset to 1 and 'é' to 3, and 3, the offset of the space, is returned.
// A position of 1 or less gives 0.
size_t Utf8CharacterOffset(std::string_view text, int position) {
    size_t offset = 0;
    for (int character = 1; character < position && offset < text.size(); ++character) {
        ++offset;
        while (offset < text.size() && IsUtf8ContinuationByte(text[offset])) ++offset;
    }
    return offset;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

size_t FindIgnoringCase(std::string_view haystack, std::string_view needle, size_t from) {
    // A start past the end finds nothing. An empty needle is found at `from`, because std::search
    // then returns its first position.
    if (from > haystack.size()) return std::string_view::npos;
    auto equal = [](char a, char b) { return LowerAscii(a) == LowerAscii(b); };
    auto found = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(),
                             needle.begin(), needle.end(), equal);
    return found == haystack.end() && !needle.empty()
               ? std::string_view::npos
               : static_cast<size_t>(found - haystack.begin());
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        int start, bool caseInsensitive) {
    const std::string leftMarker = ExpandQuotes(left);
    const std::string rightMarker = ExpandQuotes(right);
    auto find = [&](std::string_view needle, size_t from) {
        return caseInsensitive ? FindIgnoringCase(text, needle, from) : text.find(needle, from);
    };
    // The right marker is searched from the start of the content, so it cannot overlap the left
    // one. For example, "a[b]c" with "[" and "]" gives "b", while "[]" gives an empty result, the
    // same as a missing marker.
    const size_t leftAt = find(leftMarker, Utf8CharacterOffset(text, start < 1 ? 1 : start));
    if (leftAt == std::string_view::npos) return {};
    const size_t contentAt = leftAt + leftMarker.size();
    const size_t rightAt = find(rightMarker, contentAt);
    if (rightAt == std::string_view::npos) return {};
    return std::string(text.substr(contentAt, rightAt - contentAt));
}

std::string_view TrimBlanks(std::string_view text) {
    // A text made only of blanks gives an empty view.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string LastLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text.substr(text.rfind('\n') + 1));
}

}  // namespace vantrel
