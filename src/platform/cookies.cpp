/*
 * Handles cookie headers as plain text. CookiesFromHeaders takes the name=value pair from each
 * Set-Cookie line of raw response headers. MergeCookies combines a sent Cookie string with
 * received cookies: elements are compared by name, and a received cookie replaces a sent one of
 * the same name. The private helpers split, join and strip spaces for both.
 */
#include "platform/cookies.h"

#include <algorithm>
#include <vector>

#include "platform/text_search.h"

namespace vantrel {
namespace {

// Example: Split("a;;b", ";") gives "a", "" and "b", and an empty text gives one empty part, so
// callers remove empties themselves.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string_view::npos;) {
        parts.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.emplace_back(text.substr(from));
    return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string WithoutSpaces(std::string_view text) {
    std::string out(text);
    // Every space goes, including any inside a value.
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

std::string CookieName(std::string_view element) {
    // The name is everything before the first '='; an element without '=' is a name as a whole.
    return std::string(TrimSpaces(element.substr(0, element.find('='))));
}

std::vector<std::string> NonEmptyElements(std::string_view cookies) {
    std::vector<std::string> elements = Split(WithoutSpaces(cookies), ";");
    // Removes the empty parts that ";;" or a trailing ";" leave.
    std::erase(elements, std::string());
    return elements;
}

}  // namespace

std::string CookiesFromHeaders(std::string_view rawHeaders) {
    constexpr std::string_view kMarker = "Set-Cookie:";
    std::vector<std::string> cookies;
    for (const std::string& line : Split(rawHeaders, "\r\n")) {
        // Only lines containing "Set-Cookie" with exactly this capitalization are taken.
        if (line.find("Set-Cookie") == std::string::npos) continue;
        std::string cookie;
        // Attributes follow the first ';', so the cookie is the text TextBetween finds between the
        // marker and that ';'.
        if (line.find(';') != std::string::npos) {
            cookie = TextBetween(line, kMarker, ";");
        } else {
            cookie = line;
            // A line without attributes is kept as a whole, with every occurrence of the marker
            // removed regardless of case.
            for (size_t at; (at = FindIgnoringCase(cookie, kMarker)) != std::string::npos;) {
                cookie.erase(at, kMarker.size());
            }
        }
        cookies.emplace_back(TrimSpaces(cookie));
    }
    return Join(cookies, "; ");
}

std::string MergeCookies(std::string_view sent, std::string_view received) {
    // Received cookies come first. Example: sent "a=1; b=2" and received "a=3" give "a=3; b=2".
    std::vector<std::string> merged = NonEmptyElements(received);
    for (const std::string& element : NonEmptyElements(sent)) {
        const std::string name = CookieName(element);
        const bool receivedAlready = std::any_of(
            merged.begin(), merged.end(), [&](const auto& r) { return CookieName(r) == name; });
        if (!receivedAlready) merged.push_back(element);
    }
    std::vector<std::string> kept;
    for (const std::string& element : merged) {
        // Cookies marked "=deleted" are dropped, and exact repeats keep only their first place.
        if (element.ends_with("=deleted")) continue;
        if (std::find(kept.begin(), kept.end(), element) != kept.end()) continue;
        kept.push_back(element);
    }
    return Join(kept, "; ");
}

}  // namespace vantrel
