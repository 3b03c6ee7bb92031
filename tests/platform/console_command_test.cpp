/*
 * Tests the command runners: RunCommand returns a result with started, output and exitStatus, and
 * RunConsoleCommand returns only the output text. The cases check that stdout and stderr are
 * collected together in the order they were written, and what happens when the interpreter is
 * missing. They also cover the pump callback during waits, a background job that keeps the pipe
 * open, and the time-out, which ends the whole process group. ShellQuote is checked by running its
 * result through the shell and comparing what comes back.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/console_command.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

TEST(RunConsoleCommandTest, CollectsOutputAsWritten) {
    std::string numbers;
    for (int i = 1; i <= 100000; ++i) numbers += std::to_string(i) + "\n";  // ~590 KB
    const struct {
        const char* command;
        std::string output;
        int exitStatus;
    } cases[] = {
        {"seq 1 100000", numbers, 0},  // far more than a pipe holds
        {"true", "", 0},
        {"echo a; echo b >&2; echo c", "a\nb\nc\n", 0},
        {"echo partial; exit 3", "partial\n", 3},
        // Of one read, the bytes after a zero byte are dropped; later reads count.
        {"printf 'ab\\000cd'; sleep 0.2; printf 'ef'", "abef", 0},
        {"echo '引号 \"quoted\"'", "引号 \"quoted\"\n", 0},
        {"no-such-command-vantrel 2>/dev/null", "", 127},
    };
    for (const auto& c : cases) {
        const ConsoleCommandResult result = RunCommand(c.command);
        EXPECT_TRUE(result.started) << c.command;
        EXPECT_EQ(result.output, c.output) << c.command;
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.command;
        // Each case also passes through RunConsoleCommand, whose text must be the same as
        // RunCommand's output field.
        EXPECT_EQ(RunConsoleCommand(c.command), c.output) << c.command;
    }
}

TEST(RunConsoleCommandTest, InterpreterThatCannotStartGivesNothing) {
    ConsoleCommandOptions options;
    options.interpreter = "/nonexistent/vantrel-sh";
    const ConsoleCommandResult result = RunCommand("echo never", options);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(RunConsoleCommand("echo never", options), "");
}

TEST(RunConsoleCommandTest, PumpRunsWhileTheCommandWaits) {
    int pumps = 0;
    ConsoleCommandOptions options;
    options.pump = [&pumps] { ++pumps; };
    EXPECT_EQ(RunConsoleCommand("sleep 0.5; echo late", options), "late\n");
    // A half-second wait must produce at least five pump calls, so the runner has to call the pump
    // again and again while it waits, not just once.
    EXPECT_GE(pumps, 5);
}

TEST(RunConsoleCommandTest, EndsWhenTheCommandEndsOrTimesOut) {
    {  // a background program that keeps the pipe open does not hold the runner
        const auto started = Clock::now();
        EXPECT_EQ(RunConsoleCommand("sleep 3 & echo done"), "done\n");
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    }
    {  // the time-out ends the whole process group
        ConsoleCommandOptions options;
        options.timeout = std::chrono::milliseconds(300);
        const auto started = Clock::now();
        const ConsoleCommandResult result = RunCommand("echo begun; sleep 30", options);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(result.output, "begun\n");
        // A timed-out command reports -1 as its exit status, but it keeps the output it wrote
        // before it was killed.
        EXPECT_EQ(result.exitStatus, -1);
    }
}

TEST(ShellQuoteTest, MakesOneWord) {
    for (const char* text : {"kmtz", "it's", "a b; rm -rf /", "$(x) `y`", ""}) {
        // printf %s writes its argument with no newline added, so a non-empty text comes back
        // unchanged only if the quoted form reached printf as one argument, with no expansion and
        // no split at spaces or semicolons.
        EXPECT_EQ(RunConsoleCommand("printf %s " + ShellQuote(text)), text) << text;
    }
}

}  // namespace
}  // namespace vantrel
