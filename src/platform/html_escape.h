#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Replaces & " ' < > with their XML/HTML entities.
std::string HtmlspecialcharsEncode(std::string_view text);

// Turns "&amp;", "&quot;", "&apos;", "&lt;" and "&gt;" back into characters in
// one left-to-right pass, so "&amp;lt;" becomes "&lt;" and not "<".
std::string HtmlspecialcharsDecode(std::string_view text);

}  // namespace vantrel
