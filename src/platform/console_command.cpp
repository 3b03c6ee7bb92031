/*
 * Runs a command line through an interpreter with `-c`, merging standard output and error into one
 * pipe. The pipe is read in rounds of up to 20 ms while a non-blocking waitpid checks whether the
 * child has ended. The caller's pump runs between rounds, and an optional deadline kills the
 * child's process group. ShellQuote turns text into one single-quoted word so that callers can
 * build such command lines from arbitrary names.
 */
#include "platform/console_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/spawn_handles.h"
#include "platform/unique_fd.h"

// Passed to the spawn so that the command inherits this process's environment.
extern char** environ;

namespace vantrel {
namespace {

// Both the longest poll wait and the sleep after the pipe closes. It sets how often pump runs and
// how closely the time-out is kept.
constexpr int kPollIntervalMs = 20;

// Appends what one read delivered, up to its first zero byte.
void AppendRead(std::string& output, const char* data, size_t size) {
    // Example: a read delivering "ab\0cd" appends only "ab", while the next read is appended again
    // from its own start.
    const void* zero = std::memchr(data, '\0', size);
    output.append(data, zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size);
}

// Reads what is waiting without blocking; false at end of file.
bool DrainAvailable(int fd, std::string& output) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            AppendRead(output, buffer, static_cast<size_t>(n));
            continue;
        }
        // End of file returns false, so the caller stops polling the pipe.
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // EAGAIN means the pipe is empty for now but still open; any other error is treated like
        // end of file.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

}  // namespace

// Example: it's becomes 'it'\''s'. The quote is closed, an escaped quote follows, and the quote is
// reopened.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

ConsoleCommandResult RunCommand(const std::string& command, const ConsoleCommandOptions& options) {
    ConsoleCommandResult result;
    int pipeEnds[2];
    // If no pipe can be made, the result keeps started false, exitStatus -1 and empty output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    UniqueFd readEnd(pipeEnds[0]);
    UniqueFd writeEnd(pipeEnds[1]);

    SpawnActions actions;
    posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
    // Descriptors 1 and 2 both point at the same write end, so the two streams interleave in the
    // order the command wrote them.
    posix_spawn_file_actions_adddup2(&actions.actions, writeEnd.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions.actions, writeEnd.Get(), 2);
    SpawnAttributes attributes;
    // A process group of its own, so that a time-out can end the whole command.
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes.attributes, 0);

    // posix_spawn takes non-const argument strings, so these local copies provide writable
    // buffers.
    std::string interpreter = options.interpreter;
    std::string flag = "-c";
    std::string commandText = command;
    char* argv[] = {interpreter.data(), flag.data(), commandText.data(), nullptr};
    pid_t child = -1;
    // posix_spawn does not search PATH, so the interpreter must be given as a path.
    if (posix_spawn(&child, interpreter.c_str(), &actions.actions, &attributes.attributes, argv,
                    environ) != 0) {
        return result;
    }
    result.started = true;
    writeEnd.Reset();  // only the child writes now; end of file comes when it is done
    ::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK);

    // Without a time-out the loop ends only when the child is reaped or waitpid fails.
    const auto deadline = options.timeout
                              ? std::optional(std::chrono::steady_clock::now() + *options.timeout)
                              : std::nullopt;
    bool open = true;
    bool ended = false;
    int status = 0;
    for (;;) {
        if (open) {
            pollfd waiter{readEnd.Get(), POLLIN, 0};
            ::poll(&waiter, 1, kPollIntervalMs);
            // poll's result is ignored: DrainAvailable finds out on its own whether anything
            // arrived or the pipe ended.
            open = DrainAvailable(readEnd.Get(), result.output);
        }
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            ended = true;
            // A program the command left running in the background may
            // hold the pipe: take what is there and stop reading.
            if (open) DrainAvailable(readEnd.Get(), result.output);
            break;
        }
        // A waitpid error other than EINTR ends the loop with ended false, so exitStatus stays -1.
        if (done < 0 && errno != EINTR) break;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            ::kill(-child, SIGKILL);
            // The killed child is reaped with a blocking wait.
            ended = ::waitpid(child, &status, 0) == child;
            if (open) DrainAvailable(readEnd.Get(), result.output);
            break;
        }
        // Once the pipe is closed, no poll paces the loop, so this sleep keeps it from spinning.
        if (!open) ::usleep(kPollIntervalMs * 1000);
        if (options.pump) options.pump();
    }
    // -1 unless the child was reaped after a normal exit, e.g. when it died of a signal or was
    // never reaped.
    result.exitStatus = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string RunConsoleCommand(const std::string& command, const ConsoleCommandOptions& options) {
    // Whether the command started and how it exited are dropped here.
    return RunCommand(command, options).output;
}

}  // namespace vantrel
