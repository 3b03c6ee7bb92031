#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

struct ConsoleCommandOptions {
    // Called between polls while the command runs (the window processes its
    // events here, so that it stays responsive).
    std::function<void()> pump;
    // After this long the command's process group is killed; none: no limit.
    std::optional<std::chrono::milliseconds> timeout;
    // The command interpreter, run as `interpreter -c command`.
    std::string interpreter = "/bin/sh";
};

struct ConsoleCommandResult {
    bool started = false;
    int exitStatus = -1;  // the exit code; -1 when killed by a signal or not started
    std::string output;   // standard output and error, in the order written
};

// Runs `command` through the interpreter with standard output and error on
// one pipe, drained while the command runs, and no standard input. Of each
// read, only the bytes before a zero byte are kept. Returns once the command
// has ended and its output has been read.
ConsoleCommandResult RunCommand(const std::string& command,
                                const ConsoleCommandOptions& options = {});

// RunCommand's output alone: empty when nothing was written or the command
// did not start.
std::string RunConsoleCommand(const std::string& command,
                              const ConsoleCommandOptions& options = {});

// `text` as one single-quoted shell word.
std::string ShellQuote(const std::string& text);

}  // namespace vantrel
