#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vantrel {

// One JSON value read by member paths written as JavaScript property
// accesses: "name", "data.CurrentURI", "[0]", "service[1].controlURL". The
// text is parsed as JSON, never evaluated.
class JsonDocument {
public:
    // Replaces the document by the value of `json`; false (and the document
    // null) when the text is not JSON or its value is null.
    bool Load(std::string_view json);
    // The value at `path` as JavaScript would turn it into text: a string as
    // itself, a number in its shortest form (3, 1.5), true/false, empty for
    // a missing or null value; with `asJson`, compact JSON (empty if missing).
    std::string GetText(std::string_view path, bool asJson = false) const;

private:
    const nlohmann::json* Find(std::string_view path) const;

    nlohmann::json value_;
};

}  // namespace vantrel
