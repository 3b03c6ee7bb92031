/*
 * Converts the five characters & " ' < > to and from their entities. Both directions read one
 * shared table, so encoding and then decoding gives back the original text.
 */
#include "platform/html_escape.h"

#include <array>
#include <utility>

namespace vantrel {
namespace {

constexpr std::array<std::pair<char, std::string_view>, 5> kEntities{{
    {'&', "&amp;"},
    {'"', "&quot;"},
    {'\'', "&apos;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
}};

}  // namespace

std::string HtmlspecialcharsEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        std::string_view replacement;
        // The loop scans all five entries without stopping early; the plain characters all differ,
        // so at most one entry matches.
        for (const auto& [plain, entity] : kEntities) {
            if (c == plain) replacement = entity;
        }
        // An empty view means no entry matched, since every entity in the table is non-empty.
        if (replacement.empty()) {
            out += c;
        } else {
            out += replacement;
        }
    }
    return out;
}

std::string HtmlspecialcharsDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool matched = false;
        if (text[i] == '&') {
            for (const auto& [plain, entity] : kEntities) {
                // substr stops at the end of the text, so a cut-off "&am" cannot match; an unknown
                // entity such as "&foo;" keeps its '&' unchanged.
                if (text.substr(i, entity.size()) == entity) {
                    out += plain;
                    i += entity.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) out += text[i++];
    }
    return out;
}

}  // namespace vantrel
