/*
 * Fills templates by running each (find, replacement) pair through ReplaceOnePair. That function
 * walks the current text byte by byte and builds a new string, appending either the replacement or
 * the byte. Pairs apply in order, so a later pair sees the text as earlier pairs left it.
 */
#include "support/placeholders.h"

#include "platform/text_search.h"

namespace vantrel {
namespace {

std::string ReplaceOnePair(std::string_view text, std::string_view find,
                           std::string_view replacement, const PlaceholderOptions& options) {
    if (find.empty() || text.empty()) return std::string(text);
    const std::string foldedFind = options.caseSensitive ? std::string(find) : AsciiLower(find);
    const std::string foldedText = options.caseSensitive ? std::string(text) : AsciiLower(text);

    // Bytes before the start character are copied unchanged; a start of 0 or below acts as 1, the
    // first character.
    size_t at = Utf8CharacterOffset(text, options.start < 1 ? 1 : options.start);
    std::string out(text.substr(0, at));
    int replaced = 0;
    while (at < text.size()) {
        const bool mayReplace = options.count < 0 || replaced < options.count;
        // A match is compared in the folded copy at the same byte offset and is tried only at a
        // byte that begins a UTF-8 character; once count replacements are made, every remaining
        // byte is copied as is.
        if (mayReplace && !IsUtf8ContinuationByte(text[at]) &&
            std::string_view(foldedText).substr(at, foldedFind.size()) == foldedFind) {
            out.append(replacement);
            // Skipping the whole match, and writing to a separate string, keeps replaced text from
            // being scanned again.
            at += find.size();
            ++replaced;
        } else {
            out.push_back(text[at]);
            ++at;
        }
    }
    return out;
}

}  // namespace

std::string ReplacePlaceholders(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> pairs,
    PlaceholderOptions options) {
    std::string current(text);
    for (const auto& [find, replacement] : pairs) {
        current = ReplaceOnePair(current, find, replacement, options);
    }
    return current;
}

}  // namespace vantrel
