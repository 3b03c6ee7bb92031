#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace vantrel {

// A pipe whose read end does not block; both ends close on exec.
bool MakeReadPipe(UniqueFd& readEnd, UniqueFd& writeEnd);

// Starts `argv` (argv[0] looked up in PATH) without a shell, standard input
// from /dev/null, standard output and error to the descriptors given, in a
// process group of its own (so that killing the group kills what it
// started). `passedFd`, when given, is the child's descriptor 3 (a socket it
// is told to talk over). The child's id, or -1 when it could not start.
pid_t SpawnChild(const std::vector<std::string>& argv, int outputFd, int errorFd,
                 int passedFd = -1);

// How a child ended, from its wait status: "exited with 3", "killed by
// signal 9"; empty for a clean exit.
std::string WaitStatusText(int status);

}  // namespace vantrel
