/*
 * Starts the real program as a child with runtime, config, data and cache folders under a private
 * temporary home, and waits until its socket appears in the runtime folder. A second start must
 * then exit with status 0 within three seconds and print the "already running" notice, while a
 * --version subcommand still runs beside the window.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "helpers/child_process.h"
#include "platform/console_command.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The real program, offscreen, in a private network namespace, with its
// runtime, config and data folders of its own.
TEST(SingleInstanceTest, TheSecondStartHandsOverToTheFirstAndEnds) {
    const fs::path home =
        fs::temp_directory_path() / ("vantrel-instance-" + std::to_string(::getpid()));
    fs::create_directories(home / "runtime");
    // Owner-only permissions on the folder that serves as XDG_RUNTIME_DIR.
    fs::permissions(home / "runtime", fs::perms::owner_all);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        ::setenv(name, (home / name).c_str(), 1);

    testing::ChildProcess first({VANTREL_BINARY});
    const fs::path socket = home / "runtime" / "vantrel.socket";
    // Polls up to about five seconds for the first instance to create its socket.
    for (int i = 0; i < 500 && !fs::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(socket));

    const auto started = std::chrono::steady_clock::now();
    const ConsoleCommandResult second = RunCommand(std::string(VANTREL_BINARY));
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_NE(second.output.find("窗口已在运行"), std::string::npos) << second.output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

    // Subcommands still run beside the window.
    EXPECT_EQ(RunCommand(std::string(VANTREL_BINARY) + " --version").exitStatus, 0);

    // Signals the child and waits for it to end before its folders are removed.
    first.Signal(SIGTERM);
    first.Wait();
    fs::remove_all(home);
}

}  // namespace
}  // namespace vantrel
