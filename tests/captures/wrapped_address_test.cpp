/*
 * Checks InnerAddress, which looks inside a cast address for another http or https address. That
 * address may sit in a query value or a path segment, written plainly, percent-escaped or in
 * base64 of either alphabet with or without padding, and a second layer of wrapping is unwrapped
 * too. The result is an empty string when nothing qualifies: no query, a decoded value that is no
 * address, another scheme, an empty host, a space or non-text bytes, or a cast that is not itself
 * an address.
 */
#include <gtest/gtest.h>

#include "captures/wrapped_address.h"

namespace vantrel {
namespace {

// Phone apps that cast their own local proxy carry the real address in it.
TEST(WrappedAddressTest, FindsTheRealAddressInsideAsAppsWrapIt) {
    // label names the row in a failure message; an empty inner means nothing may be found.
    const struct {
        const char* label;
        const char* cast;
        const char* inner;
    } cases[] = {
        {"base64 in src",
         "http://127.0.0.1:7000/"
         "proxy?src=aHR0cHM6Ly9jZG4uZXhhbXBsZS5jb20vdi9pbmRleC5tM3U4P3Rva2VuPWEx",
         "https://cdn.example.com/v/index.m3u8?token=a1"},
        {"base64 with its padding percent-encoded",
         "http://127.0.0.1:7000/p?id=3&url=aHR0cDovLzEyNy4wLjAuMTo4MDAwL3gubTN1OA%3D%3D",
         "http://127.0.0.1:8000/x.m3u8"},
        {"URL-safe base64 without padding",
         "http://127.0.0.1:7000/p?u=aHR0cHM6Ly9jZG4uZXhhbXBsZS5jb20vYT9iPWMmZD1-ZT4",
         "https://cdn.example.com/a?b=c&d=~e>"},
        {"percent-encoded, name in capitals",
         "http://127.0.0.1:7000/play?URL=https%3A%2F%2Fcdn.example.com%2Flive%2F%E7%9B%B4%E6%92%AD."
         "m3u8%3Fk%3D1&x=2",
         "https://cdn.example.com/live/直播.m3u8?k=1"},
        {"written plainly", "http://192.168.1.5:9999/m?src=http://cdn/a.mp4", "http://cdn/a.mp4"},
        {"base64 in a path segment",
         "http://127.0.0.1:7000/hls/aHR0cDovLzEyNy4wLjAuMTo4MDAwL3gubTN1OA==/index.m3u8",
         "http://127.0.0.1:8000/x.m3u8"},
        {"wrapped twice",
         "http://127.0.0.1:1/"
         "a?url=http%3A%2F%2F127.0.0.1%3A2%2Fb%3Fsrc%3DaHR0cHM6Ly9jZG4uZXhhbXBsZS5jb20"
         "vdi9pbmRleC5tM3U4P3Rva2VuPWEx",
         "https://cdn.example.com/v/index.m3u8?token=a1"},
        // Nothing to find.
        {"plain address", "http://cdn.example.com/v/index.m3u8?token=abc", ""},
        {"a referer is no media", "https://cdn/a.m3u8?referer=https%3A%2F%2Fsite%2F", ""},
        {"not an address inside", "http://127.0.0.1:7000/p?src=aGVsbG8gd29ybGQgZnJvbSBhIHBob25l",
         ""},
        {"another scheme", "http://127.0.0.1:7000/p?url=file%3A%2F%2F%2Fetc%2Fpasswd", ""},
        {"no host", "http://127.0.0.1:7000/p?url=http%3A%2F%2F%2Fx", ""},
        {"a space inside", "http://127.0.0.1:7000/p?url=http%3A%2F%2Fa%20b", ""},
        {"raw bytes inside",
         "http://127.0.0.1:7000/p?url=aHR0cHM6Ly9jZG4uZXhhbXBsZS5jb20vdi9pLm0zdTg_dD3__g==", ""},
        {"no query", "http://127.0.0.1:7000", ""},
        {"not an address", "hello?src=aHR0cDovLzEyNy4wLjAuMTo4MDAwL3gubTN1OA==", ""},
    };
    // The result must match exactly, so parameters outside the wrapped value, such as x=2 after
    // the percent-escaped URL, must not be carried into the inner address.
    for (const auto& c : cases) EXPECT_EQ(InnerAddress(c.cast), c.inner) << c.label;
}

}  // namespace
}  // namespace vantrel
