#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "helpers/advertised_renderer.h"
#include "platform/local_addresses.h"
#include "ssdp/ssdp_engine.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

using Status = UdpMulticastSocket::Datagram::Status;

using testing::kAdvertisedRenderer;

// The answer as it must go on the wire, written out here rather than built
// by the code under test.
std::string GoldenReply(const std::string& st, const std::string& usn) {
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/html; charset=\"utf-8\"\r\n"
           "Server: Linux/3.4.0-perf-g321a2b0 UPnP/1.0 CyberLinkJava/1.8\r\n"
           "Content-Length: 0\r\n"
           "Cache-Control: max-age=1800\r\n"
           "EXT: \r\n"
           "ST: " +
           st +
           "\r\n"
           "USN: " +
           usn +
           "\r\n"
           "Location: http://127.0.0.1:18889/description.xml\r\n"
           "\r\n";
}
const std::string kRootReply = GoldenReply("upnp:rootdevice", "uuid:KMTZKMTZKMTZ::upnp:rootdevice");

// Runs in a private network namespace: the engine owns port 1900 there.
class SsdpEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SsdpEngine::Hooks hooks;
        hooks.onDatagram = [this](const std::string& text, const std::string&) {
            std::lock_guard lock(mutex_);
            handed_.push_back(text);
        };
        hooks.advertised = [this]() -> std::optional<AdvertisedDevice> {
            if (!rendererRunning_) return std::nullopt;
            return kAdvertisedRenderer;
        };
        hooks.onAnswered = [this](const std::string& hostPort) {
            std::lock_guard lock(mutex_);
            hostPort_ = hostPort;
        };
        hooks.pickLocalAddress = [](const std::string& peer) { return PickLocalAddress(peer); };
        ASSERT_TRUE(engine_.Start(std::move(hooks)));
        ASSERT_TRUE(controller_.Open({}, 0));
    }

    std::vector<std::string> Handed() {
        std::lock_guard lock(mutex_);
        return handed_;
    }
    // Waits until the engine has handed on `count` datagrams.
    bool WaitForHanded(size_t count) {
        for (int i = 0; i < 200 && Handed().size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Handed().size() >= count;
    }
    void SearchFromController(const std::string& search) {
        ASSERT_TRUE(controller_.SendTo(search, "239.255.255.250", 1900));
    }

    UdpMulticastSocket socket_;
    SsdpEngine engine_{socket_};
    UdpMulticastSocket controller_;  // another program's search socket
    std::atomic<bool> rendererRunning_{false};
    std::mutex mutex_;
    std::vector<std::string> handed_;
    std::string hostPort_;
};

const std::string kSearch =
    "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n"
    "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n";

TEST_F(SsdpEngineTest, AnswersEachSearchOnceWhileTheRendererRuns) {
    rendererRunning_ = true;
    SearchFromController(kSearch);
    const auto answer = controller_.Receive(2000);
    ASSERT_EQ(answer.status, Status::Received);
    // The searcher's ST is echoed (Platinum discards other answers).
    EXPECT_EQ(answer.data,
              GoldenReply("urn:schemas-upnp-org:device:MediaRenderer:1",
                          "uuid:KMTZKMTZKMTZ::urn:schemas-upnp-org:device:MediaRenderer:1"));
    EXPECT_EQ(answer.senderPort, 1900);
    EXPECT_EQ(controller_.Receive(300).status, Status::TimedOut);  // exactly one
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(hostPort_, "127.0.0.1:18889");
    }
    EXPECT_TRUE(Handed().empty());
}

TEST_F(SsdpEngineTest, EachSearchTargetGetsItsOwnAnswers) {
    rendererRunning_ = true;
    const struct {
        const char* target;
        std::vector<std::string> sts;  // empty: the fixed upnp:rootdevice answer
    } cases[] = {
        {"upnp:rootdevice", {}},
        {"urn:schemas-upnp-org:device:MediaServer:1", {}},  // not ours: the fixed answer as ever
        {"", {}},
        {"uuid:KMTZKMTZKMTZ", {"uuid:KMTZKMTZKMTZ"}},
        {"urn:schemas-upnp-org:service:RenderingControl:1",
         {"urn:schemas-upnp-org:service:RenderingControl:1"}},
        {"ssdp:all",
         {"upnp:rootdevice", "uuid:KMTZKMTZKMTZ", "urn:schemas-upnp-org:device:MediaRenderer:1",
          "urn:schemas-upnp-org:service:AVTransport:1",
          "urn:schemas-upnp-org:service:ConnectionManager:1",
          "urn:schemas-upnp-org:service:RenderingControl:1"}},
    };
    for (const auto& c : cases) {
        SearchFromController(
            "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
            "MX: 1\r\nST: " +
            std::string(c.target) + "\r\n\r\n");
        std::vector<std::string> answers;
        for (auto answer = controller_.Receive(1500); answer.status == Status::Received;
             answer = controller_.Receive(300)) {
            answers.push_back(answer.data);
        }
        if (c.sts.empty()) {
            EXPECT_EQ(answers, std::vector<std::string>{kRootReply}) << c.target;
            continue;
        }
        ASSERT_EQ(answers.size(), c.sts.size()) << c.target;
        for (size_t i = 0; i < answers.size(); ++i) {
            const std::string usn =
                c.sts[i] == "uuid:KMTZKMTZKMTZ" ? c.sts[i] : "uuid:KMTZKMTZKMTZ::" + c.sts[i];
            EXPECT_EQ(answers[i], GoldenReply(c.sts[i], usn)) << c.target;
        }
    }
}

