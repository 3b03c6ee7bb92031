/*
 * Runs one program at a time and reads its standard output in pieces while it runs, collecting
 * standard error along the way. Start spawns it with two non-blocking pipes. Each Read polls both
 * pipes and drains standard error between tries. When output ends, Reap waits for the process and
 * kills its group if it lingers. Stop is also called by Start and by the destructor: it kills and
 * reaps a running child and closes both pipes, while ended_ and status_ keep the last wait status
 * for EndDescription.
 */
#include "platform/child_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/child_spawn.h"

namespace vantrel {
namespace {

// Only this many trailing bytes of standard error are kept, so a program that writes a lot keeps
// just its last 8 KiB.
constexpr size_t kMaxErrorBytes = 8 * 1024;

}  // namespace

bool ChildStream::Start(const std::vector<std::string>& argv) {
    // Stopping first means a second Start kills and reaps the previous child before its
    // descriptors are replaced.
    Stop();
    if (argv.empty()) return false;
    UniqueFd outWrite, errWrite;
    // The write ends stay local: after the spawn only the child's copies are meant to remain open,
    // or Read would never see end of file.
    if (!MakeReadPipe(output_, outWrite) || !MakeReadPipe(errorOutput_, errWrite)) return false;
    const pid_t child = SpawnChild(argv, outWrite.Get(), errWrite.Get());
    // Closing the read ends on failure leaves output_ invalid, so a later Read returns -1 at once.
    if (child < 0) {
        output_.Reset();
        errorOutput_.Reset();
        return false;
    }
    // The state of any earlier run is cleared only once the new child exists.
    pid_ = child;
    ended_ = false;
    status_ = 0;
    errors_.clear();
    return true;
}

void ChildStream::DrainErrors() {
    char buffer[4096];
    // Reads until the pipe is empty (EAGAIN). At end of file or on another error the descriptor is
    // reset, which ends the loop and drops it from later polls.
    while (errorOutput_.Valid()) {
        const ssize_t n = ::read(errorOutput_.Get(), buffer, sizeof buffer);
        if (n > 0) {
            errors_.append(buffer, static_cast<size_t>(n));
            // Example: 8000 bytes kept plus a 4096-byte read gives 12096, so the first 3904 are
            // erased and 8192 remain.
            if (errors_.size() > kMaxErrorBytes) errors_.erase(0, errors_.size() - kMaxErrorBytes);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        errorOutput_.Reset();
    }
}

long ChildStream::Read(char* buffer, size_t capacity, std::chrono::milliseconds wait) {
    if (!output_.Valid()) return -1;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // The pipe does not block, so an empty pipe gives EAGAIN at once and the loop goes on to
        // poll.
        const ssize_t n = ::read(output_.Get(), buffer, capacity);
        if (n > 0) return static_cast<long>(n);
        // A read of 0 means the child closed its output. The rest of standard error is taken
        // before the pipe closes, and the child is then reaped without an immediate kill.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            DrainErrors();
            output_.Reset();
            Reap(/*kill=*/false);
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A wait of zero or less gives one read attempt and then 0.
        if (left.count() <= 0) return 0;
        // Both pipes are polled, so a child blocked on a full standard-error pipe still gets
        // drained. A wake-up on either pipe only leads to another read attempt.
        pollfd waiters[2] = {{output_.Get(), POLLIN, 0}, {errorOutput_.Get(), POLLIN, 0}};
        ::poll(waiters, errorOutput_.Valid() ? 2 : 1, static_cast<int>(left.count()));
        DrainErrors();
    }
}

void ChildStream::Reap(bool kill) {
    // Nothing to reap: never started, or already reaped.
    if (pid_ <= 0) return;
    // A negative id signals the whole process group that SpawnChild created.
    if (kill) ::kill(-pid_, SIGKILL);
    int status = 0;
    // Its output closed: it ends soon; a program that closed its output and
    // goes on is killed after a moment.
    for (int tries = 0; !kill && tries < 40; ++tries) {
        // 40 tries of 25 ms give the child about one second to exit by itself before the group is
        // killed.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = status;
            ended_ = true;
            pid_ = -1;
            return;
        }
        ::usleep(25 * 1000);
    }
    ::kill(-pid_, SIGKILL);
    // Blocks until the killed child is reaped, retrying when a signal interrupts the wait.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    ended_ = true;
    pid_ = -1;
}

void ChildStream::Interrupt() {
    // SIGINT goes to the whole group. The child is not reaped here; Read returns -1 once it closes
    // its output.
    if (pid_ > 0) ::kill(-pid_, SIGINT);
}

void ChildStream::Stop() {
    if (pid_ > 0) {
        // Standard error is drained before the kill so that its last messages stay in Errors().
        DrainErrors();
        Reap(/*kill=*/true);
    }
    output_.Reset();
    errorOutput_.Reset();
}

std::string ChildStream::EndDescription() {
    // Until a child has been reaped, there is no status to describe.
    return ended_ ? WaitStatusText(status_) : std::string();
}

}  // namespace vantrel
