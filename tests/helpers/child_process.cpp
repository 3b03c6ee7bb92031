/*
 * Starts a program with posix_spawnp and ties its standard input and output to pipes; the object
 * keeps the parent ends, and standard error stays shared with the test. ReadLine splits the output
 * into lines through a buffer that persists between calls. Wait, or else the destructor, reaps the
 * child, and Wait clears the pid so the destructor does nothing afterwards.
 */
#include "helpers/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace vantrel::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int in[2];
    int out[2];
    // If either pipe cannot be made, pid_ stays -1, so Started() reports false.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    // The child's ends are wrapped so they close in the parent when the constructor returns. dup2
    // in the child makes copies without O_CLOEXEC, so of these pipes only descriptors 0 and 1
    // survive the exec.
    UniqueFd childIn(in[0]);
    input_.Reset(in[1]);
    output_.Reset(out[0]);
    UniqueFd childOut(out[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childIn.Get(), 0);
    posix_spawn_file_actions_adddup2(&actions, childOut.Get(), 1);
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // posix_spawnp looks up argv[0] on PATH. A failure sets pid_ to -1, so Signal and Wait do
    // nothing.
    if (posix_spawnp(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Once the output has ended, only complete lines already buffered are returned; anything
        // after the last newline stays in pending_.
        if (left.count() <= 0 || !output_.Valid()) return std::nullopt;
        pollfd waiter{output_.Get(), POLLIN, 0};
        // A poll timeout or interruption loops back, where the deadline is checked again.
        if (::poll(&waiter, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(output_.Get(), buffer, sizeof buffer);
        // On end of file or a read error, the read end is closed, so the next pass returns
        // nothing.
        if (n <= 0) {
            output_.Reset();
            continue;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by a signal, or a failed waitpid, gives -1.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> OnOtherHost(std::vector<std::string> argv, const char* host) {
    const char* other = std::getenv(host);
    if (!other || !*other) return argv;
    // For example, {"prog", "-v"} with VANTREL_TV_NETNS set to ns1 becomes {"ip", "netns", "exec",
    // "ns1", "prog", "-v"}.
    argv.insert(argv.begin(), {"ip", "netns", "exec", other});
    return argv;
}

}  // namespace vantrel::testing
