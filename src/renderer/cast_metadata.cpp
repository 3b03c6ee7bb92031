/*
 * Reads a cast's DIDL-Lite metadata into a title, a UPnP class and a MIME type, and makes titles
 * fit for storing and showing. ReadCastMetadata parses the text with Load, retrying once after
 * decoding if the text was escaped twice. It cleans the title with Unescaped and CutAtCharacter,
 * and takes the MIME type from protocolInfo via MimeTypeOf. DisplayableTitle is separate: it
 * rewrites control and direction-changing characters as visible escapes.
 */
#include "renderer/cast_metadata.h"

#include <pugixml.hpp>

#include <cstdio>

#include "platform/html_escape.h"
#include "platform/limits.h"
#include "support/xml_local_names.h"

namespace vantrel {
namespace {

bool Load(pugi::xml_document& document, std::string_view text) {
    // A DOCTYPE may declare entities; pugixml never expands them, but there is
    // no reason to read such a document at all.
    if (text.find("<!DOCTYPE") != std::string_view::npos ||
        text.find("<!ENTITY") != std::string_view::npos)
        return false;
    return document.load_buffer(text.data(), text.size(), pugi::parse_default,
                                pugi::encoding_utf8);
}

// Some Android apps escape the title's entities once more than the document
// ("Tom &amp;amp; Jerry"): decoded once more when that is what is left.
std::string Unescaped(const std::string& title) {
    // Any entity left after XML parsing triggers one more decode. So "Tom &amp;amp; Jerry" is
    // parsed to "Tom &amp; Jerry" and then decoded to "Tom & Jerry". A title with none is returned
    // as is.
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#"}) {
        if (title.find(entity) != std::string::npos) return HtmlspecialcharsDecode(title);
    }
    return title;
}

std::string MimeTypeOf(const char* protocolInfo) {
    // protocol:network:contentFormat:additionalInfo
    const std::string_view info(protocolInfo);
    const size_t first = info.find(':');
    const size_t second = first == std::string_view::npos ? first : info.find(':', first + 1);
    if (second == std::string_view::npos) return {};
    const size_t third = info.find(':', second + 1);
    // The third field, up to the next colon or the end, is the type: "http-get:*:video/mp4:*"
    // gives "video/mp4". Fewer than two colons gives empty.
    const std::string_view type = info.substr(second + 1, third == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : third - second - 1);
    // A wildcard content format names no type, so it is reported as empty.
    return type == "*" ? std::string() : std::string(type);
}

}  // namespace

CastMetadata ReadCastMetadata(std::string_view metadata) {
    CastMetadata read;
    // Empty or oversized metadata returns every field empty without being parsed.
    if (metadata.empty() || metadata.size() > limits::kMaxCastMetadataBytes) return read;
    pugi::xml_document document;
    bool loaded = Load(document, metadata) && FindDescendant(document, "DIDL-Lite");
    std::string unescaped;
    if (!loaded && metadata.find("&lt;") != std::string_view::npos) {
        // Escaped twice: the SOAP reader's decoding left "&lt;DIDL-Lite ...".
        unescaped = HtmlspecialcharsDecode(std::string(metadata));
        loaded = Load(document, unescaped) && FindDescendant(document, "DIDL-Lite");
    }
    if (!loaded) return read;
    const pugi::xml_node item = FindDescendant(document, "item");
    // An item is preferred, and a container is used when there is none. Missing elements leave
    // their fields empty, since pugixml gives empty text and values for null nodes.
    const pugi::xml_node from = item ? item : FindDescendant(document, "container");
    read.title = CutAtCharacter(Unescaped(FindDescendant(from, "title").text().get()),
                                limits::kMaxCaptureTitleBytes);
    // The class and MIME type are capped at 128 bytes, also on a character boundary.
    read.upnpClass = CutAtCharacter(FindDescendant(from, "class").text().get(), 128);
    read.mimeType =
        CutAtCharacter(MimeTypeOf(FindDescendant(from, "res").attribute("protocolInfo").value()), 128);
    return read;
}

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
        // ASCII control bytes and DEL become "\xNN", so a newline shows as "\x0A".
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
        if (rest.size() >= 2 && byte == 0xC2 && static_cast<unsigned char>(rest[1]) <= 0x9F) {
            codePoint = static_cast<unsigned char>(rest[1]);
            length = 2;
        } else if (rest.size() >= 3 && byte == 0xE2) {
            const auto second = static_cast<unsigned char>(rest[1]);
            const auto third = static_cast<unsigned char>(rest[2]);
            // The low six bits of the two trailing bytes are reassembled under 0x2000. E2 80 AE
            // gives 0x202E, and E2 81 A6 gives 0x2066. Only the listed ranges are escaped.
            const unsigned candidate = 0x2000 + ((second & 0x3F) << 6) + (third & 0x3F);
            if ((candidate >= 0x200E && candidate <= 0x200F) ||
                (candidate >= 0x202A && candidate <= 0x202E) ||
                (candidate >= 0x2066 && candidate <= 0x2069)) {
                codePoint = candidate;
                length = 3;
            }
        }
        if (length == 0) {
            // Every other byte, including other UTF-8 sequences, is copied unchanged one byte at a
            // time.
            shown += title[i];
            continue;
        }
        std::snprintf(escaped, sizeof escaped, "\\u%04X", codePoint);
        shown += escaped;
        // This skips the remaining bytes of the sequence just escaped, since the loop adds one
        // more.
        i += length - 1;
    }
    return shown;
}

}  // namespace vantrel
