/*
 * Runs the vantrel binary as a separate process, the way a user would, and checks its exit status,
 * its printed lines and its --json objects. The other side of each run is staged in the test: fake
 * renderers answering discovery and control, raw SOAP casts posted to the renderer port 18889 that
 * `sniff` listens on, small HTTP servers for media, and capture history files under
 * $XDG_DATA_HOME/vantrel. Small helpers start commands in a chosen locale, split output into
 * lines, parse one JSON object per line, build casts and wait for the port. The sniff and captures
 * tests share one history folder, so each one clears it first and then expects numbering to start
 * at 1.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>
#include "app/cli/cli_session.h"
#include "captures/capture_history.h"
#include "helpers/capture_server.h"
#include "helpers/cast_request.h"
#include "helpers/child_process.h"
#include "helpers/directory_server.h"
#include "helpers/fake_renderer.h"
#include "helpers/listeners.h"
#include "helpers/raw_http.h"
#include "helpers/standins.h"
#include "helpers/test_media.h"
#include "media/media_probe.h"
#include "platform/app_server.h"
#include "platform/console_command.h"
#include "platform/text_search.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel {
namespace {

using testing::FakeRenderer;

// Runs in a private network namespace with simulated renderers on its
// loopback; the program runs as a child process, as a user would run it,
// in Chinese (its own language) unless `locale` asks for English.
ConsoleCommandResult Vantrel(const std::string& arguments, const char* locale = "C.UTF-8") {
    // The whole string is read as a shell command line, which is why tests wrap arguments that
    // hold spaces, ampersands or control bytes in single quotes. LC_ALL decides the language of
    // the run.
    return RunCommand("LC_ALL=" + std::string(locale) + " " + VANTREL_BINARY + " " + arguments);
}

// Options for `count` renderers that share one name. The tests then expect uuids of the form
// prefix-1, prefix-2, and the second device listed as the name followed by " 2".
FakeRenderer::Options Renderers(int count, const std::string& name, const std::string& uuidPrefix) {
    FakeRenderer::Options options;
    options.count = count;
    options.name = name;
    options.uuidPrefix = uuidPrefix;
    return options;
}

// Keeps only lines that end in '\n'. Text after the last newline is dropped, so "a\nb" gives {"a"}
// and empty output gives no lines. Tracing "x\ny\n": the first find ends at 1 and gives "x", the
// next starts at 2, ends at 3 and gives "y", and the search from 4 finds nothing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        lines.push_back(text.substr(from, end - from));
    }
    return lines;
}

// One line of --json output; an empty object (and a failure) when it is none.
nlohmann::json ParsedJson(const std::string& line) {
    // With exceptions off, bad input comes back as a discarded value rather than throwing. The
    // is_object check rejects that value and also well-formed non-objects such as arrays or
    // numbers.
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) return parsed;
    // ADD_FAILURE fails the test but lets it run on. The empty object makes later .value() calls
    // return their defaults instead of throwing.
    ADD_FAILURE() << "not a JSON object: " << line;
    return nlohmann::json::object();
}

// Each case pins the exit status: 2 for a command line that cannot be used, 1 for a run that fails
// (a missing file, a bad device address, an unknown capture) and 0 for help and version. Each case
// also pins a fragment of the message.
TEST(CommandLineTest, UsageErrorsAndExitCodes) {
    const struct {
        const char* arguments;
        int exitStatus;
        const char* says;
    } cases[] = {
        {"--help", 0, "vantrel devices"},
        {"--version", 0, "Vantrel 1.1"},
        {"bogus", 2, "unknown command \"bogus\""},
        {"push", 2, "\"push\" needs DEVICE and ADDRESS"},
        {"push tv", 2, "\"push\" needs DEVICE and ADDRESS"},
        {"now-playing", 2, "\"now-playing\" needs DEVICE"},
        {"devices extra", 2, "takes no argument \"extra\""},
        {"devices --wait", 2, "--wait needs a number of seconds"},
        {"devices --wait soon", 2, "--wait takes seconds"},
        {"devices --wait -1", 2, "--wait takes seconds"},
        {"sniff --follow", 2, "\"sniff\" has no option --follow"},
        {"sniff --forward", 2, "--forward needs a DEVICE"},
        {"captures --limit 0", 2, "--limit takes a number from 1, not \"0\""},
        {"captures --wait 1", 2, "\"captures\" has no option --wait"},
        {"now-playing tv --json", 2, "has no option --json"},
        {"sniff extra", 2, "takes no argument \"extra\""},
        {"push tv /no/such/file.mp4", 1, "The file does not exist or cannot be read"},
        {"pause", 2, "\"pause\" needs DEVICE"},
        {"play tv --follow", 2, "\"play\" has no option --follow"},
        {"status tv extra", 2, "takes no argument \"extra\""},
        {"seek tv", 2, "\"seek\" needs DEVICE and POSITION"},
        {"seek tv 1:5", 2, "POSITION is H:MM:SS, M:SS, seconds, or +S or -S seconds, not \"1:5\""},
        {"seek tv 1:60", 2, "POSITION is H:MM:SS"},
        {"seek tv 1.5", 2, "POSITION is H:MM:SS"},
        {"seek tv +1m", 2, "POSITION is H:MM:SS"},
        {"seek tv 0:61:00", 2, "POSITION is H:MM:SS"},
        {"volume tv 101", 2, "the volume is 0 to 100, mute or unmute, not \"101\""},
        {"volume tv loud", 2, "the volume is 0 to 100"},
        {"volume tv 5 6", 2, "takes no argument \"6\""},
        {"doctor extra", 2, "\"doctor\" takes no argument \"extra\""},
        {"doctor --follow", 2, "\"doctor\" has no option --follow"},
        {"doctor --wait soon", 2, "--wait takes seconds"},
        {"devices --interface", 2, "--interface needs an interface name"},
        {"captures --interface eth0", 2, "\"captures\" has no option --interface"},
        {"devices --add", 2, "--add needs a description URL or IP[:port]"},
        {"devices --forget", 2, "--forget needs a DEVICE"},
        {"push tv x --add 10.0.0.2", 2, "\"push\" has no option --add"},
        {"devices --add ftp://10.0.0.2/", 1, "Not a device address"},
        {"push tv x --relay=fast", 2, "--relay takes direct, pass, remux or transcode: fast"},
        {"push tv x --relay", 2, "--relay takes direct, pass, remux or transcode"},
        {"push tv x --header Referer", 2, "--header needs 'Name: value': Referer"},
        {"push tv x --header ': v'", 2, "--header needs 'Name: value'"},
        {"sniff --relay=remux", 2, "--relay and --header go with --forward"},
        {"devices --relay=pass", 2, "\"devices\" has no option --relay=pass"},
        {"sniff --no-video", 2, "--no-video and --speed go with --play"},
        {"sniff --speed 1.5", 2, "--no-video and --speed go with --play"},
        {"sniff --play --speed 3", 2, "--speed takes 0.5 to 2, not \"3\""},
        {"sniff --play --speed", 2, "--speed takes 0.5 to 2"},
        {"sniff --play --speed nan", 2, "--speed takes 0.5 to 2, not \"nan\""},
        {"push tv x --play", 2, "\"push\" has no option --play"},
        {"push tv x --subtitle", 2, "--subtitle needs a subtitle file or address"},
        {"push tv x --subtitle-stream 0", 2, "--subtitle-stream needs a number from 1: 0"},
        {"push tv x --subtitle-stream two", 2, "--subtitle-stream needs a number from 1: two"},
        {"push tv x --subtitle a.srt --no-subtitle", 2,
         "use one of --subtitle, --subtitle-stream and --no-subtitle"},
        {"sniff --burn-subtitle", 2, "\"sniff\" has no option --burn-subtitle"},
        {"record", 2, "\"record\" needs ADDRESS or #N"},
        {"record http://a/b.m3u8 -o", 2, "-o needs a file name"},
        {"record http://a/b.m3u8 --variant -1", 2, "--variant takes a number from 0, not \"-1\""},
        {"record http://a/b.m3u8 --relay=pass", 2, "\"record\" has no option --relay"},
        {"record http://a/b.m3u8 --wait 3", 2, "\"record\" has no option --wait"},
        {"record '#99999'", 1, "There is no capture #99999"},
    };
    // The English locale is set so the fragments match. Every case starts its own process, and
    // only a substring of the output is required, so wording around it may change.
    for (const auto& c : cases) {
        const ConsoleCommandResult result = Vantrel(c.arguments, "en_US.UTF-8");
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << c.arguments << "\n"
                                                                 << result.output;
    }
}

// Chinese unless the locale asks for English: the usage, its errors and the
// failures of a run all speak one language.
TEST(CommandLineTest, OneLanguagePerRunChineseByDefault) {
    // Every fragment in `says` must appear somewhere in the output, in any order.
    const struct {
        const char* arguments;
        const char* locale;
        std::vector<std::string> says;
    } cases[] = {
        {"--help", "C.UTF-8", {"用法：", "vantrel devices"}},
        {"--help", "en_US.UTF-8", {"Usage:", "vantrel devices"}},
        {"bogus", "zh_CN.UTF-8", {"vantrel: 未知命令 \"bogus\"", "请运行 \"vantrel --help\"。"}},
        {"bogus", "en_GB.UTF-8", {"vantrel: unknown command \"bogus\"", "Try \"vantrel --help\"."}},
        {"volume tv loud", "C.UTF-8", {"音量是 0 到 100、mute 或 unmute，而不是 \"loud\""}},
        {"push tv /no/such/file.mp4", "C.UTF-8", {"文件不存在或无法读取：/no/such/file.mp4"}},
        {"push tv /no/such/file.mp4",
         "en_US.UTF-8",
         {"The file does not exist or cannot be read: /no/such/file.mp4"}},
        {"doctor --wait 0.3", "C.UTF-8", {"正在诊断：搜索 0.3 秒", "本机\n", "提示\n"}},
        {"doctor --wait 0.3",
         "en_US.UTF-8",
         {"Diagnosing: searching for 0.3 s", "This machine\n", "Hints\n"}},
    };
    // A cast in a Chinese locale and the default C.UTF-8 must both give Chinese. Only an English
    // locale switches the language.
    for (const auto& c : cases) {
        const ConsoleCommandResult result = Vantrel(c.arguments, c.locale);
        for (const std::string& said : c.says)
            EXPECT_NE(result.output.find(said), std::string::npos)
                << c.arguments << " " << c.locale << "\n"
                << result.output;
    }
}

// Two renderers of the same name must be listed with distinct names and numbers, three times over.
TEST(CommandLineTest, DevicesListsTheRenderersThatAnswer) {
    FakeRenderer renderers(Renderers(2, "客厅电视", "living-room"));
    ASSERT_TRUE(renderers.Ready());
    // The fake renderers serve their descriptions on loopback, and the last column of each listed
    // line is that base address.
    const std::string base = "http://127.0.0.1:" + std::to_string(renderers.HttpPort());

    // Descriptions are fetched in parallel and answer in any order; the
    // numbers follow the names, so every run numbers them alike.
    for (int run = 0; run < 3; ++run) {
        // This is repeated three runs in a row, so an order that came from whichever description
        // answered first would show up as a mismatch.
        const ConsoleCommandResult plain = Vantrel("devices --wait 1");
        EXPECT_EQ(plain.exitStatus, 0);
        EXPECT_EQ(Lines(plain.output),
                  (std::vector<std::string>{"1, 客厅电视, living-room-1, " + base,
                                            "2, 客厅电视 2, living-room-2, " + base}));
    }

    // With --json, each device is one JSON object on its own line.
    const ConsoleCommandResult json = Vantrel("devices --wait 1 --json");
    ASSERT_EQ(Lines(json.output).size(), 2u) << json.output;
    const auto first = ParsedJson(Lines(json.output)[0]);
    // rfind(prefix, 0) == 0 is a starts-with test: the uuid begins with the renderer prefix and
    // the control URL begins with /dev/.
    EXPECT_EQ(first.value("uuid", "").rfind("living-room-", 0), 0u);
    EXPECT_EQ(first["service"][0].value("controlURL", "").rfind("/dev/", 0), 0u);
}

// "Why is my TV missing?": exit 1 while no renderer would be listed.
TEST(CommandLineTest, DoctorExplainsAndExitsByWhetherARendererWouldBeListed) {
    const testing::StandIns noFirewall(std::map<std::string, std::string>{});
    // No renderer is running yet, so doctor must fail with exit 1 and explain why.
    const ConsoleCommandResult nothing = Vantrel("doctor --wait 0.5");
    EXPECT_EQ(nothing.exitStatus, 1) << nothing.output;
    // `at` carries over from one find to the next, so each fragment must come after the one before
    // it. This checks the order of the report's sections, not just that they are present.
    size_t at = 0;
    for (const char* part :
         {"正在诊断：搜索 0.5 秒", "本机\n", "  lo  127.0.0.1/8", "UDP 1900：", "防火墙：无",
          "网络（", "没有设备应答或发出通告", "提示\n", "没有任何设备应答搜索"}) {
        at = nothing.output.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << " missing or out of order:\n" << nothing.output;
    }

    FakeRenderer tv(Renderers(1, "客厅电视", "living-room"));
    FakeRenderer::Options server = Renderers(1, "NAS", "nas");
    // The NAS answers discovery but is not a renderer. Doctor must report it with the verdict
    // "no-avtransport" and not count it among the renderers.
    server.renderer = false;
    FakeRenderer nas(server);
    ASSERT_TRUE(tv.Ready() && nas.Ready());
    // Stderr is thrown away so that stdout is one JSON document that can be parsed whole.
    const ConsoleCommandResult found = Vantrel("doctor --wait 1 --json 2>/dev/null");
    EXPECT_EQ(found.exitStatus, 0) << found.output;
    const auto json = nlohmann::json::parse(found.output, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << found.output;
    EXPECT_EQ(json["renderers"], 1);
    EXPECT_EQ(json["network"]["waitSeconds"], 1);
    EXPECT_EQ(json["machine"]["firewall"]["frontEnd"], "none");
    EXPECT_EQ(json["machine"]["ports"][0]["role"], "fileServer");
    // 18889 is the port that SendCast posts casts to further down.
    EXPECT_EQ(json["machine"]["ports"][1]["first"], 18889);
    std::map<std::string, std::string> verdicts;
    // The verdicts are keyed by each device's first uuid, so the comparison does not depend on the
    // order in which devices are reported.
    for (const auto& device : json["network"]["devices"])
        verdicts[device["uuids"][0]] = device["verdict"];
    EXPECT_EQ(verdicts, (std::map<std::string, std::string>{{"living-room-1", "listed"},
                                                            {"nas-1", "no-avtransport"}}));
    EXPECT_EQ(json["hints"].back()["code"], "found");
}

// Scripts watch the list: a line as each renderer is added or removed.
TEST(CommandLineTest, DevicesFollowPrintsAdditionsAndRemovals) {
    FakeRenderer renderer(Renderers(1, "TV", "tv"));
    ASSERT_TRUE(renderer.Ready());
    const std::string base = "http://127.0.0.1:" + std::to_string(renderer.HttpPort());
    // The same scenario runs twice, first as text lines and then as JSON lines, each with a fresh
    // follow process.
    for (const bool json : {false, true}) {
        std::vector<std::string> argv{VANTREL_BINARY, "devices", "--follow"};
        if (json) argv.push_back("--json");
        testing::ChildProcess follow(argv);
        // The first line is the addition of tv-1, found by the initial search.
        const auto added = follow.ReadLine(std::chrono::seconds(3));
        ASSERT_TRUE(added) << json;
        UdpMulticastSocket tv;
        ASSERT_TRUE(tv.Open({}, 0));
        // An ssdp:byebye for uuid tv-1, sent to the SSDP multicast group, makes the follow process
        // print a removal even though the fake renderer keeps running.
        tv.SendTo(
            "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: upnp:rootdevice\r\n"
            "NTS: ssdp:byebye\r\nUSN: uuid:tv-1::upnp:rootdevice\r\n\r\n",
            "239.255.255.250", 1900);
        const auto removed = follow.ReadLine(std::chrono::seconds(3));
        ASSERT_TRUE(removed) << json;
        if (json) {
            EXPECT_EQ(ParsedJson(*added).value("uuid", ""), "tv-1");
            // The JSON form must begin with the event member, so a script can tell additions from
            // removals by the line's prefix.
            EXPECT_EQ(added->rfind("{\"event\":\"added\",\"uuid\":", 0), 0u) << *added;
            EXPECT_EQ(ParsedJson(*removed).value("event", ""), "removed");
        } else {
            EXPECT_EQ(*added, "+ 1, TV, tv-1, " + base);
            EXPECT_EQ(*removed, "- 1, TV, tv-1, " + base);
        }
        // Ctrl-C is the normal way to end --follow, and it exits with status 0.
        follow.Signal(SIGINT);
        EXPECT_EQ(follow.Wait(), 0);
    }
}

TEST(CommandLineTest, PushAndNowPlaying) {
    FakeRenderer renderers(Renderers(2, "Living Room TV", "living-room"));
    ASSERT_TRUE(renderers.Ready());
    const std::string address = "http://cdn.example/live.m3u8?a=1&b=2";

    // 'room tv 2' is a unique part of the second renderer's name. The address is quoted because
    // the shell would otherwise treat its '&' as an operator.
    const ConsoleCommandResult pushed = Vantrel("push 'room tv 2' '" + address + "' --wait 1");
    EXPECT_EQ(pushed.exitStatus, 0) << pushed.output;
    EXPECT_EQ(pushed.output, "完成\n");
    EXPECT_EQ(renderers.CurrentUri(2), address);
    // A push sends exactly two actions, SetAVTransportURI and then Play, to the chosen renderer
    // only.
    EXPECT_EQ(renderers.Actions(), (std::vector<std::string>{"2 SetAVTransportURI", "2 Play"}));

    const ConsoleCommandResult playing = Vantrel("now-playing living-room-2");
    EXPECT_EQ(playing.exitStatus, 0);
    EXPECT_EQ(playing.output, address + "\n");

    // With two renderers, number 7 matches nothing, which gives exit 3 (as "pause nobody" does
    // below).
    EXPECT_EQ(Vantrel("now-playing 7").exitStatus, 3);
}

// The first SetAVTransportURI carries DIDL-Lite with the address's last
// part as the title; a TV that refuses metadata is asked once more without.
TEST(CommandLineTest, PushDescribesTheMediaAndRetriesBareWhenRefused) {
    FakeRenderer::Options refusing = Renderers(1, "Picky TV", "picky");
    // Fault 714 makes this renderer refuse any SetAVTransportURI that carries metadata.
    refusing.metadataFault = 714;
    FakeRenderer picky(refusing);
    FakeRenderer tv(Renderers(1, "TV", "tv"));
    ASSERT_TRUE(picky.Ready() && tv.Ready());
    // The last path segment is percent-encoded. The title expected below is that segment decoded.
    const std::string address = "http://cdn.example/tv/%E7%9B%B4%E6%92%AD.m3u8";
    for (FakeRenderer* renderer : {&tv, &picky}) {
        const ConsoleCommandResult pushed = Vantrel("push '" + renderer->Name(1) + "' " + address);
        EXPECT_EQ(pushed.exitStatus, 0) << pushed.output;
        EXPECT_EQ(renderer->CurrentUri(1), address);
    }
    // The ordinary TV accepted the first attempt, so it saw exactly one metadata string.
    ASSERT_EQ(tv.Metadata(1).size(), 1u);
    EXPECT_NE(tv.Metadata(1)[0].find("<dc:title>直播.m3u8</dc:title>"), std::string::npos)
        << tv.Metadata(1)[0];
    // The picky TV saw two attempts: first DIDL-Lite, then the retry with empty metadata, which it
    // accepted before Play.
    ASSERT_EQ(picky.Metadata(1).size(), 2u);
    EXPECT_NE(picky.Metadata(1)[0].find("<DIDL-Lite "), std::string::npos);
    EXPECT_EQ(picky.Metadata(1)[1], "");
    EXPECT_EQ(picky.Actions(),
              (std::vector<std::string>{"1 SetAVTransportURI", "1 SetAVTransportURI", "1 Play"}));
}

TEST(CommandLineTest, DeviceMatchesNumberUuidNameOrAUniquePartOfOne) {
    // MatchDevice is called directly, with no process started. Positions are 0-based indexes into
    // `listed`, while the numbers users type start at 1.
    std::vector<DeviceRecord> listed(4);
    const char* names[] = {"gmr-test", "gmr-test", "Living Room TV", "Rygel"};
    for (size_t i = 0; i < listed.size(); ++i) {
        listed[i].friendlyName = names[i];
        listed[i].uuid = "uuid-" + std::to_string(i + 1);
    }
    using Kind = DeviceMatch::Kind;
    // The cases show the rules. A number from 1 to the count picks one device; 0 and 5 pick none.
    // A uuid matches with or without "uuid:". A name or any part of one matches without regard to
    // case, so "rygel" finds "Rygel". A part found in several names ("e" is in both gmr-test and
    // Rygel) gives Several. The empty string and a number out of range give None.
    const struct {
        const char* device;
        Kind kind;
        std::vector<size_t> positions;
    } cases[] = {
        {"3", Kind::One, {2}},
        {"0", Kind::None, {}},
        {"5", Kind::None, {}},
        {"uuid-2", Kind::One, {1}},
        {"uuid:uuid-2", Kind::One, {1}},
        {"gmr-test", Kind::Several, {0, 1}},
        {"gmr", Kind::Several, {0, 1}},
        {"rygel", Kind::One, {3}},
        {"room", Kind::One, {2}},
        {"Living Room TV", Kind::One, {2}},
        {"e", Kind::Several, {0, 1, 3}},
        {"kitchen", Kind::None, {}},
        {"", Kind::None, {}},
        {"123456", Kind::None, {}},
    };
    for (const auto& c : cases) {
        const DeviceMatch match = MatchDevice(listed, c.device);
        EXPECT_EQ(match.kind, c.kind) << c.device;
        EXPECT_EQ(match.positions, c.positions) << c.device;
    }
}

// Two renderers share a name: the name picks neither. A part of a name or a
// number resolves once the first search round has settled, not after the
// whole wait; a renderer known from before that does not answer says so.
TEST(CommandLineTest, AmbiguousPartialAndSilentDevices) {
    FakeRenderer first(Renderers(1, "gmr-test", "gmr-a"));
    FakeRenderer second(Renderers(1, "gmr-test", "gmr-b"));
    FakeRenderer rygel(Renderers(1, "Rygel", "rygel"));
    ASSERT_TRUE(first.Ready() && second.Ready() && rygel.Ready());

    // Two renderers carry the exact name "gmr-test". The command must exit 2, list both candidates
    // and send neither any action.
    const ConsoleCommandResult ambiguous = Vantrel("push gmr-test http://x/a.mp4");
    EXPECT_EQ(ambiguous.exitStatus, 2) << ambiguous.output;
    EXPECT_NE(ambiguous.output.find("\"gmr-test\" 对应 2 个渲染器"), std::string::npos)
        << ambiguous.output;
    for (FakeRenderer* renderer : {&first, &second}) {
        EXPECT_NE(ambiguous.output.find(", gmr-test, " + renderer->Uuid(1) + ", http://127.0.0.1:" +
                                        std::to_string(renderer->HttpPort())),
                  std::string::npos)
            << ambiguous.output;
        EXPECT_TRUE(renderer->Actions().empty());
    }

    // With --wait 6, finishing in under 3 seconds shows that a partial name or a number resolves
    // once the first search round settles, not at the end of the wait.
    for (const char* device : {"ryg", "3"}) {
        const auto started = std::chrono::steady_clock::now();
        const ConsoleCommandResult status = Vantrel(std::string("status ") + device + " --wait 6");
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(status.exitStatus, 0) << device << "\n" << status.output;
        EXPECT_LT(took, std::chrono::seconds(3)) << device;
    }

    testing::SilentListener hung;
    ASSERT_TRUE(hung.Valid());
    // A private cache folder holds a renderer list that names the silent listener as a device
    // chosen before. XDG_CACHE_HOME points the binary at it, so the user's real cache is left
    // alone.
    const std::string cache = ::testing::TempDir() + "vantrel-cli-hung";
    std::filesystem::create_directories(cache + "/vantrel");
    std::ofstream(cache + "/vantrel/renderers")
        << "hung-tv\t" << hung.Url("/description.xml") << "\t0\tchosen\n";
    const ConsoleCommandResult silent =
        RunCommand("XDG_CACHE_HOME=" + cache + " " + VANTREL_BINARY + " status hung-tv --wait 3");
    // The device is known from the cache but its description never answers, so the run fails with
    // exit 1 and says it does not answer.
    EXPECT_EQ(silent.exitStatus, 1) << silent.output;
    EXPECT_NE(silent.output.find("不应答"), std::string::npos) << silent.output;
}

// Each control command sends its action; a refusal is exit 1 with the
// renderer's reason, as a push says it.
TEST(CommandLineTest, PlaybackCommandsSendTheirActions) {
    FakeRenderer::Options options = Renderers(1, "TV", "tv");
    // Only Seek is refused, with UPnP error 710. Every other action succeeds.
    options.faults = {{"Seek", 710}};
    FakeRenderer renderer(options);
    ASSERT_TRUE(renderer.Ready());
    // All cases share one renderer and run in order, so `action` is the last action seen so far.
    // Cases that send nothing, such as the volume ones (no RenderingControl) and the unmatched
    // device, keep the previous case's action.
    const struct {
        const char* arguments;
        int exitStatus;
        const char* action;  // the renderer's last action afterwards
        const char* says;
    } cases[] = {
        {"pause TV", 0, "1 Pause", ""},
        {"play TV", 0, "1 Play", ""},
        {"stop TV", 0, "1 Stop", ""},
        {"seek TV 0:01:30", 1, "1 Seek 0:01:30", "操作失败：Seek：UPnP错误 710"},
        {"volume TV 30", 1, "1 Seek 0:01:30",
         "操作失败：SetVolume：设备没有音量控制（RenderingControl）"},
        {"volume TV", 1, "1 Seek 0:01:30", "GetVolume：设备没有音量控制（RenderingControl）"},
        {"status TV", 0, "1 GetMediaInfo", "状态：播放中（PLAYING）\n"},
        {"status TV --json", 0, "1 GetMediaInfo", "{\"state\":\"PLAYING\",\"address\":\"\""},
        {"pause nobody --wait 0.3", 3, "1 GetMediaInfo", "\"nobody\" 不对应找到的任何渲染器"},
    };
    for (const auto& c : cases) {
        const ConsoleCommandResult result = Vantrel(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << c.arguments << "\n"
                                                                 << result.output;
        // This check guards the back() call below, which would be undefined on an empty list.
        ASSERT_FALSE(renderer.Actions().empty());
        EXPECT_EQ(renderer.Actions().back(), c.action) << c.arguments;
    }
}

// Every form of a position reaches the renderer as H:MM:SS; a target past
// the track's end (2:00 here, playing at 0:30) is refused before any Seek.
TEST(CommandLineTest, SeekTakesEveryTimeFormAndRefusesPastTheEnd) {
    // The comment above gives the fake renderer's state: playing at 0:30 of a 2:00 track. Relative
    // positions start from that point.
    FakeRenderer renderer(Renderers(1, "TV", "tv"));
    ASSERT_TRUE(renderer.Ready());
    const struct {
        const char* position;
        int exitStatus;
        const char* action;  // the renderer's last action afterwards
    } cases[] = {
        {"90", 0, "1 Seek 0:01:30"},      {"1:30", 0, "1 Seek 0:01:30"},
        {"0:01:45", 0, "1 Seek 0:01:45"}, {"+60", 0, "1 Seek 0:01:30"},
        {"-60", 0, "1 Seek 0:00:00"},     {"2:00", 0, "1 Seek 0:02:00"},
        {"+500", 1, "1 GetPositionInfo"}, {"0:05:00", 1, "1 GetPositionInfo"},
        {"121", 1, "1 GetPositionInfo"},
    };
    for (const auto& c : cases) {
        const ConsoleCommandResult result = Vantrel(std::string("seek TV ") + c.position);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.position << "\n" << result.output;
        ASSERT_FALSE(renderer.Actions().empty());
        EXPECT_EQ(renderer.Actions().back(), c.action) << c.position;
        if (c.exitStatus != 0) {
            EXPECT_NE(result.output.find("超出了时长 0:02:00"), std::string::npos) << result.output;
        }
    }
}

// A renderer that refuses every action (716) has no state to show; what a
// renderer or controller sent is printed with its control characters shown,
// never obeyed (a line break that would forge a line, ESC, OSC).
TEST(CommandLineTest, RefusedStatusFailsAndNetworkTextCannotForgeOutput) {
    FakeRenderer::Options refusing = Renderers(1, "Refuser", "refuser");
    // Fault 716 on all three queries leaves status with nothing to show, so it must fail with the
    // first refusal's reason.
    for (const char* action : {"GetTransportInfo", "GetPositionInfo", "GetMediaInfo"})
        refusing.faults[action] = 716;
    FakeRenderer refuser(refusing);
    FakeRenderer tv(Renderers(1, "TV", "tv"));
    ASSERT_TRUE(refuser.Ready() && tv.Ready());
    const ConsoleCommandResult refused = Vantrel("status Refuser");
    EXPECT_EQ(refused.exitStatus, 1) << refused.output;
    EXPECT_NE(refused.output.find("GetTransportInfo：UPnP错误 716"), std::string::npos)
        << refused.output;

    // The address holds a newline followed by a fake numbered line, a CSI clear-screen and an OSC
    // title sequence ended by BEL.
    const std::string hostile =
        "http://a/x\n999 http://evil.example/spoofed.m3u8\x1b[2J\x1b]0;T\x07";
    // In the output, each control byte is written as \x and two uppercase hex digits, so the
    // address stays on one line and the terminal receives no escape.
    const std::string shown =
        "http://a/x\\x0A999 http://evil.example/spoofed.m3u8\\x1B[2J\\x1B]0;T\\x07";
    ASSERT_EQ(Vantrel("push TV '" + hostile + "'").exitStatus, 0);
    const ConsoleCommandResult status = Vantrel("status TV");
    EXPECT_NE(status.output.find("地址：" + shown + "\n"), std::string::npos) << status.output;
    // No raw ESC may appear anywhere in the status output, not only in the address line.
    EXPECT_EQ(status.output.find('\x1b'), std::string::npos);
    const ConsoleCommandResult playing = Vantrel("now-playing TV");
    EXPECT_EQ(playing.output, shown + "\n");
}

// status --follow: the first state at once, then every change, until Ctrl-C.
TEST(CommandLineTest, StatusFollowPrintsTheStateUntilInterrupted) {
    FakeRenderer renderer(Renderers(1, "TV", "tv"));
    ASSERT_TRUE(renderer.Ready());
    // --json makes the first state a single parseable line. The fake renderer reports PLAYING from
    // the start.
    testing::ChildProcess follow({VANTREL_BINARY, "status", "TV", "--follow", "--json"});
    const auto first = follow.ReadLine(std::chrono::seconds(5));
    ASSERT_TRUE(first);
    EXPECT_EQ(ParsedJson(*first).value("state", ""), "PLAYING") << *first;
    follow.Signal(SIGINT);
    EXPECT_EQ(follow.Wait(), 0);
}

TEST(CommandLineTest, PushOfALocalFileServesItUntilStopped) {
    FakeRenderer renderer(Renderers(1, "TV", "tv"));
    ASSERT_TRUE(renderer.Ready());
    // The file name has spaces and non-ASCII text, and ShellQuote keeps it one argument to printf.
    const std::string file = ::testing::TempDir() + "vantrel cli 文件.mp4";
    ASSERT_EQ(RunCommand("printf 'local media' > " + ShellQuote(file)).exitStatus, 0);

    testing::ChildProcess vantrel({VANTREL_BINARY, "push", "tv-1", file, "--wait", "1"});
    std::string published;
    // The published address is polled every 10 ms, 300 times, so the renderer gets up to about 3
    // seconds to receive it.
    for (int i = 0; i < 300 && published.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        published = renderer.CurrentUri(1);
    }
    ASSERT_EQ(published.rfind("http://127.0.0.1:16789/1?", 0), 0u) << published;
    // The file is fetched straight from that port, using the path from "/1?" onward, to check its
    // bytes and its content type.
    const auto fetched =
        testing::Exchange(16789, testing::Request("GET", published.substr(published.find("/1?"))));
    EXPECT_EQ(fetched.body, "local media");
    EXPECT_EQ(fetched.Header("content-type"), "video/mp4");
    // SIGTERM ends the push that is serving the file, and it exits with status 0.
    vantrel.Signal(SIGTERM);
    EXPECT_EQ(vantrel.Wait(), 0);
}

// The history of the command line's runs: $XDG_DATA_HOME/vantrel.
std::string HistoryFolder() {
    // If XDG_DATA_HOME is unset this becomes "/vantrel", so these tests count on the environment
    // setting it.
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/vantrel";
}

// The media address goes into the XML unescaped, so callers pass text that is already XML-escaped
// (&amp;, or numeric references). The metadata is escaped once more to sit inside
// CurrentURIMetaData, and the title's & twice, so after both unescapes the kept title reads "新闻 &
// 天气".
std::string Cast(const std::string& media) {
    return "<?xml version=\"1.0\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<u:SetAVTransportURI "
           "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</InstanceID>"
           "<CurrentURI>" +
           media +
           "</CurrentURI><CurrentURIMetaData>&lt;DIDL-Lite xmlns:dc="
           "&quot;http://purl.org/dc/elements/1.1/&quot;&gt;&lt;item&gt;&lt;dc:title&gt;新闻 "
           "&amp;amp; "
           "天气&lt;/dc:title&gt;&lt;/item&gt;&lt;/DIDL-Lite&gt;</CurrentURIMetaData>"
           "</u:SetAVTransportURI></s:Body></s:Envelope>";
}

// A fixed User-Agent is sent here, and the kept capture must later report it as its userAgent.
testing::RawResponse SendCast(const std::string& media) {
    return testing::Exchange(
        18889, testing::Request("POST", "/_urn:schemas-upnp-org:service:AVTransport_control",
                                "User-Agent: BubbleUPnP/3.7\r\n", Cast(media)));
}

// This polls a loopback connect to 18889 every 10 ms, up to 300 times (about 3 seconds), until
// `sniff` is listening. It returns false if it never is.
bool WaitForRenderer() {
    for (int i = 0; i < 300; ++i) {
        if (testing::ConnectLoopback(18889).Valid()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Every cast is printed as it comes and kept: the next run numbers on, and
// "captures" lists what was kept, title and sender included.
TEST(CommandLineTest, SniffPrintsEveryCastAndKeepsIt) {
    // With the history cleared, the first run prints capture 1. The second run, on the same file,
    // must go on to 2.
    std::filesystem::remove_all(HistoryFolder());
    for (const char* expected :
         {"1 http://video.example/play?id=7&token=x", "2 http://video.example/play?id=7&token=x"}) {
        testing::ChildProcess vantrel({VANTREL_BINARY, "sniff"});
        ASSERT_TRUE(WaitForRenderer());
        // The &amp; in the XML must come out as a plain & in the printed address.
        EXPECT_EQ(SendCast("http://video.example/play?id=7&amp;token=x").status, 200);
        EXPECT_EQ(vantrel.ReadLine(std::chrono::seconds(3)).value_or("nothing"), expected);
        vantrel.Signal(SIGTERM);
        EXPECT_EQ(vantrel.Wait(), 0);
    }
    // --limit 1 gives only the newest capture, which is number 2.
    const ConsoleCommandResult kept = Vantrel("captures --json --limit 1");
    EXPECT_EQ(kept.exitStatus, 0) << kept.output;
    const std::vector<std::string> lines = Lines(kept.output);
    ASSERT_EQ(lines.size(), 1u) << kept.output;
    const auto capture = ParsedJson(lines[0]);
    EXPECT_EQ(capture.value("number", 0), 2) << lines[0];
    EXPECT_EQ(capture.value("url", ""), "http://video.example/play?id=7&token=x");
    EXPECT_EQ(capture.value("title", ""), "新闻 & 天气");
    EXPECT_EQ(capture.value("from", ""), "127.0.0.1");
    EXPECT_EQ(capture.value("userAgent", ""), "BubbleUPnP/3.7");
    // Without --json, each kept capture is one line, so two runs give two lines.
    EXPECT_EQ(Lines(Vantrel("captures").output).size(), 2u);
}

// captures --check: each kept address checked, the result printed and kept.
TEST(CommandLineTest, CapturesCheckTheirAddresses) {
    std::filesystem::remove_all(HistoryFolder());
    AppServer cdn;
    // The fake CDN answers 200 only for /live.m3u8 and 404 for every other path.
    cdn.RouteOthers([](const ServerRequest& request, ServerResponse& response) {
        response.SetStatus(request.GetPath() == "/live.m3u8" ? 200 : 404);
        response.WriteText("#EXTM3U\n");
        return true;
    });
    ASSERT_TRUE(cdn.Start(0));
    const std::string base = "http://127.0.0.1:" + std::to_string(cdn.Port());
    {
        // The history is opened and closed in this inner scope, before the binary runs, so the two
        // records are stored when it reads the file.
        CaptureHistory history;
        ASSERT_TRUE(history.Open(HistoryFolder() + "/captures.db")) << history.Problem();
        for (const std::string path : {"/live.m3u8", "/gone.m3u8"}) {
            CaptureRecord record;
            record.url = base + path;
            record.timeMs = 1700000000000;
            ASSERT_GT(history.Store(record), 0);
        }
    }
    const std::vector<std::string> checked = Lines(Vantrel("captures --check", "C.UTF-8").output);
    ASSERT_EQ(checked.size(), 2u);
    // Lines come in capture order, each ending with the address, two spaces and the verdict with
    // its status.
    EXPECT_TRUE(checked[0].ends_with(base + "/live.m3u8  可访问（200）")) << checked[0];
    EXPECT_TRUE(checked[1].ends_with(base + "/gone.m3u8  已失效（404）")) << checked[1];
    // The check's outcome is stored: read back with --json, the second capture carries verdict
    // "expired" and status 404.
    const std::vector<std::string> kept = Lines(Vantrel("captures --json").output);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(ParsedJson(kept[1])["check"].value("verdict", ""), "expired") << kept[1];
    EXPECT_EQ(ParsedJson(kept[1])["check"].value("status", 0), 404) << kept[1];
}

// A cast address that holds a line break, ESC or OSC prints as one line with
// them shown, in `sniff` as it comes and in `captures` later.
TEST(CommandLineTest, CastAddressesCannotForgeLinesOrDriveTheTerminal) {
    std::filesystem::remove_all(HistoryFolder());
    {
        testing::ChildProcess vantrel({VANTREL_BINARY, "sniff"});
        ASSERT_TRUE(WaitForRenderer());
        // &#10; and &#27; are numeric character references. The XML parser turns them into a real
        // newline and ESC in the address.
        EXPECT_EQ(SendCast("http://a/x&#10;999 http://evil.example/spoofed.m3u8&#27;[2J").status,
                  200);
        EXPECT_EQ(vantrel.ReadLine(std::chrono::seconds(3)).value_or("nothing"),
                  "1 http://a/x\\x0A999 http://evil.example/spoofed.m3u8\\x1B[2J");
        vantrel.Signal(SIGTERM);
        EXPECT_EQ(vantrel.Wait(), 0);
    }
    // The same address read back from the history is still shown escaped, on one line.
    const std::vector<std::string> kept = Lines(Vantrel("captures").output);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].ends_with("  http://a/x\\x0A999 http://evil.example/spoofed.m3u8\\x1B[2J"))
        << kept[0];
}

// sniff --play: each cast plays here, the phone's Play starts it, and what
// the player does is printed: played to its end, or failed with the reason.
TEST(CommandLineTest, SniffPlaysEveryCastHere) {
    std::filesystem::remove_all(HistoryFolder());
    const std::string wav = "/tmp/vantrel-cli-play-" + std::to_string(::getpid()) + ".wav";
    // ffmpeg writes a 1-second mono 440 Hz tone at 8 kHz. It is read into memory and the file
    // deleted, so the capture server serves it from memory.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i "
                           "sine=frequency=440:sample_rate=8000:duration=1 -ac 1 " +
                           wav)
                              .c_str()),
              0);
    std::ifstream file(wav, std::ios::binary);
    const std::string sound((std::istreambuf_iterator<char>(file)), {});
    std::filesystem::remove(wav);
    testing::CaptureServer media([&sound](const std::string& request) {
        if (request.starts_with("GET /tone.wav"))
            return testing::CaptureServer::Answer(200, sound, "Content-Type: audio/wav\r\n");
        return testing::CaptureServer::Answer(404, "not here");
    });

    // --no-video and --json let the player run without a window and report its progress as JSON
    // lines.
    testing::ChildProcess vantrel({VANTREL_BINARY, "sniff", "--play", "--no-video", "--json"});
    ASSERT_TRUE(WaitForRenderer());
    // A SOAP Play action, as a phone sends after casting. It starts playback of the cast address.
    const auto play = [] {
        return testing::Exchange(
            18889,
            testing::Request("POST", "/_urn:schemas-upnp-org:service:AVTransport_control",
                             "SOAPACTION: \"urn:schemas-upnp-org:service:AVTransport:1#Play\"\r\n",
                             testing::ActionBody("Play")));
    };
    // Lines until one says `phase` of `url`, or none is left in time.
    const auto playerSays = [&vantrel](const std::string& url, const std::string& phase) {
        // Lines that are not JSON, or that are about another phase or address, are skipped. A null
        // json comes back once no line arrives within 10 seconds.
        while (const auto line = vantrel.ReadLine(std::chrono::seconds(10))) {
            const auto said = nlohmann::json::parse(*line, nullptr, false);
            if (said.is_object() && said.value("player", "") == phase &&
                said.value("url", "") == url) {
                return said;
            }
        }
        return nlohmann::json();
    };
    EXPECT_EQ(SendCast(media.Url("/tone.wav")).status, 200);
    EXPECT_EQ(play().status, 200);
    EXPECT_FALSE(playerSays(media.Url("/tone.wav"), "playing").is_null());
    EXPECT_FALSE(playerSays(media.Url("/tone.wav"), "ended").is_null());

    // The server answers this path with 404, so the player must report "failed" with a reason that
    // mentions 404.
    EXPECT_EQ(SendCast(media.Url("/gone.mp4")).status, 200);
    const auto failed = playerSays(media.Url("/gone.mp4"), "failed");
    EXPECT_NE(failed.value("reason", "").find("404"), std::string::npos) << failed.dump();
    vantrel.Signal(SIGTERM);
    EXPECT_EQ(vantrel.Wait(), 0);
}

// record: a live stream (ffmpeg writing a sliding HLS playlist as it plays)
// recorded by the command line; Ctrl-C stops it with a finished file (exit
// 130), and a kill -9 leaves a recording that plays up to the kill.
TEST(CommandLineTest, RecordKeepsWhatCameWhateverEndsIt) {
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("vantrel-cli-record-" + std::to_string(::getpid()));
    // The working folder is named after the process id, and the live playlist is written into its
    // "live" folder.
    std::filesystem::create_directories(work / "live");
    testing::ChildProcess live(testing::LiveHlsArguments((work / "live" / "index.m3u8").string()));
    AppServer media;
    const int port = testing::ServeDirectory(media, work, 18600);
    ASSERT_GT(port, 0);
    // The wait for ffmpeg's first playlist is up to 150 × 100 ms, 15 seconds.
    for (int i = 0; i < 150 && !std::filesystem::exists(work / "live" / "index.m3u8"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/live/index.m3u8";
    // A probe that fails gives 0 seconds, which makes the "more than 1 second" checks fail.
    const auto seconds = [](const std::filesystem::path& file) {
        const MediaProbe probe = ProbeMedia(file.string());
        return probe.info ? probe.info->durationSeconds : 0.0;
    };

    const std::filesystem::path stopped = work / "stopped.mp4";
    {
        // About 4 seconds are recorded before SIGINT. The program must then print the output path,
        // exit with 130 and leave no .part.mp4 behind.
        testing::ChildProcess vantrel({VANTREL_BINARY, "record", url, "-o", stopped.string()});
        std::this_thread::sleep_for(std::chrono::seconds(4));
        vantrel.Signal(SIGINT);
        EXPECT_EQ(vantrel.ReadLine(std::chrono::seconds(20)).value_or("nothing"), stopped.string());
        EXPECT_EQ(vantrel.Wait(), 130);
    }
    EXPECT_GT(seconds(stopped), 1);
    EXPECT_FALSE(std::filesystem::exists(work / "stopped.part.mp4"));

    const std::filesystem::path killed = work / "killed.mp4";
    {
        testing::ChildProcess vantrel({VANTREL_BINARY, "record", url, "-o", killed.string()});
        std::this_thread::sleep_for(std::chrono::seconds(4));
        // SIGKILL gives the program no chance to finish. The .part.mp4 it was writing must still
        // probe as longer than 1 second.
        vantrel.Signal(SIGKILL);
        vantrel.Wait();
    }
    // Nothing finished it: the fragmented file plays as it is.
    EXPECT_GT(seconds(work / "killed.part.mp4"), 1);
    // The live ffmpeg is killed and the work folder removed only after both recordings are
    // checked.
    live.Signal(SIGKILL);
    live.Wait();
    std::filesystem::remove_all(work);
}

// A capture is stored before the controller is answered: killing the
// program in the middle of a flood loses none that was answered.
TEST(CommandLineTest, NoAnsweredCastIsLostToAKill) {
    std::filesystem::remove_all(HistoryFolder());
    testing::ChildProcess vantrel({VANTREL_BINARY, "sniff"});
    ASSERT_TRUE(WaitForRenderer());
    std::mutex mutex;
    std::vector<std::string> answered;
    std::atomic<bool> killed{false};
    std::vector<std::thread> controllers;
    // Four controller threads send up to 5000 casts each, all to distinct addresses, until the
    // kill.
    for (int t = 0; t < 4; ++t) {
        controllers.emplace_back([&, t] {
            for (int i = 0; !killed && i < 5000; ++i) {
                const std::string media =
                    "http://flood/" + std::to_string(t) + "-" + std::to_string(i);
                // A cast without a 200 answer, such as one sent after the kill, is not counted,
                // because only answered casts are promised to be kept.
                if (SendCast(media).status != 200) continue;
                std::lock_guard lock(mutex);
                answered.push_back(media);
            }
        });
    }
    // After 400 ms of flood the program is killed without warning.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    vantrel.Signal(SIGKILL);
    vantrel.Wait();
    killed = true;
    for (std::thread& controller : controllers) controller.join();
    // More than 20 answered casts make sure the kill happened in the middle of real traffic.
    ASSERT_GT(answered.size(), 20u);

    CaptureHistory history;
    ASSERT_TRUE(history.Open(HistoryFolder() + "/captures.db")) << history.Problem();
    std::set<std::string> kept;
    // The load limit of 100000 is above the most casts the threads can send, so nothing kept is
    // cut off.
    for (const CaptureRecord& record : history.Load(100000)) kept.insert(record.url);
    // Every cast that was answered must be in the file. `kept` is a set, so the count is 1 if the
    // cast is present and 0 if it was lost.
    for (const std::string& media : answered) EXPECT_EQ(kept.count(media), 1u) << media;
}

}  // namespace
}  // namespace vantrel
