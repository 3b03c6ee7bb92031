#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>

#include "app/window/device_combo.h"
#include "app/window/main_handlers.h"
#include "fake_view.h"
#include "helpers/capture_server.h"
#include "helpers/cast_request.h"
#include "helpers/fake_renderer.h"
#include "helpers/listeners.h"
#include "helpers/raw_http.h"
#include "platform/file_limit.h"
#include "renderer/documents.h"
#include "session/session.h"
#include "session/startup.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// Runs in a private network namespace. Everything that reaches the program
// from the network is hostile here; bounded in count and time.

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST(AbuseTest, ADatagramFloodDoesNotHideARealRenderer) {
    // Locations that never answer, never end their body, answer 10 MB, or
    // answer an entity bomb.
    const UniqueFd silent = testing::OccupyPort(20500);  // listens, never accepts
    testing::CaptureServer endless(
        [](const std::string&) {
            return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<root>");
        },
        /*endless=*/true);
    testing::CaptureServer huge([](const std::string&) {
        return testing::CaptureServer::Answer(200, std::string(10 * 1024 * 1024, 'x'));
    });
    testing::CaptureServer bomb([](const std::string&) {
        return testing::CaptureServer::Answer(
            200,
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
            "\"&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;\">]><root><device><friendlyName>&c;</friendlyName>"
            "<serviceList><service><serviceType>urn:schemas-upnp-org:service:AVTransport:1"
            "</serviceType></service></serviceList></device></root>");
    });
    testing::FakeView view;
    Session session{view};
    DeviceCombo combo(session.Devices(), view);
    ASSERT_TRUE(session.Discover({[&combo](int n) { combo.OnDeviceFound(n); }, {}}));

    UdpMulticastSocket attacker;
    ASSERT_TRUE(attacker.Open({}, 0));
    const std::vector<std::string> locations = {
        "http://127.0.0.1:20500/d.xml", endless.Url("/d.xml"), huge.Url("/d.xml"),
        bomb.Url("/d.xml"), "http://127.0.0.1:1/refused.xml"};
    const long before = ResidentKiB();
    for (int i = 0; i < 10000; ++i) {
        std::string datagram;
        switch (i % 8) {
            case 0:
                datagram = "";
                break;
            case 1:
                datagram = "x";
                break;
            case 2:
                datagram = std::string(60000, 'A');
                break;
            case 3:
                datagram = std::string("NOTIFY\0\0\xff\xfe LOCATION: \0", 22);
                break;
            case 4:
                datagram = "HTTP/1.1 200 OK\r\nLOCATION:\r\nUSN:\r\n:\r\n\r\n";
                break;
            default:
                datagram = "HTTP/1.1 200 OK\r\nLOCATION: " +
                           locations[static_cast<size_t>(i) % locations.size()] +
                           "\r\nUSN: uuid:flood-" + std::to_string(i) + "::upnp:rootdevice\r\n\r\n";
        }
        attacker.SendTo(datagram, "127.0.0.1", 1900);
        if (i % 500 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the kernel keep up
    }

    // UDP is lossy under a flood: the search goes out once the socket's
    // queue has drained, so that the answer is not dropped by the kernel.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testing::FakeRenderer::Options real;
    real.name = "Real TV";
    real.uuidPrefix = "real";
    testing::FakeRenderer renderer(real);
    ASSERT_TRUE(renderer.Ready());
    const auto searched = Clock::now();
    combo.OnEmptied(session.Rediscover());
    bool listed = false;
    while (!listed && Clock::now() - searched < std::chrono::seconds(5)) {
        view.RunPosted();
        for (const std::string& event : view.Events())
            listed |= event.starts_with("add-device Real TV");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited = Clock::now() - searched;
    EXPECT_TRUE(listed);
    EXPECT_LT(waited, std::chrono::seconds(1))
        << "listed only after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    EXPECT_TRUE(session.IsDiscovering());
#if !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)  // sanitizers hold memory of their own
    EXPECT_LT(ResidentKiB() - before, 64 * 1024)
        << "memory grew by " << ResidentKiB() - before << " KiB";
#else
    (void)before;
#endif
    const auto stopping = Clock::now();
    session.Release();  // cancels the fetches still waiting on the silent location
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(1));
}

// The program with both HTTP servers running: the file server publishing a
// file at "/1" and the emulated renderer capturing casts.
class ServersUnderAbuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        RaiseOpenFileLimit();
        ASSERT_TRUE(session_.Files().Start());
        const std::string file = ::testing::TempDir() + "abuse.mp4";
        std::ofstream(file) << "still served";
        session_.Files().Publish(file, "http://127.0.0.1");
        handlers_.OnStartStopClicked();
        ASSERT_TRUE(session_.IsSniffing());
        view_.RunPosted();
    }
    void TearDown() override {
        handlers_.CancelWork();
        session_.Release();
    }

    // Both servers still do their work: a cast is answered and the file served.
    void ExpectBothServersServe() {
        EXPECT_EQ(testing::Exchange(session_.SniffingPort(),
                                    testing::CastRequest("http://v/still-captured"))
                      .body,
                  renderer::kSetUriAnswer);
        EXPECT_EQ(testing::Exchange(session_.Files().Port(), testing::Request("GET", "/1?x")).body,
                  "still served");
    }

    // The rows added to the capture list, waiting up to three seconds for
    // `count` of them.
    std::vector<std::string> Rows(size_t count) {
        view_.RunPostedUntil(count + 1);  // after the start button's caption
        std::vector<std::string> rows;
        for (const std::string& event : view_.Events())
            if (event.starts_with("row ")) rows.push_back(event);
        return rows;
    }

    testing::FakeView view_;
    Session session_{view_};
    MainHandlers handlers_{session_, view_};
};

