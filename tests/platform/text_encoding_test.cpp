/*
 * Checks that ValidUtf8UpToNul keeps valid text, stops at the first NUL byte, and turns each byte
 * of an invalid, overlong, surrogate or cut-short sequence into its own replacement sequence, so
 * three bad bytes give three replacements.
 */
#include <gtest/gtest.h>

#include "platform/text_encoding.h"

namespace vantrel {
namespace {

TEST(ValidUtf8UpToNulTest, KeepsValidTextAndReplacesTheRest) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"客厅电视", "客厅电视"},
        {"TV\xff", "TV\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidUtf8UpToNul(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace vantrel
