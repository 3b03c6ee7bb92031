/*
 * Wraps an ordered JSON object as a string-keyed map whose lookups also accept paths such as
 * "a.b[2].c", with array indices counted from 1. Find resolves an expression to a node, trying the
 * whole text as a literal key first; GetString and Count build on it. Setters write top-level keys
 * only, and FromJSON merges a parsed object over the existing members.
 */
#include "platform/kv_map.h"

#include <charconv>

#include "platform/kv_list.h"

namespace vantrel {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Texts from the network may hold invalid UTF-8; dumping must never throw.
std::string Dump(const OrderedJson& value, int indent) {
    return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

// Strings come back without quotes and null gives empty text; numbers, booleans, objects and
// arrays give compact JSON, so 2.5 becomes "2.5".
std::string ValueText(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::value_t::string:
            return value.get_ref<const std::string&>();
        case OrderedJson::value_t::null:
        case OrderedJson::value_t::discarded:
            return {};
        default:
            return Dump(value, -1);
    }
}

// Parses one "[n]" at the front of `rest`; n counts from 1.
bool TakeIndex(std::string_view& rest, size_t& index) {
    if (rest.empty() || rest.front() != '[') return false;
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view digits = rest.substr(1, close - 1);
    size_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Rejects "[]", "[0]" and "[2x]"; "[12]" yields 12 and consumes the brackets.
    if (error != std::errc() || end != digits.data() + digits.size() || value == 0) return false;
    index = value;
    rest.remove_prefix(close + 1);
    return true;
}

}  // namespace

KvMap::KvMap() : json_(OrderedJson::object()) {}

KvMap KvMap::FromJsonValue(OrderedJson value) {
    KvMap map;
    // Any non-object value gives an empty map.
    if (value.is_object()) map.json_ = std::move(value);
    return map;
}

const OrderedJson* KvMap::Find(std::string_view expr) const {
    // "//a.b" and "a.b" reach the same node.
    if (expr.starts_with("//")) expr.remove_prefix(2);
    if (expr.empty()) return nullptr;
    // A key literally named "a.b" is found here before any descent into "a" and then "b".
    if (auto exact = json_.find(std::string(expr)); exact != json_.end()) return &*exact;

    const OrderedJson* node = &json_;
    std::string_view rest = expr;
    while (!rest.empty()) {
        // Each name runs up to the next '.' or '['; the brackets that follow are then read as
        // indices.
        const size_t end = rest.find_first_of(".[");
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (!name.empty()) {
            if (!node->is_object()) return nullptr;
            auto member = node->find(std::string(name));
            if (member == node->end()) return nullptr;
            node = &*member;
        }
        size_t index = 0;
        while (!rest.empty() && rest.front() == '[') {
            if (!TakeIndex(rest, index)) return nullptr;
            // Since index is at least 1, index - 1 cannot underflow. For a 2-element array "[2]"
            // picks element 1 and "[3]" fails.
            if (!node->is_array() || index > node->size()) return nullptr;
            node = &(*node)[index - 1];
        }
        if (!rest.empty()) {
            // After a name and its indices only a '.' may follow, and a trailing "." makes the
            // whole lookup fail.
            if (rest.front() != '.') return nullptr;
            rest.remove_prefix(1);
            if (rest.empty()) return nullptr;
        }
    }
    return node;
}

std::string KvMap::GetString(std::string_view expr) const {
    const OrderedJson* value = Find(expr);
    return value ? ValueText(*value) : std::string{};
}

void KvMap::SetString(std::string_view key, std::string_view value) {
    json_[std::string(key)] = std::string(value);
}

void KvMap::Set(std::string_view key, double value) {
    json_[std::string(key)] = value;
}

void KvMap::Set(std::string_view key, const KvMap& value) {
    json_[std::string(key)] = value.json_;
}

void KvMap::Set(std::string_view key, const KvList& value) {
    json_[std::string(key)] = value.Json();
}

int KvMap::Count(std::string_view expr) const {
    const OrderedJson* value = Find(expr);
    // A missing path and a non-array value both count 0, the same as an empty array.
    return value && value->is_array() ? static_cast<int>(value->size()) : 0;
}

std::vector<std::string> KvMap::GetKeys() const {
    std::vector<std::string> keys;
    keys.reserve(json_.size());
    for (const auto& item : json_.items()) keys.push_back(item.key());
    return keys;
}

bool KvMap::Empty() const {
    return json_.empty();
}

void KvMap::Clear() {
    json_ = OrderedJson::object();
}

std::string KvMap::ToJSON(bool pretty) const {
    return Dump(json_, pretty ? 2 : -1);
}

bool KvMap::FromJSON(std::string_view text) {
    // With exceptions off, bad text parses to a discarded value, which is not an object, so the
    // map stays unchanged.
    OrderedJson parsed = OrderedJson::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return false;
    // Parsed keys overwrite existing ones of the same name; all other members stay.
    for (auto& item : parsed.items()) json_[item.key()] = std::move(item.value());
    return true;
}

}  // namespace vantrel
