#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel {

struct PlaceholderOptions {
    int count = -1;              // replacements per pair at most; negative: all
    int start = 0;               // character position from 1 where replacing begins; 0 counts as 1
    bool caseSensitive = false;  // by default ASCII letters match in any case
};

// Fills a template: for each (find, replacement) pair in turn, replaces the
// occurrences of find in the text as it stands after the previous pairs,
// scanning left to right; a replaced occurrence is not scanned again. An
// occurrence never begins inside a UTF-8 character. An empty find text, or an
// empty text, changes nothing.
std::string ReplacePlaceholders(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> pairs,
    PlaceholderOptions options = {});

}  // namespace vantrel
