/*
 * Holds one parsed JSON value and reads parts of it by a JavaScript-like path. Load parses without
 * exceptions. Find walks names joined by dots, bracketed array indexes and quoted keys. GetText
 * returns what Find reached, either as compact JSON or as JavaScript's String() would write it. A
 * missing member, a bad index or a malformed path gives an empty text.
 */
#include "support/json_document.h"

#include <charconv>
#include <cmath>

namespace vantrel {
namespace {

using Json = nlohmann::json;

std::string Compact(const Json& value) {
    // Indent -1 writes one line. Invalid UTF-8 is replaced rather than thrown on.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// JavaScript's String(value) for the values JSON can hold.
std::string ScriptText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get_ref<const std::string&>();
        case Json::value_t::null:
        case Json::value_t::discarded:
            return {};
        case Json::value_t::object:
            return "[object Object]";
        case Json::value_t::array: {
            std::string joined;
            for (size_t i = 0; i < value.size(); ++i) {
                if (i > 0) joined += ',';
                joined += ScriptText(value[i]);
            }
            return joined;
        }
        case Json::value_t::number_float: {
            const double number = value.get<double>();
            // Whole numbers below 1e21 print without a fraction, as JavaScript does: 3.0 gives
            // "3", while 2.5 and 1e21 fall through to the JSON form.
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e21) {
                char buffer[32];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, number,
                                               std::chars_format::fixed, 0);
                return std::string(buffer, end.ptr);
            }
            return Compact(value);
        }
        default:
            // Booleans and integers read the same in JSON as in String().
            return Compact(value);
    }
}

}  // namespace

bool JsonDocument::Load(std::string_view json) {
    value_ = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    // A parse failure yields a discarded value, which becomes null. A document that is just `null`
    // also returns false.
    if (value_.is_discarded()) value_ = nullptr;
    return !value_.is_null();
}

const Json* JsonDocument::Find(std::string_view path) const {
    const Json* node = &value_;
    // Example: "a.b[0]['c d']" reads member a, then b, then array index 0, then the key "c d". An
    // empty path returns the root.
    while (!path.empty()) {
        if (path.front() == '[') {
            const size_t close = path.find(']');
            if (close == std::string_view::npos) return nullptr;
            const std::string_view inside = path.substr(1, close - 1);
            path.remove_prefix(close + 1);
            if (node->is_array()) {
                size_t index = 0;
                const auto [end, error] =
                    std::from_chars(inside.data(), inside.data() + inside.size(), index);
                // The whole text must be digits within the array's size. "1x", "-1" and "" fail,
                // and so does index 3 of a three-element array.
                if (error != std::errc() || end != inside.data() + inside.size() ||
                    index >= node->size()) {
                    return nullptr;
                }
                node = &(*node)[index];
            } else if (node->is_object()) {
                // obj["key"] and obj['key'] read a member, as in JavaScript.
                if (inside.size() < 2 || (inside.front() != '"' && inside.front() != '\'') ||
                    inside.back() != inside.front()) {
                    return nullptr;
                }
                auto member = node->find(std::string(inside.substr(1, inside.size() - 2)));
                if (member == node->end()) return nullptr;
                node = &*member;
            } else {
                return nullptr;
            }
            continue;
        }
        if (path.front() == '.') path.remove_prefix(1);
        // The name runs up to the next dot or bracket, so "list[2]" reads "list" and leaves "[2]"
        // for the next round.
        const size_t end = path.find_first_of(".[");
        const std::string name(path.substr(0, end));
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end);
        if (!node->is_object()) return nullptr;
        auto member = node->find(name);
        if (member == node->end()) return nullptr;
        node = &*member;
    }
    return node;
}

std::string JsonDocument::GetText(std::string_view path, bool asJson) const {
    const Json* value = Find(path);
    // A path that matches nothing gives the same empty text as a null value in script form.
    if (!value) return {};
    return asJson ? Compact(*value) : ScriptText(*value);
}

}  // namespace vantrel
