#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "helpers/capture_server.h"
#include "platform/http_client.h"
#include "platform/limits.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

using testing::CaptureServer;
using Clock = std::chrono::steady_clock;

CaptureServer::Reply Always(std::string answer) {
    return [answer](const std::string&) { return answer; };
}

TEST(HttpRequestTest, GetSendsTheDefaultHeadersInOrder) {
    CaptureServer server(Always(CaptureServer::Answer(200, "<root/>")));
    const std::string url = server.Url("/description.xml");
    std::string headers;
    HttpRequestParams params;
    params.extraHeaders = &headers;
    EXPECT_EQ(HttpRequest(url, params), "<root/>");

    const std::string expected =
        "GET /description.xml HTTP/1.1\r\n"
        "Host: 127.0.0.1:" +
        std::to_string(server.Port()) +
        "\r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
        "Accept: */*\r\n"
        "Referer: " +
        url +
        "\r\n"
        "Accept-Language: zh-cn\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "\r\n";
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests().front(), expected);
    // The caller's header text is extended in place.
    EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url +
                           "\r\nAccept-Language: zh-cn\r\nContent-Type: "
                           "application/x-www-form-urlencoded");
}

TEST(HttpRequestTest, HeaderDefaultsFollowCaseSensitiveSearches) {
    const struct {
        const char* extra;
        const char* agentLine;    // the one User-Agent line on the wire
        bool defaultContentType;  // "application/x-www-form-urlencoded" added
    } cases[] = {
        {"User-Agent: Renderer/2.0", "User-Agent: Renderer/2.0", true},
        {"user-agent:   Lower/1.0  ", "user-agent:   Lower/1.0  ", true},
        {"Content-Type: text/xml", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)",
         false},
        // Only the exact spelling counts: a lower-case content-type gets the default too.
        {"content-type: text/xml", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)",
         true},
    };
    for (const auto& c : cases) {
        CaptureServer server(Always(CaptureServer::Answer(200, "ok")));
        std::string headers = c.extra;
        HttpRequestParams params;
        params.extraHeaders = &headers;
        EXPECT_EQ(HttpRequest(server.Url("/x"), params), "ok") << c.extra;
        ASSERT_EQ(server.Requests().size(), 1u);
        const std::string wire = server.Requests().front();
        EXPECT_NE(wire.find(std::string("\r\n") + c.agentLine + "\r\n"), std::string::npos)
            << c.extra << "\n"
            << wire;
        const std::string lower = AsciiLower(wire);
        EXPECT_EQ(lower.find("user-agent:"), lower.rfind("user-agent:")) << "one agent line\n"
                                                                         << wire;
        EXPECT_EQ(wire.find("Content-Type: application/x-www-form-urlencoded") != std::string::npos,
                  c.defaultContentType)
            << c.extra << "\n"
            << wire;
    }
}

TEST(HttpRequestTest, PathsPortsAndHostCaseReachTheWire) {
    CaptureServer server(Always(CaptureServer::Answer(200, "")));
    const std::string port = std::to_string(server.Port());
    const struct {
        std::string url;
        const char* requestLine;
    } cases[] = {
        {"http://127.0.0.1:" + port, "GET / HTTP/1.1"},
        {"http://127.0.0.1:" + port + "/ctl?x=1&y=%20", "GET /ctl?x=1&y=%20 HTTP/1.1"},
        {"HTTP://LOCALHOST:" + port + "/A/../B", "GET /A/../B HTTP/1.1"},  // path as written
        {"127.0.0.1:" + port + "/bare", "GET /bare HTTP/1.1"},             // read as http://
    };
    for (const auto& c : cases) {
        HttpRequest(c.url);
        ASSERT_FALSE(server.Requests().empty()) << c.url;
        const std::string wire = server.Requests().back();
        EXPECT_EQ(wire.substr(0, wire.find("\r\n")), c.requestLine) << c.url;
    }
    EXPECT_NE(server.Requests()[2].find("\r\nHost: localhost:" + port + "\r\n"), std::string::npos);
}

