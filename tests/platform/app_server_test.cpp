/*
 * Exercises AppServer end to end over loopback sockets: exact-path routing with a catch-all, raw
 * request bodies and headers, the body size limit, many idle connections, starting and stopping,
 * and SendFile's whole, ranged and failing answers. The fixtures register their routes and then
 * start one server on a system-chosen port. Requests go through the raw HTTP helpers, so status,
 * headers and body are seen as sent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "helpers/raw_http.h"
#include "platform/app_server.h"
#include "platform/file_limit.h"

namespace vantrel {
namespace {

using testing::Exchange;
using testing::RawResponse;
using testing::Request;

namespace fs = std::filesystem;

// A started server on a system-chosen port, stopped when the test ends.
class AppServerTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, and Port() then gives the real one, so tests never
    // clash; every test registers its routes before calling this.
    void StartServer() {
        ASSERT_TRUE(server_.Start(0));
        port_ = server_.Port();
        ASSERT_GT(port_, 0);
    }
    void TearDown() override { server_.Stop(); }

    // Sends one raw request to the fixture's server and returns the parsed answer; it takes any
    // method, not only GET.
    RawResponse Get(std::string_view method, std::string_view target, std::string_view headers = {},
                    std::string_view body = {}) {
        return Exchange(port_, Request(method, target, headers, body));
    }

    AppServer server_;
    int port_ = 0;
};

// Paths are matched exactly and case-sensitively, with the query left out and percent escapes
// decoded before the catch-all sees them. Any method, even SUBSCRIBE or M-POST, reaches a handler,
// and HEAD gets an empty body.
TEST_F(AppServerTest, RoutesExactPathsBeforeTheCatchAll) {
    server_.Route("/description.xml", [](const ServerRequest&, ServerResponse& response) {
        response.WriteText("description");
        return true;
    });
    server_.RouteOthers([](const ServerRequest& request, ServerResponse& response) {
        response.WriteText("fallback " + request.GetMethod() + " " + request.GetPath());
        return true;
    });
    StartServer();

    const struct {
        const char* method;
        const char* target;
        const char* body;
    } cases[] = {
        {"GET", "/description.xml", "description"},
        {"GET", "/description.xml?x=1&y=2", "description"},  // the query is not part of the path
        {"POST", "/description.xml", "description"},
        {"GET", "/Description.xml", "fallback GET /Description.xml"},  // exact, case-sensitive
        {"GET", "/description.xml/", "fallback GET /description.xml/"},
        {"GET", "/_urn%3Aschemas-upnp-org%3Aservice%3AAVTransport_control",
         "fallback GET /_urn:schemas-upnp-org:service:AVTransport_control"},
        // Controllers subscribe to events and some send M-POST: every method
        // must reach the handlers.
        {"SUBSCRIBE", "/_urn:schemas-upnp-org:service:AVTransport_event",
         "fallback SUBSCRIBE /_urn:schemas-upnp-org:service:AVTransport_event"},
        {"UNSUBSCRIBE", "/evt", "fallback UNSUBSCRIBE /evt"},
        {"M-POST", "/ctl", "fallback M-POST /ctl"},
        {"HEAD", "/description.xml", ""},  // HEAD gets the headers only
    };
    for (const auto& c : cases) {
        const RawResponse response = Get(c.method, c.target);
        EXPECT_EQ(response.status, 200) << c.method << " " << c.target;
        EXPECT_EQ(response.body, c.body) << c.method << " " << c.target;
    }
}

// Without RouteOthers an unmatched path gets 404, while a handler that writes nothing still gives
// 200.
TEST_F(AppServerTest, UnmatchedPathWithoutCatchAllIs404) {
    server_.Route("/1", [](const ServerRequest&, ServerResponse&) { return true; });
    StartServer();
    EXPECT_EQ(Get("GET", "/1").status, 200);
    EXPECT_EQ(Get("GET", "/2").status, 404);
}

// Header names are matched without regard to case both when set and when read, so the second
// SetHeader replaces the first. SetStatus(500) is sent as given, and the body reaches the handler
// byte for byte.
TEST_F(AppServerTest, HandlerSeesRawBodyAndHeadersAndSetsItsAnswer) {
    server_.Route("/ctl", [](const ServerRequest& request, ServerResponse& response) {
        response.SetStatus(500);
        response.SetHeader("Content-Type", "text/plain");
        response.SetHeader("content-type", "text/xml; charset=\"utf-8\"");  // replaces
        response.WriteText(request.GetHeader("soapaction") + "|");
        response.WriteData(request.GetPostData());
        return true;
    });
    StartServer();

    // The explicit length keeps the NUL and what follows it; 20 bytes take in the literal's
    // closing NUL as well.
    const std::string body("line1\r\nbinary\0tail\xff", 20);
    const RawResponse response = Get("POST", "/ctl", "SOAPACTION: \"urn:x#Play\"\r\n", body);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.Header("content-type"), "text/xml; charset=\"utf-8\"");
    EXPECT_EQ(response.body, "\"urn:x#Play\"|" + body);
}

TEST_F(AppServerTest, OversizedRequestBodyIsRefused) {
    std::atomic<int> calls{0};
    server_.Route("/ctl", [&calls](const ServerRequest&, ServerResponse&) {
        ++calls;
        return true;
    });
    StartServer();
    // A 3 MiB body is refused with 413 before the handler runs, so calls stays 0.
    const std::string huge(3 * 1024 * 1024, 'x');
    EXPECT_EQ(Get("POST", "/ctl", {}, huge).status, 413);
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(AppServerTest, IdleConnectionsDoNotDelayOtherClients) {
    server_.Route("/ping", [](const ServerRequest&, ServerResponse& response) {
        response.WriteText("ok");
        return true;
    });
    StartServer();
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 200; ++i) {
        // Many idle clients, a few connections each (one client gets a
        // bounded number).
        const std::string client = "127.0.3." + std::to_string(1 + i / 10);
        idle.push_back(testing::ConnectLoopback(port_, client.c_str()));
        ASSERT_TRUE(idle.back().Valid());
    }
    const auto started = std::chrono::steady_clock::now();
    const RawResponse response = Get("GET", "/ping");
    EXPECT_EQ(response.body, "ok");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

// Closing the window or stopping the renderer stops a server that may hold
// a thousand idle connections; libmicrohttpd 0.9.75's epoll loop then missed
// the stop signal in one round of five and slept out the 30 s idle time-out.
TEST(AppServerLifecycleTest, StopsPromptlyWithManyBusyConnections) {
    // A thousand client sockets plus the server's ends of them take about 2000 descriptors in this
    // one process, so the limit is raised first.
    RaiseOpenFileLimit();
    for (int round = 0; round < 10; ++round) {
        AppServer server;
        server.Route("/ping", [](const ServerRequest&, ServerResponse& response) {
            response.WriteText("ok");
            return true;
        });
        ASSERT_TRUE(server.Start(0));
        std::vector<UniqueFd> clients;
        for (int i = 0; i < 1000; ++i) {
            const std::string client = "127.0.4." + std::to_string(1 + i / 50);
            clients.push_back(testing::ConnectLoopback(server.Port(), client.c_str()));
            ASSERT_TRUE(clients.back().Valid());
        }
        EXPECT_EQ(Exchange(server.Port(), Request("GET", "/ping")).body, "ok");
        const auto stopping = std::chrono::steady_clock::now();
        server.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(2))
            << "round " << round;
    }
}

TEST(AppServerLifecycleTest, StartsStopsAndRefusesBadPorts) {
    AppServer server;
    EXPECT_FALSE(server.IsRunning());
    // 70000 and 65536 are above the largest TCP port, 65535, and -1 is negative; all of them are
    // refused.
    for (const int bad : {70000, 65536, -1}) EXPECT_FALSE(server.Start(bad)) << bad;
    ASSERT_TRUE(server.Start(0));
    EXPECT_TRUE(server.IsRunning());
    const int port = server.Port();
    EXPECT_FALSE(server.Start(0));  // already running

    AppServer rival;
    EXPECT_FALSE(rival.Start(port));  // port in use
    EXPECT_FALSE(rival.IsRunning());

    // After Stop the port reads 0 and nothing listens; the same port can then be started again at
    // once.
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(server.Port(), 0);
    EXPECT_FALSE(testing::ConnectLoopback(port).Valid());
    server.Stop();                    // twice is harmless
    EXPECT_TRUE(server.Start(port));  // restart on same port
}

// Serving files: whole, ranged, HEAD, 416 and the failures.
class SendFileTest : public AppServerTest {
protected:
    // The route reads servedPath_ when a request arrives, so each test sets it before sending; the
    // handler returns SendFile's result and records it.
    void SetUp() override {
        directory_ = fs::temp_directory_path() / ("vantrel-sendfile-" + std::to_string(::getpid()));
        fs::create_directories(directory_);
        std::ofstream(directory_ / "live.m3u8") << content_;
        // A zero-byte file, to check that an empty regular file is served rather than refused.
        std::ofstream(directory_ / "empty.ts");
        server_.Route("/1", [this](const ServerRequest& request, ServerResponse& response) {
            const bool sent = response.SendFile(servedPath_);
            handlerResults_.push_back(sent);
            (void)request;
            return sent;
        });
        StartServer();
    }
    void TearDown() override {
        AppServerTest::TearDown();
        fs::remove_all(directory_);
    }

    fs::path directory_;
    std::string servedPath_;
    std::vector<bool> handlerResults_;  // written by the server thread, read after the exchange
    // The content is 49 bytes long (8 + 17 + 12 + 12), so the range cases below work out to fixed
    // numbers.
    const std::string content_ = "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nsegment0.ts\n";
};

TEST_F(SendFileTest, ServesWholeFileWithMediaHeaders) {
    servedPath_ = (directory_ / "live.m3u8").string();
    // The query is ignored for routing, and the content type follows the .m3u8 name.
    const RawResponse response = Get("GET", "/1?1700000000");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, content_);
    EXPECT_EQ(response.Header("content-length"), std::to_string(content_.size()));
    EXPECT_EQ(response.Header("content-type"), "application/vnd.apple.mpegurl");
    EXPECT_EQ(response.Header("accept-ranges"), "bytes");
    EXPECT_EQ(response.Header("transfermode.dlna.org"), "Streaming");
    EXPECT_EQ(response.Header("contentfeatures.dlna.org"),
              "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000");
    EXPECT_EQ(response.headers.count("content-range"), 0u);
    EXPECT_EQ(response.headers.count("transfer-encoding"), 0u);  // never chunked
}

TEST_F(SendFileTest, AnswersRangesAndHead) {
    servedPath_ = (directory_ / "live.m3u8").string();
    const std::string size = std::to_string(content_.size());
    const struct {
        const char* method;
        const char* range;
        int status;
        std::string contentRange;
        std::string body;
        std::string contentLength;
    } cases[] = {
        {"GET", "bytes=0-6", 206, "bytes 0-6/" + size, content_.substr(0, 7), "7"},
        {"GET", "bytes=8-", 206, "bytes 8-" + std::to_string(content_.size() - 1) + "/" + size,
         content_.substr(8), std::to_string(content_.size() - 8)},
        {"GET", "bytes=-3", 206,
         "bytes " + std::to_string(content_.size() - 3) + "-" +
             std::to_string(content_.size() - 1) + "/" + size,
         content_.substr(content_.size() - 3), "3"},
        {"GET", "bytes=1000-", 416, "bytes */" + size, "", "0"},
        {"GET", "bytes=0-1,4-5", 200, "", content_, size},  // multiple ranges: whole file
        {"HEAD", "", 200, "", "", size},
        {"HEAD", "bytes=0-6", 206, "bytes 0-6/" + size, "", "7"},
        {"POST", "bytes=0-6", 200, "", content_, size},  // Range only applies to GET and HEAD
    };
    for (const auto& c : cases) {
        // An empty range string means no Range header is sent.
        const std::string headers = *c.range ? std::string("Range: ") + c.range + "\r\n" : "";
        const RawResponse response = Get(c.method, "/1", headers);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.range;
        EXPECT_EQ(response.Header("content-range"), c.contentRange) << c.method << " " << c.range;
        EXPECT_EQ(response.body, c.body) << c.method << " " << c.range;
        EXPECT_EQ(response.Header("content-length"), c.contentLength) << c.method << " " << c.range;
    }
}

