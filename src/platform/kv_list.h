#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/kv_map.h"

namespace vantrel {

// An ordered list of maps, numbered from 1.
class KvList {
public:
    KvList();

    void AppendMap(const KvMap& map);
    int Count() const;
    // Copies element i (from 1) into `into`; leaves `into` empty and returns
    // false when there is no such element.
    bool GetMap(int i, KvMap& into) const;
    std::string GetString(int i, std::string_view key) const;
    void Clear();

    const nlohmann::ordered_json& Json() const { return json_; }

private:
    nlohmann::ordered_json json_;
};

}  // namespace vantrel
