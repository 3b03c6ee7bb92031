/*
 * Table test of TextBetween, which returns the text between a left marker, searched from a start
 * position, and the next right marker, and returns empty text when either marker is missing.
 */
#include <gtest/gtest.h>

#include "platform/text_search.h"

namespace vantrel {
namespace {

TEST(TextBetweenTest, FindsTextBetweenMarkers) {
    const struct {
        const char* text;
        const char* left;
        const char* right;
        int start;
        bool caseInsensitive;
        const char* expected;
    } cases[] = {
        {"uuid:abcd-1234::upnp:rootdevice", ":", ":", 0, false, "abcd-1234"},
        {"uuid:abcd", ":", ":", 0, false, ""},  // no second marker
        {"no markers", "[", "]", 0, false, ""},
        {"a \"quoted\" b \"second\"", "#引号", "#引号", 0, false, "quoted"},
        {"x=\"1\" y=\"2\"", "y=#引号", "#引号", 0, false, "2"},
        {"<a>1</a><a>2</a>", "<a>", "</a>", 0, false, "1"},
        {"<a>1</a><a>2</a>", "<a>", "</a>", 2, false, "2"},  // start after the first marker
        {"<a>1</a><a>2</a>", "<a>", "</a>", 1, false, "1"},
        {"设备<a>名</a>", "<a>", "</a>", 3, false, "名"},  // positions count characters
        {"<A>up</A>", "<a>", "</a>", 0, false, ""},
        {"<A>up</A>", "<a>", "</a>", 0, true, "up"},
        {"[][x]", "[", "]", 0, false, ""},  // right marker right after the left one
    };
    // In a marker, "#引号" stands for a double quote. Start 0 and start 1 both find the first "<a>"
    // and start 2 skips it, so positions count from 1. Positions count characters, not bytes, so 3
    // lands on the "<" after "设备". With case-insensitive matching "<a>" matches "<A>". In "[][x]"
    // the first "]" directly after "[" ends the match, giving empty text.
    for (const auto& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.caseInsensitive), c.expected)
            << c.text << " | " << c.left << " | " << c.right << " | " << c.start;
    }
}

}  // namespace
}  // namespace vantrel