TEST(HttpRequestTest, StatusIsNotExaminedAndBodiesComeWhole) {
    const std::string fault =
        "<?xml version=\"1.0\"?><s:Envelope><s:Body><s:Fault><detail><UPnPError>"
        "<errorCode>714</errorCode></UPnPError></detail></s:Fault></s:Body></s:Envelope>";
    const std::string large(3000, 'x');
    const struct {
        std::string answer;
        std::string body;
    } cases[] = {
        {CaptureServer::Answer(500, fault), fault},
        {CaptureServer::Answer(200, large), large},
        {CaptureServer::Answer(404, "missing"), "missing"},
        // Without Content-Length the body runs to the end of the connection.
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nstreamed", "streamed"},
    };
    for (const auto& c : cases) {
        CaptureServer server(Always(c.answer));
        EXPECT_EQ(HttpRequest(server.Url()), c.body);
    }
}

TEST(HttpRequestTest, FailuresGiveEmptyBytesWithinBoundedTime) {
    {  // refused: at once
        int port = 0;
        {
            CaptureServer closed(Always(""));
            port = closed.Port();
        }
        const auto started = Clock::now();
        EXPECT_EQ(HttpRequest("http://127.0.0.1:" + std::to_string(port) + "/"), "");
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
    }
    {  // a body over the cap is a failure, not an allocation without end
        CaptureServer server(
            Always(CaptureServer::Answer(200, std::string(limits::kHttpMaxBodyBytes + 1, 'z'))));
        EXPECT_EQ(HttpRequest(server.Url()), "");
    }
    {  // accepted but never answered: the whole-request time-out ends it,
       // also for a request that could be cancelled (pushes and fetches)
        CaptureServer server([](const std::string&) { return std::nullopt; });
        const std::atomic<bool> neverRaised{false};
        HttpOutcome outcome;
        HttpRequestParams params;
        params.cancel = &neverRaised;
        params.outcome = &outcome;
        const auto started = Clock::now();
        EXPECT_EQ(HttpRequest(server.Url(), params), "");
        const auto waited = Clock::now() - started;
        EXPECT_EQ(outcome.failure, HttpOutcome::Failure::TimedOut);
        EXPECT_GE(waited, std::chrono::milliseconds(limits::kHttpRequestTimeoutMs - 500));
        EXPECT_LT(waited, std::chrono::milliseconds(limits::kHttpRequestTimeoutMs + 3000));
    }
    // Malformed addresses fail without a request.
    for (const char* url : {"", "http://", "http://127.0.0.1:0/", "http://127.0.0.1:99999/"}) {
        EXPECT_EQ(HttpRequest(url), "") << url;
    }
}

// Stopping discovery or the window cancels fetches from another thread; a
// silent device must let go at once, not at libcurl's next once-a-second
// progress call.
TEST(HttpRequestTest, ARaisedCancelFlagEndsTheRequestPromptly) {
    CaptureServer silent([](const std::string&) { return std::nullopt; });
    std::atomic<bool> cancel{false};
    HttpOutcome outcome;
    HttpRequestParams params;
    params.cancel = &cancel;
    params.outcome = &outcome;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancel = true;
    });
    const auto started = Clock::now();
    EXPECT_EQ(HttpRequest(silent.Url(), params), "");
    const auto waited = Clock::now() - started;
    canceller.join();
    EXPECT_EQ(outcome.failure, HttpOutcome::Failure::Cancelled);
    EXPECT_LT(waited, std::chrono::milliseconds(700))
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

// A redirect is followed to the same host only: a device answering "302 to
// 127.0.0.1:.../secret" (or to another host) must not make this program send
// requests there.
TEST(HttpRequestTest, RedirectsFollowedToTheSameHostOnlyOrNotAtAll) {
    CaptureServer target(Always(CaptureServer::Answer(200, "moved here")));
    CaptureServer redirector(Always(
        CaptureServer::Answer(302, "see other", "Location: " + target.Url("/new") + "\r\n")));
    EXPECT_EQ(HttpRequest(redirector.Url("/old")), "moved here");  // another port, same host
    EXPECT_EQ(target.Requests().size(), 1u);

    CaptureServer device(Always(CaptureServer::Answer(
                             307, "elsewhere", "Location: " + target.Url("/secret") + "\r\n")),
                         false, "127.0.0.2");
    for (const HttpMethod method : {HttpMethod::Get, HttpMethod::Post}) {
        HttpOutcome refused;
        HttpRequestParams params;
        params.method = method;
        params.postText = "<s:Envelope/>";
        params.outcome = &refused;
        EXPECT_EQ(HttpRequest(device.Url("/description.xml"), params), "");
        EXPECT_NE(refused.failure, HttpOutcome::Failure::None);
    }
    EXPECT_EQ(target.Requests().size(), 1u);  // nothing reached the other host

    HttpOutcome outcome;
    HttpRequestParams params;
    params.redirects = Redirects::None;
    params.outcome = &outcome;
    EXPECT_EQ(HttpRequest(redirector.Url("/old"), params), "see other");
    EXPECT_EQ(target.Requests().size(), 1u);
    EXPECT_EQ(outcome.status, 302);
}

