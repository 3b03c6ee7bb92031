#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/child_program.h"

namespace vantrel {
namespace {

using End = ProgramResult::End;
using namespace std::chrono_literals;

// Whatever the program does, RunProgram returns within its limits, with the
// program reaped and the reason it ended.
TEST(ChildProgramTest, EndsEveryWayAProgramCanEnd) {
    const struct {
        const char* label;
        std::vector<std::string> argv;
        End end;
        int exitStatus;
        const char* output;
    } cases[] = {
        {"exits", {"sh", "-c", "printf 'a b'; echo oops >&2; exit 3"}, End::Exited, 3, "a b"},
        {"arguments are not a shell line",
         {"echo", "$HOME;", "`id`"},
         End::Exited,
         0,
         "$HOME; `id`\n"},
        {"floods", {"yes"}, End::TooMuchOutput, -1, nullptr},
        {"hangs", {"sleep", "30"}, End::TimedOut, -1, ""},
        {"closes its output and hangs",
         {"sh", "-c", "exec >&- 2>&-; sleep 30"},
         End::TimedOut,
         -1,
         ""},
        {"crashes", {"sh", "-c", "kill -SEGV $$"}, End::Signalled, -1, ""},
        {"is not there", {"no-such-program-vantrel"}, End::NotStarted, -1, ""},
    };
    for (const auto& c : cases) {
        ProgramLimits limits;
        // Only the cases that must time out get a short limit: a program that
        // ends by itself may start slowly under a sanitizer.
        limits.timeout = c.end == End::TimedOut ? 700ms : 10s;
        limits.maxOutputBytes = 1 << 16;
        const auto start = std::chrono::steady_clock::now();
        const ProgramResult result = RunProgram(c.argv, limits);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.label;
        EXPECT_EQ(result.end, c.end) << c.label;
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.label;
        if (c.output) {
            EXPECT_EQ(result.output, c.output) << c.label;
        }
    }
    const ProgramResult errors = RunProgram({"sh", "-c", "echo first >&2; echo last >&2; exit 1"});
    EXPECT_EQ(errors.errors, "first\nlast\n");
}

// A child never inherits what this process did with its signals: the
// command line blocks SIGINT and SIGTERM (one thread waits for them), a
// server ignores SIGPIPE; ffmpeg must still stop on SIGINT, and a child
// whose reader is gone still die of SIGPIPE.
TEST(ChildProgramTest, StartsWithTheSignalsAtTheirDefaults) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    const auto pipeBefore = ::signal(SIGPIPE, SIG_IGN);
    for (const char* signal : {"INT", "PIPE"}) {
        ProgramLimits limits;
        limits.timeout = 3s;
        const ProgramResult result =
            RunProgram({"sh", "-c", std::string("kill -") + signal + " $$; sleep 10"}, limits);
        EXPECT_EQ(result.end, End::Signalled) << signal;
    }
    ::signal(SIGPIPE, pipeBefore);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(ChildProgramTest, ACancelKillsItSoon) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    ProgramLimits limits;
    limits.cancel = &cancel;
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = RunProgram({"sleep", "30"}, limits);
    canceller.join();
    EXPECT_EQ(result.end, End::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace vantrel