TEST_F(ServersUnderAbuseTest, IdleConnectionsDoNotStarveEitherServer) {
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 1000; ++i) {
        // Many idle clients, twenty per address.
        const std::string source = "127.0.2." + std::to_string(1 + i / 20);
        idle.push_back(testing::ConnectLoopback(session_.SniffingPort(), source.c_str()));
        idle.push_back(testing::ConnectLoopback(session_.Files().Port(), source.c_str()));
        // Half of them send the start of a request and go quiet.
        if (i % 2 == 0) {
            const std::string partial = "GET /1 HTTP/1.1\r\nHost: x\r\n";
            ::send(idle.back().Get(), partial.data(), partial.size(), MSG_NOSIGNAL);
        }
    }
    const auto started = Clock::now();
    const auto answer = testing::Exchange(session_.SniffingPort(),
                                          testing::CastRequest("http://v/after-the-flood"));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitized code runs slower
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(200));
#else
    (void)started;
#endif
    EXPECT_EQ(answer.body, renderer::kSetUriAnswer);
    EXPECT_EQ(testing::Exchange(session_.Files().Port(), testing::Request("GET", "/1?x")).body,
              "still served");
    EXPECT_EQ(Rows(1), std::vector<std::string>{"row 1 http://v/after-the-flood"});
    const auto stopping = Clock::now();
    session_.Release();  // with the idle connections still open
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(2));
}

