#include "platform/child_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/spawn_handles.h"

extern char** environ;

namespace vantrel {

bool MakeReadPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd.Reset(ends[0]);
    writeEnd.Reset(ends[1]);
    ::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK);
    return true;
}

pid_t SpawnChild(const std::vector<std::string>& argv, int outputFd, int errorFd, int passedFd) {
    if (argv.empty()) return -1;
    SpawnActions actions;
    posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions.actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions.actions, errorFd, 2);
    if (passedFd >= 0) posix_spawn_file_actions_adddup2(&actions.actions, passedFd, 3);
    SpawnAttributes attributes;
    // The child starts with no signal blocked and the stop signals and
    // SIGPIPE at their defaults, whatever this process did with them (the
    // command line blocks SIGINT and SIGTERM for one thread to wait on; a
    // server ignores SIGPIPE): ffmpeg is asked to finish by SIGINT, and a
    // child whose reader is gone is to die of SIGPIPE, not write on.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETPGROUP |
                                                         POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes.attributes, 0);
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, pointers[0], &actions.actions, &attributes.attributes, pointers.data(),
                     environ) != 0) {
        return -1;
    }
    return child;
}

std::string WaitStatusText(int status) {
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        return code == 0 ? std::string() : "exited with " + std::to_string(code);
    }
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return {};
}

}  // namespace vantrel
