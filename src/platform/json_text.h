#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vantrel {

// Objects keep their members in insertion order, as scripts reading the
// output expect them.
using Json = nlohmann::ordered_json;

// `value` as JSON text, compact or indented by `indent` spaces. Texts from
// the network may hold invalid UTF-8: replaced by U+FFFD, never thrown.
inline std::string JsonText(const Json& value, int indent = -1) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vantrel
