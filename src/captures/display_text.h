#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutAtCharacter(std::string_view text, size_t maxBytes);

// A title as the program shows it: control characters and the characters
// that reorder text (bidi controls) are written out as "\x07" or "\u202E",
// so that a title can never reformat a row or a terminal.
std::string DisplayableTitle(std::string_view title);

}  // namespace vantrel
