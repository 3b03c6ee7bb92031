#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "helpers/capture_server.h"
#include "platform/upstream_stream.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::CaptureServer;

// The head as the relay reads it, whatever the body: an answer with no body
// at all (a bare 403 or 404) still has a head, and no value keeps the
// line's CRLF (an "Accept-Ranges: bytes" read as "bytes\r\n" said none).
TEST(UpstreamStreamTest, ReadsTheHeadOfEveryAnswer) {
    const struct {
        const char* label;
        std::string answer;
        int status;
        const char* contentType;
        long long contentLength;
        bool acceptsRanges;
        const char* contentRange;
        const char* body;
    } cases[] = {
        {"a refusal without a body", "HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n", 403, "",
         0, false, "", ""},
        {"not found, no length", "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n", 404, "", -1,
         false, "", ""},
        {"a segment",
         "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nAccept-Ranges: bytes\r\n"
         "Content-Length: 5\r\n\r\nhello",
         200, "video/mp2t", 5, true, "", "hello"},
        {"a range of it",
         "HTTP/1.1 206 Partial Content\r\ncontent-type:  video/mp4  \r\nContent-Range: bytes "
         "1-3/10\r\nContent-Length: 3\r\n\r\nabc",
         206, "video/mp4", 3, false, "bytes 1-3/10", "abc"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, "", -1, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CaptureServer server([&c](const std::string&) { return c.answer; });
        UpstreamStream upstream;
        upstream.Open(server.Url("/media"), {}, "");
        const std::optional<UpstreamHead> head = upstream.WaitForHead(5s);
        ASSERT_TRUE(head) << upstream.Detail();
        EXPECT_EQ(head->status, c.status);
        EXPECT_EQ(head->contentType, c.contentType);
        EXPECT_EQ(head->contentLength, c.contentLength);
        EXPECT_EQ(head->acceptsRanges, c.acceptsRanges);
        EXPECT_EQ(head->contentRange, c.contentRange);
        const std::optional<std::string> body = upstream.ReadAll(1024, 5s);
        ASSERT_TRUE(body);
        EXPECT_EQ(*body, c.body);
    }
}

}  // namespace
}  // namespace vantrel
