#include <gtest/gtest.h>

#include "support/placeholders.h"

namespace vantrel {
namespace {

TEST(ReplacePlaceholdersTest, FillsTemplates) {
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        PlaceholderOptions options;
        const char* expected;
    } cases[] = {
        {"http://[ip]/a [ip] [IP] [Ip]",
         "[ip]",
         "1.2.3.4",
         {},
         "http://1.2.3.4/a 1.2.3.4 1.2.3.4 1.2.3.4"},
        {"[ip] [IP]", "[ip]", "x", {.caseSensitive = true}, "x [IP]"},
        {"aaa", "a", "b", {.count = 2}, "bba"},
        {"aaaa", "aa", "a", {}, "aa"},             // a replaced occurrence is not scanned again
        {"abab", "ab", "x", {.start = 2}, "abx"},  // text before the start is copied
        {"名[ip]名[ip]", "[ip]", "x", {.start = 3}, "名[ip]名x"},  // start counts characters
        {"same", "", "x", {}, "same"},
        {"", "a", "x", {}, ""},
        // A find text beginning with a continuation byte never matches inside a character.
        {"中", "\xB8\xAD", "x", {}, "中"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplacePlaceholders(c.text, {{c.find, c.replacement}}, c.options), c.expected)
            << c.text << " / " << c.find;
    }
}

TEST(ReplacePlaceholdersTest, AppliesPairsInTurn) {
    // The second pair sees what the first one wrote.
    EXPECT_EQ(ReplacePlaceholders("[a]", {{"[a]", "[b]"}, {"[b]", "done"}}), "done");
    EXPECT_EQ(ReplacePlaceholders("<d>[NAME]</d><u>http://[ip]</u>",
                                  {{"[ip]", "10.0.0.2:18889"}, {"[NAME]", "Quorlen"}}),
              "<d>Quorlen</d><u>http://10.0.0.2:18889</u>");
}

}  // namespace
}  // namespace vantrel
