#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/device_combo.h"
#include "app/discovery.h"
#include "app/main_handlers.h"
#include "app/startup.h"
#include "fake_view.h"
#include "helpers/capture_server.h"
#include "helpers/fake_renderer.h"
#include "helpers/listeners.h"
#include "helpers/raw_http.h"
#include "platform/file_limit.h"
#include "renderer/renderer_documents.h"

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
            "<dlna:X_DLNADOC "
            "xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMR</dlna:X_DLNADOC></device></root>");
    });
    AppState state;
    testing::FakeView view;
    DeviceCombo combo(state, view);
    ASSERT_TRUE(StartDiscovery(state, view, [&combo](int n) { combo.OnDeviceFound(n); }));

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
    combo.OnEmptied(Rediscover(state));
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
    EXPECT_TRUE(state.ssdpEngine.IsRunning());
#if !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)  // sanitizers hold memory of their own
    EXPECT_LT(ResidentKiB() - before, 64 * 1024)
        << "memory grew by " << ResidentKiB() - before << " KiB";
#else
    (void)before;
#endif
    const auto stopping = Clock::now();
    ReleaseAll(state);  // cancels the fetches still waiting on the silent location
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(2));
}

TEST(AbuseTest, IdleConnectionsDoNotStarveEitherServer) {
    RaiseOpenFileLimit();
    AppState state;
    testing::FakeView view;
    MainHandlers handlers(state, view);
    BindPublishedFile(state);
    ASSERT_TRUE(state.fileServer.Start(CreateStoreMap(AppServer::kPortKey, 0)));
    const std::string file = ::testing::TempDir() + "abuse.mp4";
    std::ofstream(file) << "still served";
    state.publishedFilePath.Set(file);
    handlers.OnStartStopClicked();
    ASSERT_TRUE(state.rendererServer.IsRunning());

    std::vector<UniqueFd> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(testing::ConnectLoopback(state.rendererPort));
        idle.push_back(testing::ConnectLoopback(state.fileServer.Port()));
        // Half of them send the start of a request and go quiet.
        if (i % 2 == 0) {
            const std::string partial = "GET /1 HTTP/1.1\r\nHost: x\r\n";
            ::send(idle.back().Get(), partial.data(), partial.size(), MSG_NOSIGNAL);
        }
    }
    const std::string body =
        "<s:Envelope "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:SetAVTransportURI "
        "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><CurrentURI>http://v/"
        "after-the-flood</CurrentURI>"
        "</u:SetAVTransportURI></s:Body></s:Envelope>";
    const auto started = Clock::now();
    const auto answer = testing::Exchange(
        state.rendererPort,
        testing::Request("POST", std::string(renderer::kAvTransportControlPath), {}, body));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitized code runs slower
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(200));
#else
    (void)started;
#endif
    EXPECT_EQ(answer.body, renderer::kSetResponse);
    EXPECT_EQ(testing::Exchange(state.fileServer.Port(), testing::Request("GET", "/1?x")).body,
              "still served");
    ASSERT_TRUE(view.RunPostedUntil(2));
    EXPECT_EQ(view.Events().back(), "row 1 http://v/after-the-flood");
    handlers.CancelWork();
    const auto stopping = Clock::now();
    ReleaseAll(state);  // with the idle connections still open
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(2));
}

}  // namespace
}  // namespace vantrel
