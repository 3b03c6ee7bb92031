#pragma once

#include <concepts>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class KvList;

// A JSON-like map whose members keep the order of their first insertion.
// Values are texts, numbers, booleans, maps or lists of maps.
class KvMap {
public:
    KvMap();

    // Reads a value by key or by path: "//" starts at the root, "." selects a
    // member, "[n]" the n-th list element counted from 1, as in
    // "//service[2].controlURL". A key that exists as written wins over a path
    // reading. Missing values read as empty text, numbers as decimal text.
    std::string GetString(std::string_view expr) const;

    void SetString(std::string_view key, std::string_view value);
    void Set(std::string_view key, std::string_view value) { SetString(key, value); }
    void Set(std::string_view key, const char* value) { SetString(key, value); }
    void Set(std::string_view key, const std::string& value) { SetString(key, value); }
    template <std::integral T>
    requires(!std::same_as<T, bool>) void Set(std::string_view key, T value) {
        json_[std::string(key)] = value;
    }
    void Set(std::string_view key, double value);
    template <std::same_as<bool> B>
    void Set(std::string_view key, B value) {
        json_[std::string(key)] = static_cast<bool>(value);
    }
    void Set(std::string_view key, const KvMap& value);
    void Set(std::string_view key, const KvList& value);

    // Number of elements of the list at a key or path; 0 when it is not a list.
    int Count(std::string_view expr) const;
    std::vector<std::string> GetKeys() const;
    bool Empty() const;
    void Clear();

    // Compact JSON in member order, or indented when `pretty`.
    std::string ToJSON(bool pretty) const;
    // Adds the members of a JSON object text, in text order; false when the
    // text is not a JSON object (the map is then left as it was).
    bool FromJSON(std::string_view text);

    const nlohmann::ordered_json& Json() const { return json_; }
    static KvMap FromJsonValue(nlohmann::ordered_json value);

private:
    const nlohmann::ordered_json* Find(std::string_view expr) const;

    nlohmann::ordered_json json_;
};

// Builds a map from key/value pairs: CreateStoreMap("uuid", id, "service", list).
template <typename... Pairs>
KvMap CreateStoreMap(Pairs&&... pairs) {
    static_assert(sizeof...(Pairs) % 2 == 0, "CreateStoreMap takes key/value pairs");
    KvMap map;
    auto store = [&map](auto&& self, auto&& key, auto&& value, auto&&... rest) -> void {
        map.Set(key, value);
        if constexpr (sizeof...(rest) > 0) self(self, rest...);
    };
    if constexpr (sizeof...(Pairs) > 0) store(store, pairs...);
    return map;
}

}  // namespace vantrel