// One host opens thousands of connections and leaves each request
// unfinished: it gets a bounded share, and another host's cast and file
// request are served at once.
TEST_F(ServersUnderAbuseTest, OneHostCannotTakeEveryConnection) {
    std::vector<UniqueFd> held;
    for (const int port : {session_.SniffingPort(), session_.Files().Port()}) {
        for (int i = 0; i < 2100; ++i) {
            UniqueFd fd = testing::ConnectLoopback(port, "127.0.0.9");
            if (!fd.Valid()) continue;
            const std::string partial = "POST /x HTTP/1.1\r\nHost: x\r\n";
            ::send(fd.Get(), partial.data(), partial.size(), MSG_NOSIGNAL);
            held.push_back(std::move(fd));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the servers take them in
    const auto started = Clock::now();
    ExpectBothServersServe();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitized code runs slower
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(500));
#else
    (void)started;
#endif
}

// Sends a request head announcing a 100 MB body, then streams the body;
// the answer's status, or 0 when the server hung up without one.
int PostHundredMegabytes(int port, const std::string& path) {
    const UniqueFd fd = testing::ConnectLoopback(port);
    const std::string head = "POST " + path +
                             " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                             "Content-Length: 104857600\r\n\r\n";
    const std::string chunk(1024 * 1024, 'b');
    bool open = ::send(fd.Get(), head.data(), head.size(), MSG_NOSIGNAL) > 0;
    for (int i = 0; open && i < 100; ++i) {
        for (size_t sent = 0; open && sent < chunk.size();) {
            const ssize_t n =
                ::send(fd.Get(), chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
            open = n > 0;
            sent += open ? static_cast<size_t>(n) : 0;
        }
    }
    std::string answer(256, '\0');
    const ssize_t n = ::recv(fd.Get(), answer.data(), answer.size(), 0);
    if (n < 12 || !answer.starts_with("HTTP/1.1 ")) return 0;
    return std::stoi(answer.substr(9, 3));
}

TEST_F(ServersUnderAbuseTest, OversizedRequestsAreRefusedAndBothServersKeepServing) {
    std::string manyHeaders;
    for (int i = 0; i < 10000; ++i) manyHeaders += "X-Header-" + std::to_string(i) + ": v\r\n";
    const std::string longLine = "/" + std::string(1024 * 1024, 'a');
    const long before = ResidentKiB();
    for (const auto& [name, port, path] :
         {std::tuple{"renderer", session_.SniffingPort(),
                     std::string(renderer::kAvTransportControlPath)},
          std::tuple{"file server", session_.Files().Port(), std::string("/1")}}) {
        EXPECT_EQ(PostHundredMegabytes(port, path), 413) << name;
        EXPECT_EQ(testing::Exchange(port, testing::Request("GET", longLine)).status, 414) << name;
        EXPECT_EQ(testing::Exchange(port, testing::Request("GET", path, manyHeaders)).status, 431)
            << name;
        ExpectBothServersServe();
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers hold memory
    EXPECT_LT(ResidentKiB() - before, 16 * 1024) << "memory grew by " << ResidentKiB() - before;
#else
    (void)before;
#endif
    EXPECT_EQ(Rows(2).size(), 2u);
}

// A thousand controllers cast at once: every cast is one row, numbered 1 to
// 1,000 without gaps or repeats.
TEST_F(ServersUnderAbuseTest, AThousandConcurrentCastsAreNumberedWithoutGaps) {
    constexpr int kCasts = 1000;
    std::vector<UniqueFd> controllers;
    for (int i = 0; i < kCasts; ++i) {
        // Fifty controllers per address: the servers take a bounded number
        // of connections from one address.
        const std::string source = "127.0.1." + std::to_string(1 + i / 50);
        controllers.push_back(testing::ConnectLoopback(session_.SniffingPort(), source.c_str()));
        const std::string request = testing::CastRequest("http://c/" + std::to_string(i));
        ASSERT_EQ(::send(controllers.back().Get(), request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
    }
    int answered = 0;
    for (const UniqueFd& controller : controllers) {
        std::string answer(512, '\0');
        const ssize_t n = ::recv(controller.Get(), answer.data(), answer.size(), 0);
        answered += n > 0 && answer.starts_with("HTTP/1.1 200") ? 1 : 0;
    }
    EXPECT_EQ(answered, kCasts);
    const std::vector<std::string> rows = Rows(kCasts);
    std::set<int> numbers;
    std::set<std::string> urls;
    for (const std::string& event : rows) {
        const size_t space = event.find(' ', 4);
        numbers.insert(std::stoi(event.substr(4, space - 4)));
        urls.insert(event.substr(space + 1));
    }
    ASSERT_EQ(rows.size(), static_cast<size_t>(kCasts));
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kCasts));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kCasts);
    EXPECT_EQ(urls.size(), static_cast<size_t>(kCasts));
}

// Casts of addresses just under the body cap: each is kept cut, the loopback
// one not twice, and neither memory nor the history grows with them.
TEST_F(ServersUnderAbuseTest, LongAddressesAreKeptCutAndCostNeitherMemoryNorDisk) {
    const std::string folder = ::testing::TempDir() + "vantrel-long-casts";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(session_.History().Open(folder + "/captures.db"));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    constexpr int kCasts = 200;
#else
    constexpr int kCasts =
        10;  // instrumented code takes seconds per cast; memory is measured unsanitized
#endif
    const std::string path(2 * 1024 * 1024 - 1024, 'a');
    const long before = ResidentKiB();
    int answered = 0;
    for (int i = 0; i < kCasts; ++i) {
        const std::string url = "http://127.0.0.1:9/" + std::to_string(i) + path;
        answered +=
            testing::Exchange(session_.SniffingPort(), testing::CastRequest(url)).status == 200;
    }
    EXPECT_EQ(answered, kCasts);
    EXPECT_EQ(Rows(kCasts).size(), static_cast<size_t>(kCasts));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers hold memory
    EXPECT_LT(ResidentKiB() - before, 64 * 1024) << "memory grew by " << ResidentKiB() - before;
#else
    (void)before;
#endif
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += entry.file_size();
    EXPECT_LT(bytes, 16u * 1024 * 1024) << "the history takes " << bytes << " bytes";
    const std::vector<CaptureRecord> kept = session_.History().Load(kCasts);
    ASSERT_EQ(kept.size(), static_cast<size_t>(kCasts));
    EXPECT_LE(kept[7].url.size(), 16u * 1024 + 32);
    EXPECT_TRUE(
        kept[7].url.starts_with("http://127.0.0.1:9/7aaa"));  // the sender here is 127.0.0.1
    EXPECT_TRUE(kept[7].url.ends_with("…（已截断）")) << kept[7].url.substr(16 * 1024 - 8);
    session_.History().Close();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vantrel