TEST(HttpRequestTest, EnvironmentProxyIsNotUsed) {
    // A LAN device must be reached directly even when the desktop has a proxy.
    CaptureServer server(Always(CaptureServer::Answer(200, "direct")));
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    ::setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
    const std::string body = HttpRequest(server.Url());
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    EXPECT_EQ(body, "direct");
}

TEST(HttpRequestTest, GivenCookiesAreSentAsTheyStand) {
    CaptureServer server(
        Always(CaptureServer::Answer(200, "", "set-cookie: a=1; Path=/\r\nSET-COOKIE: b=2\r\n")));
    HttpRequestParams params;
    params.cookies = "a=0; c=3";
    HttpRequest(server.Url(), params);
    HttpRequest(server.Url(), params);
    // Received cookies do not ride along: the given ones replace the store.
    EXPECT_NE(server.Requests().back().find("\r\nCookie: a=0; c=3\r\n"), std::string::npos)
        << server.Requests().back();
}

TEST(HttpRequestTest, ProcessCookieStoreKeepsCookiesBetweenRequests) {
    CaptureServer server([](const std::string& request) {
        return CaptureServer::Answer(
            200, "",
            request.find("/login") != std::string::npos ? "Set-Cookie: session=42\r\n" : "");
    });
    HttpRequest(server.Url("/login"));
    HttpRequest(server.Url("/next"));
    ASSERT_EQ(server.Requests().size(), 2u);
    // The store is the whole process's, so cookies of other tests may ride along.
    const std::string second = server.Requests()[1];
    const std::string cookieLine = TextBetween(second, "\r\nCookie: ", "\r\n");
    EXPECT_NE(cookieLine.find("session=42"), std::string::npos) << second;

    // Cookies supplied by the caller keep the store out of the request.
    HttpRequestParams params;
    params.cookies = "";
    HttpRequest(server.Url("/next"), params);
    EXPECT_EQ(server.Requests()[2].find("Cookie:"), std::string::npos) << server.Requests()[2];
}

// A host answering every request with 50 new cookies (curl's most per
// answer) cannot grow the process-wide store past its bound.
TEST(HttpRequestTest, ProcessCookieStoreStaysBounded) {
    int answers = 0;  // counted on the server's thread only
    CaptureServer server([&answers](const std::string&) {
        std::string cookies;
        for (int k = 0; k < 50; ++k) {
            cookies += "Set-Cookie: c" + std::to_string(answers) + "_" + std::to_string(k) + "=" +
                       std::string(100, 'v') + "\r\n";
        }
        ++answers;
        return CaptureServer::Answer(200, "", cookies);
    });
    size_t most = 0;
    for (int i = 0; i < 20; ++i) {
        HttpRequest(server.Url("/x"));
        most = std::max(most, StoredCookieCount());
    }
    EXPECT_GT(most, 100u);  // the store does keep cookies
    EXPECT_LE(most, limits::kMaxStoredCookies);
}

TEST(HttpRequestTest, PostSendsPostTextWhenNoBytesAndNeverExpectsContinue) {
    CaptureServer server(Always(CaptureServer::Answer(200, "posted")));
    std::string bytes;
    HttpRequestParams params;
    params.method = HttpMethod::Post;
    params.postText = std::string(5000, 'p');  // large enough for curl to want 100-continue
    params.postBytes = &bytes;
    EXPECT_EQ(HttpRequest(server.Url("/form"), params), "posted");
    EXPECT_EQ(bytes, params.postText);  // replaced in place
    const std::string wire = server.Requests().front();
    EXPECT_EQ(wire.rfind("POST /form HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(wire.find("Expect:"), std::string::npos);
    EXPECT_EQ(wire.substr(wire.size() - 5000), params.postText);
}

}  // namespace
}  // namespace vantrel
