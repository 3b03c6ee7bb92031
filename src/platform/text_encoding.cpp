/*
 * Turns bytes from the network into valid UTF-8 by copying each well-formed sequence and putting
 * the replacement character in place of each byte that does not start one.
 */
#include "platform/text_encoding.h"

namespace vantrel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at the start of `bytes`, or 0.
size_t ValidSequenceLength(std::string_view bytes) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    // Leads 0x80 to 0xC1 and 0xF5 to 0xFF are rejected: these are continuation bytes, overlong
    // two-byte forms and starts beyond the Unicode range.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondMin = 0xA0;  // no overlong forms
        if (lead == 0xED) secondMax = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondMin = 0x90;
        if (lead == 0xF4) secondMax = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off at the end is invalid, e.g. a lone 0xE2 as the last byte.
    if (bytes.size() < length) return 0;
    // Only the second byte has narrowed bounds. For example, E0 80 80 fails here because 0x80 is
    // below 0xA0.
    if (byte(1) < secondMin || byte(1) > secondMax) return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string ValidUtf8UpToNul(std::string_view bytes) {
    return ValidUtf8(bytes.substr(0, bytes.find('\0')));
}

std::string ValidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t length = bytes.front() == '\0' ? 0 : ValidSequenceLength(bytes);
        // A failure drops only one byte, so the bytes after a bad lead are examined again; "\xC3("
        // becomes the replacement followed by "(". The output can grow to three times the input.
        if (length == 0) {
            text.append(kReplacement);
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

}  // namespace vantrel
