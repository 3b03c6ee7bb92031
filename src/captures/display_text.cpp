#include "captures/display_text.h"

#include <cstdio>

namespace vantrel {

std::string CutAtCharacter(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t end = maxBytes;
    // Back to the first byte of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string DisplayableTitle(std::string_view title) {
    std::string shown;
    shown.reserve(title.size());
    for (size_t i = 0; i < title.size(); ++i) {
        const auto byte = static_cast<unsigned char>(title[i]);
        char escaped[16];
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
            continue;
        }
        // U+0080..U+009F (C2 80..C2 9F), U+200E/U+200F and U+202A..U+202E
        // (E2 80 8E/8F, AA..AE), U+2066..U+2069 (E2 81 A6..A9).
        const std::string_view rest = title.substr(i);
        unsigned codePoint = 0;
        size_t length = 0;
        // C2 followed by a byte up to 9F is taken as two bytes whose second byte equals the code
        // point: C2 85 is U+0085.
        if (rest.size() >= 2 && byte == 0xC2 && static_cast<unsigned char>(rest[1]) <= 0x9F) {
            codePoint = static_cast<unsigned char>(rest[1]);
            length = 2;
        } else if (rest.size() >= 3 && byte == 0xE2) {
            const auto second = static_cast<unsigned char>(rest[1]);
            const auto third = static_cast<unsigned char>(rest[2]);
            // Decodes a three-byte E2 sequence: E2 80 AE gives 0x2000 + (0 << 6) + 0x2E = 0x202E.
            // Other E2 characters are copied byte by byte.
            const unsigned candidate = 0x2000 + ((second & 0x3F) << 6) + (third & 0x3F);
            if ((candidate >= 0x200E && candidate <= 0x200F) ||
                (candidate >= 0x202A && candidate <= 0x202E) ||
                (candidate >= 0x2066 && candidate <= 0x2069)) {
                codePoint = candidate;
                length = 3;
            }
        }
        if (length == 0) {
            shown += title[i];
            continue;
        }
        std::snprintf(escaped, sizeof escaped, "\\u%04X", codePoint);
        shown += escaped;
        i += length - 1;
    }
    return shown;
}

}  // namespace vantrel
