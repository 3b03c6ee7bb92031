#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A text file's bytes read as UTF-8, and the character set they were in.
struct DecodedText {
    std::string text;     // UTF-8, without a byte order mark
    std::string charset;  // "UTF-8", "UTF-16LE", "GB18030", "Big5", ...
};

// Reads a text file of unknown character set, as subtitle files come: a byte
// order mark (UTF-8, UTF-16LE/BE) decides; else valid UTF-8 is UTF-8; else
// UTF-16 without a mark is known by its NUL bytes; else the legacy set ICU's
// detector finds likeliest among those Chinese files use (GB18030, which
// covers GBK and GB2312, and Big5), then any it knows. Nothing when no set
// reads the bytes.
std::optional<DecodedText> DecodeText(std::string_view bytes);

}  // namespace vantrel
