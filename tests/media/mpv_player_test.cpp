/*
 * Tests that MpvPlayer refuses addresses that are not network addresses and reports players that
 * are missing, exit or hang, and that PlayerSpeedWithin clamps speeds. Each table row builds a
 * fresh MpvPlayer with no video, null audio and an answerWait of 1500 ms. Load must return within
 * a second. WaitForFailure then polls State until the phase is Failed or the row's limit runs out,
 * and the row checks the trouble kind, the problem text and a ProcessId of -1. FakePlayer writes
 * the shell scripts used as the misbehaving players.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "media/mpv_player.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using Phase = PlayerState::Phase;
using Trouble = PlayerState::Trouble;
namespace fs = std::filesystem;

// A stand-in for mpv: a shell script that ignores its options.
std::string FakePlayer(const std::string& name, const std::string& body) {
    // The process id in the name keeps two runs at once from overwriting each other's script.
    const fs::path path =
        fs::temp_directory_path() / ("vantrel-fake-" + name + "-" + std::to_string(::getpid()));
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete before chmod makes it executable.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
}

PlayerState WaitForFailure(MpvPlayer& player, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Returns early on Failed; otherwise the state at the deadline is returned, and the caller's
    // checks fail on it.
    while (std::chrono::steady_clock::now() < until && player.State().phase != Phase::Failed) {
        std::this_thread::sleep_for(20ms);
    }
    return player.State();
}

// Whatever the player does, or whatever it is asked to open, Load and the
// state say so; nothing waits on it for long.
TEST(MpvPlayerTest, RefusesWhatIsNoNetworkAddressAndSurvivesItsPlayer) {
    const struct {
        const char* label;
        std::string program;
        const char* url;
        // false means Load refuses the address, or finds no program, before any player runs.
        bool loads;           // Load says it went to a player
        Trouble trouble;      // and then, in time, this
        const char* problem;  // with these words, when given
        // The hung row allows 5 s, enough for the 1.5 s answerWait to pass and the script to be
        // killed with SIGKILL.
        std::chrono::milliseconds within;
    } cases[] = {
        {"a local file", "mpv", "file:///etc/passwd", false, Trouble::NotPlayable, "", 1s},
        {"a path", "mpv", "/etc/passwd", false, Trouble::NotPlayable, "", 1s},
        {"a filter graph", "mpv", "av://lavfi:sine", false, Trouble::NotPlayable, "", 1s},
        {"an edit list", "mpv", "edl://http://a/b;/etc/passwd", false, Trouble::NotPlayable, "",
         1s},
        {"no player installed", "no-such-player-vantrel", "http://127.0.0.1:9/a.mp4", false,
         Trouble::NotStarted, "", 1s},
        {"a player that dies at once", FakePlayer("dies", "exit 3"), "http://127.0.0.1:9/a.mp4",
         true, Trouble::Crashed, "exited with 3", 3s},
        {"a player that never answers", FakePlayer("hangs", "exec sleep 60"),
         "http://127.0.0.1:9/a.mp4", true, Trouble::Hung, "killed by signal 9", 5s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PlayerOptions options;
        options.program = c.program;
        options.video = false;
        options.nullAudio = true;
        options.answerWait = 1500ms;
        MpvPlayer player(options, {});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(player.Load(c.url, "x"), c.loads);
        // One second is below answerWait, so Load cannot be waiting for the player's answer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        const PlayerState state = WaitForFailure(player, c.within);
        EXPECT_EQ(state.phase, Phase::Failed);
        EXPECT_EQ(state.trouble, c.trouble);
        EXPECT_EQ(state.problem, c.problem);
        // -1 holds for every row, including the player that was killed after it never answered.
        EXPECT_EQ(player.ProcessId(), -1);
    }
}

TEST(MpvPlayerTest, SpeedsStayWithinHalfAndTwice) {
    // 0.1 and -1 rise to 0.5, 16 falls to 2, and in-range values pass unchanged. NaN fails every
    // comparison, so it gets its own result of 1.
    const struct {
        double asked;
        double kept;
    } cases[] = {{0.1, 0.5}, {0.5, 0.5}, {1.25, 1.25}, {2, 2}, {16, 2}, {-1, 0.5}, {NAN, 1}};
    for (const auto& c : cases) EXPECT_EQ(PlayerSpeedWithin(c.asked), c.kept) << c.asked;
}

}  // namespace
}  // namespace vantrel