// An empty path, a missing file and a folder each give 404 with SendFile returning false; an empty
// file gives 200, no body and true.
TEST_F(SendFileTest, FailsForEmptyMissingAndNonRegularPaths) {
    const struct {
        std::string path;
        int status;
        bool handlerResult;
    } cases[] = {
        {"", 404, false},
        {(directory_ / "missing.mp4").string(), 404, false},
        {directory_.string(), 404, false},  // a folder is not a file
        {(directory_ / "empty.ts").string(), 200, true},
    };
    for (const auto& c : cases) {
        servedPath_ = c.path;
        handlerResults_.clear();
        const RawResponse response = Get("GET", "/1");
        EXPECT_EQ(response.status, c.status) << c.path;
        EXPECT_EQ(response.body, "") << c.path;
        // The handler must have run exactly once, so the result checked belongs to this request.
        ASSERT_EQ(handlerResults_.size(), 1u) << c.path;
        EXPECT_EQ(handlerResults_.front(), c.handlerResult) << c.path;
    }
}

// Reads this process's resident memory in KiB from the VmRSS line of /proc/self/status, or -1 if
// no such line is found; stol skips the spaces after the tag and stops at the unit.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST_F(SendFileTest, StreamsAGigabyteWithoutHoldingItInMemory) {
    // ftruncate on a new file makes it 1 GiB and sparse, so nothing that size is written to disk,
    // and the file reads as zeros.
    constexpr off_t kSize = off_t{1} << 30;
    const fs::path sparse = directory_ / "big.mkv";
    {
        // The descriptor closes at the end of this block, before the file is served.
        UniqueFd fd(::open(sparse.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        ASSERT_TRUE(fd.Valid());
        ASSERT_EQ(::ftruncate(fd.Get(), kSize), 0);
    }
    servedPath_ = sparse.string();
    const long before = ResidentKiB();
    size_t received = 0;
    const RawResponse response = Exchange(port_, Request("GET", "/1"), &received);
    const long growth = ResidentKiB() - before;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("content-length"), std::to_string(kSize));
    EXPECT_EQ(received, static_cast<size_t>(kSize));
    // Growth under 32 MiB, a small fraction of the 1 GiB sent, shows the file is streamed rather
    // than read into memory first.
    EXPECT_LT(growth, 32 * 1024) << "resident memory grew by " << growth << " KiB";
}

}  // namespace
}  // namespace vantrel
