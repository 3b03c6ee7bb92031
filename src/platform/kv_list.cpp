/*
 * Stores maps as one JSON array: appending copies the map's JSON, and reading builds a fresh
 * KvMap.
 */
#include "platform/kv_list.h"

namespace vantrel {

KvList::KvList() : json_(nlohmann::ordered_json::array()) {}

void KvList::AppendMap(const KvMap& map) {
    json_.push_back(map.Json());
}

int KvList::Count() const {
    return static_cast<int>(json_.size());
}

bool KvList::GetMap(int i, KvMap& into) const {
    into.Clear();
    // With 3 elements, i = 3 reads json_[2], while 0 or 4 returns false.
    if (i < 1 || static_cast<size_t>(i) > json_.size()) return false;
    into = KvMap::FromJsonValue(json_[static_cast<size_t>(i) - 1]);
    return true;
}

std::string KvList::GetString(int i, std::string_view key) const {
    KvMap map;
    if (!GetMap(i, map)) return {};
    return map.GetString(key);
}

void KvList::Clear() {
    json_ = nlohmann::ordered_json::array();
}

}  // namespace vantrel
