#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::fuzz {

// The fuzz input as text, and split into parts at each "\x01" so that one
// input can drive functions of several arguments.
inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::vector<std::string> Parts(std::string_view text, size_t count) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (parts.size() + 1 < count) {
        const size_t at = text.find('\x01', from);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.emplace_back(text.substr(std::min(from, text.size())));
    parts.resize(count);
    return parts;
}

}  // namespace vantrel::fuzz
