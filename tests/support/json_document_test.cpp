/*
 * Checks that documents load only from JSON text and that members read by path come back as
 * script-style text. Strings come back unescaped, numbers in script number form, objects as
 * "[object Object]" and arrays joined with commas, while null or missing members give empty text.
 * Paths mix dotted names, numeric indexes and quoted keys in brackets.
 */
#include <gtest/gtest.h>

#include "support/json_document.h"

namespace vantrel {
namespace {

// The record holds escaped quotes and backslashes, non-ASCII text, a nested object, an array of
// objects and each scalar kind, so one load covers the conversions below.
constexpr const char* kRecord =
    R"({"uuid":"abcd","name":"客厅 \"TV\" \\ 1","url":"http://10.0.0.2:49152",)"
    R"("service":[{"serviceType":"urn:x:AVTransport:1","controlURL":"/ctl"}],)"
    R"("count":3,"ratio":1.5,"big":1e21,"flag":true,"none":null,"data":{"CurrentURI":"http://a/b?x=1&y=2"}})";

TEST(JsonDocumentTest, ReadsMembersAsScriptText) {
    JsonDocument document;
    ASSERT_TRUE(document.Load(kRecord));
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"name", "客厅 \"TV\" \\ 1"},
        {"url", "http://10.0.0.2:49152"},
        {"data.CurrentURI", "http://a/b?x=1&y=2"},
        {"service[0].controlURL", "/ctl"},
        {"service[1].controlURL", ""},
        {"count", "3"},
        {"ratio", "1.5"},
        {"big", "1e+21"},
        {"flag", "true"},
        {"none", ""},
        {"missing", ""},
        {"missing.deeper", ""},
        {"data", "[object Object]"},
        {"service", "[object Object]"},
        {"data[\"CurrentURI\"]", "http://a/b?x=1&y=2"},
    };
    // An index past the array's end, or any step below a missing member, reads as empty text
    // rather than failing.
    for (const auto& c : cases) EXPECT_EQ(document.GetText(c.path), c.text) << c.path;
    // Passing true returns the member as compact JSON instead of its text form.
    EXPECT_EQ(document.GetText("data", true), R"({"CurrentURI":"http://a/b?x=1&y=2"})");
}

TEST(JsonDocumentTest, LoadAcceptsJsonOnly) {
    const struct {
        const char* text;
        bool loads;
    } cases[] = {
        {"", false},
        {"null", false},
        {"{", false},
        {"alert(1)", false},  // never evaluated as code
        {"{\"a\":1} + 2", false},
        {"[1,2]", true},
        {"\"text\"", true},
        {"{}", true},
    };
    for (const auto& c : cases) {
        JsonDocument document;
        // A bare null does not load, while an array, a string or an empty object at the top does.
        EXPECT_EQ(document.Load(c.text), c.loads) << c.text;
        if (!c.loads) {
            // A failed Load leaves reads returning empty text.
            EXPECT_EQ(document.GetText("name"), "") << c.text;
        }
    }
    JsonDocument array;
    array.Load(R"([{"name":"first"},"second"])");
    EXPECT_EQ(array.GetText("[0].name"), "first");
    EXPECT_EQ(array.GetText("[1]"), "second");
    // An empty path names the root, here an array whose object and string join to "[object
    // Object],second".
    EXPECT_EQ(array.GetText(""), "[object Object],second");
}

}  // namespace
}  // namespace vantrel
