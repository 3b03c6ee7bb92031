/*
 * Runs a program as a child process with its standard output and error on pipes and gathers both
 * until it ends or a limit stops it. Each round polls both pipes and drains them, and only once
 * both are closed does it try to reap the child. After every round, checks on output size,
 * cancellation and the deadline may record a reason, and the child is then sent SIGKILL through
 * its process group.
 */
#include "platform/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/child_spawn.h"
#include "platform/unique_fd.h"

namespace vantrel {
namespace {

constexpr int kPollIntervalMs = 50;

// Reads what is waiting into `into`; false at end of file (or an error).
bool Drain(UniqueFd& fd, std::string& into) {
    // Expects a non-blocking descriptor and reads until EAGAIN; at end of file or on any other
    // error it closes the descriptor, so Valid() turns false and the loop stops polling it.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        fd.Reset();
        return false;
    }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits) {
    using End = ProgramResult::End;
    ProgramResult result;
    // An empty argv, or a failed pipe or spawn, returns the default result and starts nothing.
    if (argv.empty()) return result;
    UniqueFd outRead, outWrite, errRead, errWrite;
    if (!MakeReadPipe(outRead, outWrite) || !MakeReadPipe(errRead, errWrite)) return result;
    const pid_t child = SpawnChild(argv, outWrite.Get(), errWrite.Get());
    if (child < 0) return result;
    // The parent's write ends are closed so the pipes reach end of file once the child's side
    // closes them.
    outWrite.Reset();
    errWrite.Reset();

    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    std::optional<End> killedFor;
    int status = 0;
    bool reaped = false;
    while (!killedFor) {
        if (outRead.Valid() || errRead.Valid()) {
            // poll waits at most kPollIntervalMs, so the limit checks still run while the child is
            // silent.
            pollfd waiters[2] = {{outRead.Get(), POLLIN, 0}, {errRead.Get(), POLLIN, 0}};
            ::poll(waiters, 2, kPollIntervalMs);
            if (outRead.Valid()) Drain(outRead, result.output);
            if (errRead.Valid()) Drain(errRead, result.errors);
        } else if (::waitpid(child, &status, WNOHANG) == child) {
            reaped = true;  // both pipes closed and the program ended
            break;
        } else {
            ::usleep(kPollIntervalMs * 1000);  // closed its output, still running
        }
        // Only the last maxErrorBytes of standard error are kept; older bytes are dropped.
        if (result.errors.size() > limits.maxErrorBytes)
            result.errors.erase(0, result.errors.size() - limits.maxErrorBytes);
        // The first reason found stands: a flood that also ran past the
        // deadline (a slow start) is still a flood.
        if (result.output.size() > limits.maxOutputBytes) {
            killedFor = End::TooMuchOutput;
        } else if (limits.cancel && *limits.cancel) {
            killedFor = End::Cancelled;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            killedFor = End::TimedOut;
        }
    }
    // A child not yet reaped is killed and then reaped, with waitpid retried when a signal
    // interrupts it.
    if (!reaped) {
        ::kill(-child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A kill reason takes precedence, because the wait status then only shows the SIGKILL.
    if (killedFor) {
        result.end = *killedFor;
    } else if (WIFEXITED(status)) {
        result.end = End::Exited;
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.end = End::Signalled;
    }
    return result;
}

}  // namespace vantrel