// Answers wait a random moment within MX (at most a second); a flood of the
// same ssdp:all search draws one set of answers while one is pending, not one
// per search.
TEST_F(SsdpEngineTest, AnswersWaitWithinMxAndARepeatedSearchIsAnsweredOnce) {
    std::mt19937 random(7);
    const struct {
        const char* mx;
        long long atMostMs;
    } delays[] = {{"1", 1000}, {"3", 1000}, {"", 100}, {"x", 100}, {"0", 100}, {"-5", 100}};
    for (const auto& c : delays) {
        long long longest = 0;
        for (int i = 0; i < 200; ++i)
            longest = std::max<long long>(longest, SsdpEngine::AnswerDelay(c.mx, random).count());
        EXPECT_LE(longest, c.atMostMs) << c.mx;
        EXPECT_GT(longest, c.atMostMs / 2) << c.mx;  // spread over the window, not at once
    }

    rendererRunning_ = true;
    const std::string all =
        "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
        "MX: 1\r\nST: ssdp:all\r\n\r\n";
    for (int i = 0; i < 50; ++i) SearchFromController(all);
    size_t answers = 0;
    for (auto answer = controller_.Receive(1500); answer.status == Status::Received;
         answer = controller_.Receive(500)) {
        ++answers;
    }
    // A search handled after the first set went out is rightly answered
    // again, and the first set may be due within a millisecond: a loaded
    // machine can see a second set. Fifty sets would be the fault.
    const size_t perSet = SsdpEngine::SearchMatches(kAdvertisedRenderer, "ssdp:all").size();
    EXPECT_EQ(answers % perSet, 0u) << answers;
    EXPECT_GE(answers, perSet);
    EXPECT_LE(answers, 3 * perSet);
}

TEST_F(SsdpEngineTest, SearchesWhileStoppedAndLowerCaseOnesGoToTheRegistry) {
    SearchFromController(kSearch);  // renderer stopped
    ASSERT_TRUE(WaitForHanded(1));
    rendererRunning_ = true;
    std::string lower = kSearch;
    lower.replace(0, 8, "m-search");
    SearchFromController(lower);
    ASSERT_TRUE(WaitForHanded(2));
    EXPECT_EQ(Handed(), (std::vector<std::string>{kSearch, lower}));
    EXPECT_EQ(controller_.Receive(300).status, Status::TimedOut);
}

TEST_F(SsdpEngineTest, BadDatagramsDoNotEndReceiving) {
    ASSERT_TRUE(controller_.SendTo("", "127.0.0.1", 1900));
    ASSERT_TRUE(controller_.SendTo(std::string(30000, 'x'), "127.0.0.1", 1900));
    ASSERT_TRUE(controller_.SendTo(std::string("NOTIFY\0binary", 13), "127.0.0.1", 1900));
    ASSERT_TRUE(
        controller_.SendTo("HTTP/1.1 200 OK\r\nLOCATION: http://x/\r\n", "127.0.0.1", 1900));
    ASSERT_TRUE(WaitForHanded(2));
    EXPECT_EQ(Handed(),
              (std::vector<std::string>{"NOTIFY", "HTTP/1.1 200 OK\r\nLOCATION: http://x/\r\n"}));
    EXPECT_TRUE(engine_.IsRunning());
}

TEST_F(SsdpEngineTest, SearchGoesToTheGroupAndStopJoinsPromptly) {
    UdpMulticastSocket listener;  // another SSDP stack sharing port 1900
    ASSERT_TRUE(listener.Open({}, 1900, true, "239.255.255.250"));
    ASSERT_TRUE(engine_.SendSearch());
    const auto search = listener.Receive(2000);
    ASSERT_EQ(search.status, Status::Received);
    EXPECT_EQ(search.data, ssdp::kSearchRequest);
    // Its own search comes back too (multicast loopback) and is handed on.
    ASSERT_TRUE(WaitForHanded(1));
    EXPECT_EQ(Handed().front(), ssdp::kSearchRequest);

    const auto started = std::chrono::steady_clock::now();
    engine_.Stop();
    EXPECT_FALSE(engine_.IsRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_FALSE(engine_.SendSearch());
}

}  // namespace
}  // namespace vantrel
