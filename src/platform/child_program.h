#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace vantrel {

// How a program run by RunProgram may behave before it is killed.
struct ProgramLimits {
    std::chrono::milliseconds timeout{10000};   // the whole run
    size_t maxOutputBytes = 4 * 1024 * 1024;    // standard output kept; more kills it
    size_t maxErrorBytes = 16 * 1024;           // standard error: the last this many kept
    const std::atomic<bool>* cancel = nullptr;  // raised: killed soon
};

struct ProgramResult {
    enum class End { Exited, Signalled, TimedOut, TooMuchOutput, Cancelled, NotStarted };
    End end = End::NotStarted;
    int exitStatus = -1;  // when it exited
    std::string output;   // standard output
    std::string errors;   // the end of standard error
};

// Runs `argv` (argv[0] looked up in PATH) directly, without a shell, with
// no standard input, in a process group of its own that is killed (SIGKILL)
// on time-out, on too much output or when cancelled; always reaped before
// this returns. For programs that read hostile input (ffprobe, ffmpeg): a
// crash or hang of theirs is a result here, never ours.
ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits = {});

}  // namespace vantrel
