#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The text strictly between the first `left` at or after character position
// `start` (from 1; 0 counts as 1) and the first `right` after it; empty when
// either is missing. In both markers "#引号" stands for a double quote.
// Positions count UTF-8 characters; case is ignored (ASCII) when asked.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        int start = 0, bool caseInsensitive = false);

// Byte offset of the first `needle` in `haystack` at or after `from`, with
// ASCII letters compared without case; npos when absent.
size_t FindIgnoringCase(std::string_view haystack, std::string_view needle, size_t from = 0);

// Byte offset of UTF-8 character `position` (counted from 1) in `text`; the
// text's size when the text is shorter.
size_t Utf8CharacterOffset(std::string_view text, int position);

// True for the second and later bytes of a UTF-8 sequence.
inline bool IsUtf8ContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Lower-cases ASCII letters; other bytes, UTF-8 sequences included, stay.
std::string AsciiLower(std::string_view text);

// Without spaces at either end (only the space character, as the callers mean).
std::string_view TrimSpaces(std::string_view text);

// Without blanks (space, tab, CR, LF) at either end.
std::string_view TrimBlanks(std::string_view text);

// The last line of a program's standard error, without its line end; empty
// when it wrote nothing.
std::string LastLine(std::string_view text);

}  // namespace vantrel
