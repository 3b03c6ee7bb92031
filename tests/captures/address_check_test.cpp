/*
 * Checks how CheckAddress sorts a captured address by what a local HTTP server answers, and how
 * AddressExpiry reads an expiry from a query string. Cdn answers by path with fixed statuses and
 * headers, so each verdict has a known cause. ClosedPort supplies a loopback port where
 * connections are refused.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include "captures/address_check.h"

#include "platform/app_server.h"
#include "platform/unique_fd.h"

namespace vantrel {
namespace {

using Verdict = AddressCheck::Verdict;

// A loopback port bound but not listening: connections to it are refused,
// and no other program takes it meanwhile.
class ClosedPort {
public:
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads back which one.
    // The socket never listens.
    ClosedPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    int Port() const { return port_; }

private:
    // The bound socket is held for the object's lifetime, so the port stays reserved and stays
    // refusing.
    UniqueFd socket_;
    int port_ = 0;
};

// A CDN of the kinds captured addresses come from: alive, moved, gone,
// guarded by the app's User-Agent or the site's Referer, signed with an
// expiry, broken.
class Cdn {
public:
    Cdn() {
        // Any path not named below gets 200. Every answer carries the same playlist body, whatever
        // its status.
        server_.RouteOthers([](const ServerRequest& request, ServerResponse& response) {
            const std::string path = request.GetPath();
            int status = 200;
            if (path == "/moved") {
                status = 302;
                response.SetHeader("Location", "http://elsewhere.example/a.m3u8");
            } else if (path == "/gone") {
                status = 404;
            } else if (path == "/removed") {
                status = 410;
            } else if (path == "/app-only") {
                // Only this exact User-Agent value unlocks the path.
                status = request.GetHeader("User-Agent") == "AppPlayer/2.1" ? 200 : 403;
            } else if (path == "/site-only") {
                status = request.GetHeader("Referer") == "https://video.example/" ? 200 : 403;
            } else if (path == "/signed" || path == "/forbidden") {
                status = 403;
            } else if (path == "/broken") {
                status = 500;
            } else if (path == "/ranged") {
                // Answers 206 only for this exact byte range and a plain 200 otherwise.
                status = request.GetHeader("Range") == "bytes=0-1023" ? 206 : 200;
            }
            response.SetStatus(status);
            response.WriteText("#EXTM3U\n");
            return true;
        });
        // Port 0 picks a free port, which Url reads back from the server.
        server_.Start(0);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
    }

private:
    AppServer server_;
};

TEST(AddressCheckTest, ReachableNeedsHeadersExpiredAsTheServerAnswers) {
    const Cdn cdn;
    const struct {
        std::string path;
        std::vector<std::string> headers;
        Verdict verdict;
        int status;
    } cases[] = {
        {"/live.m3u8", {}, Verdict::Reachable, 200},
        {"/ranged", {}, Verdict::Reachable, 206},
        {"/moved", {}, Verdict::Reachable, 302},
        {"/gone", {}, Verdict::Expired, 404},
        {"/removed", {}, Verdict::Expired, 410},
        {"/app-only", {}, Verdict::NeedsHeaders, 403},
        {"/app-only", {"User-Agent: AppPlayer/2.1"}, Verdict::Reachable, 200},
        {"/site-only", {}, Verdict::Refused, 403},  // no guessing the site
        {"/site-only", {"Referer: https://video.example/"}, Verdict::Reachable, 200},
        {"/signed?expires=1500000000&sign=ab", {}, Verdict::Expired, 403},
        {"/signed?expires=4000000000&sign=ab", {}, Verdict::Refused, 403},
        {"/forbidden", {}, Verdict::Refused, 403},
        {"/broken", {}, Verdict::Refused, 500},
    };
    for (const auto& c : cases) {
        // The third argument is the app's User-Agent. CheckAddress can try it on a refusal, so
        // /app-only without headers comes out as NeedsHeaders with the first 403 kept. No Referer
        // is tried, so /site-only stays Refused.
        const AddressCheck check = CheckAddress(cdn.Url(c.path), c.headers, "AppPlayer/2.1");
        EXPECT_EQ(check.verdict, c.verdict) << c.path;
        EXPECT_EQ(check.status, c.status) << c.path;
        // Every check, refused ones included, reports a positive elapsed time.
        EXPECT_GT(check.timeMs, 0) << c.path;
    }
    // What made the guarded ones answer is said.
    EXPECT_EQ(CheckAddress(cdn.Url("/app-only"), {}, "AppPlayer/2.1").detail,
              "User-Agent: AppPlayer/2.1");
    // Connecting to this port is refused, which gives Unreachable with status 0, since no HTTP
    // answer came.
    const ClosedPort port;
    const AddressCheck closed =
        CheckAddress("http://127.0.0.1:" + std::to_string(port.Port()) + "/a", {}, "");
    EXPECT_EQ(closed.verdict, Verdict::Unreachable);
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.detail, "no connection");
}

// Only parameters named expires, E or deadline count, in any position. A fragment ends the value,
// and 0 means no usable expiry.
TEST(AddressCheckTest, TheExpiryAnAddressCarries) {
    const struct {
        const char* address;
        int64_t expiry;
    } cases[] = {
        {"http://cdn/a.m3u8?expires=1700000000&sign=x", 1700000000},
        {"http://cdn/a.m3u8?sign=x&E=1700000001", 1700000001},
        {"http://cdn/a.m3u8?deadline=1700000002#t", 1700000002},
        {"http://cdn/a.m3u8?expires=17000000000", 0},  // not seconds
        {"http://cdn/a.m3u8?expires=abc", 0},
        {"http://cdn/a.m3u8?token=1700000000", 0},  // not an expiry by its name
        {"http://cdn/a.m3u8", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressExpiry(c.address), c.expiry) << c.address;
}

}  // namespace
}  // namespace vantrel
