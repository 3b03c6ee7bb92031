/*
 * Table tests for three text helpers: encoding and one-pass decoding of the five HTML special
 * characters, the choice of which bytes of a file a Range header asks for, and the content type
 * picked from a path's extension.
 */
#include <gtest/gtest.h>

#include "platform/byte_range.h"
#include "platform/html_escape.h"
#include "platform/media_types.h"

namespace vantrel {
namespace {

TEST(HtmlspecialcharsTest, EncodesAndDecodesTheFiveCharacters) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"http://h/a?x=1&y=2", "http://h/a?x=1&amp;y=2"},
        {"<a href=\"x\">it's</a>", "&lt;a href=&quot;x&quot;&gt;it&apos;s&lt;/a&gt;"},
        {"&amp;", "&amp;amp;"},  // encoding twice stays reversible
        {"中文 &", "中文 &amp;"},
    };
    // Each pair is checked in both directions, so encoding must be exactly undone by decoding.
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlspecialcharsEncode(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(HtmlspecialcharsDecode(c.encoded), c.plain) << c.encoded;
    }
    // Decoding is one pass and leaves unknown or broken entities alone.
    EXPECT_EQ(HtmlspecialcharsDecode("&amp;lt;"), "&lt;");
    // Only the named entities with their closing semicolon are decoded: "&amp" without one and the
    // numeric "&#38;" pass through.
    EXPECT_EQ(HtmlspecialcharsDecode("&nbsp; &amp &#38;"), "&nbsp; &amp &#38;");
}

TEST(ByteRangeTest, DecidesWhatToSend) {
    using Kind = ByteRangeDecision::Kind;
    const struct {
        const char* header;
        uint64_t size;
        Kind kind;
        uint64_t offset;
        uint64_t length;
    } cases[] = {
        {"", 100, Kind::Whole, 0, 100},
        {"bytes=0-9", 100, Kind::Partial, 0, 10},
        {"bytes=10-", 100, Kind::Partial, 10, 90},
        {"bytes=-5", 100, Kind::Partial, 95, 5},
        {"bytes=-500", 100, Kind::Partial, 0, 100},     // suffix longer than the file
        {"bytes=90-1000", 100, Kind::Partial, 90, 10},  // end clamped to the file
        {"BYTES = 5-5", 100, Kind::Whole, 0, 100},      // not the bytes unit as written
        {"Bytes=5-5", 100, Kind::Partial, 5, 1},
        {"bytes=99-", 100, Kind::Partial, 99, 1},
        {"bytes=100-", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=200-300", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
        {"bytes=99999999999999999999999-", 100, Kind::Unsatisfiable, 0, 0},
        // Malformed or multiple ranges are ignored: the whole file.
        {"bytes=0-1,5-6", 100, Kind::Whole, 0, 100},
        {"bytes=9-3", 100, Kind::Whole, 0, 100},
        {"bytes=a-b", 100, Kind::Whole, 0, 100},
        {"bytes=-", 100, Kind::Whole, 0, 100},
        {"bytes=5", 100, Kind::Whole, 0, 100},
        {"items=0-9", 100, Kind::Whole, 0, 100},
    };
    // Offset and length are checked only when the range can be met. Worked: "-5" on 100 bytes
    // gives offset 95, length 5; "90-1000" has its end clamped to 99, giving length 10. A start at
    // or past the size, a zero suffix, an empty file or a start too large for 64 bits cannot be
    // met. A reversed, malformed, multiple or non-byte range falls back to the whole file, and the
    // unit matches in any case but not with spaces.
    for (const auto& c : cases) {
        const ByteRangeDecision decision = DecideByteRange(c.header, c.size);
        EXPECT_EQ(decision.kind, c.kind) << c.header;
        if (c.kind != Kind::Unsatisfiable) {
            EXPECT_EQ(decision.offset, c.offset) << c.header;
            EXPECT_EQ(decision.length, c.length) << c.header;
        }
    }
}

TEST(MediaTypesTest, ChoosesContentTypeByExtension) {
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/v/live.m3u8", "application/vnd.apple.mpegurl"},
        {"/v/SEG.TS", "video/mp2t"},
        {"/v/movie.mp4", "video/mp4"},
        {"/v/movie.mkv", "video/x-matroska"},
        {"/m/song.mp3", "audio/mpeg"},
        {"/v/noext", "application/octet-stream"},
        {"/v.d/noext", "application/octet-stream"},
        {"/v/archive.xyz", "application/octet-stream"},
    };
    // The extension matches in any case (SEG.TS), a dot in a directory name does not count as an
    // extension, and unknown or missing extensions give octet-stream.
    for (const auto& c : cases) EXPECT_EQ(ContentTypeForPath(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace vantrel
