#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vantrel {

// The headers of one SSDP datagram, looked up by name in any letter case.
class HeaderMap {
public:
    // Adds the "Name: value" lines of `text` (split at CR LF only); lines
    // without a colon, such as the start line, are skipped. Names are stored
    // upper-cased and untrimmed; values without surrounding spaces (ASCII and
    // ideographic); a later line of the same name wins.
    void Parse(std::string_view text);
    // The value for `name` in any case, or empty text.
    std::string Get(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> headers_;  // upper-cased names
};

}  // namespace vantrel
