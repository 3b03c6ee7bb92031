#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace vantrel {

// A program whose standard output is read while it runs (ffmpeg writing a
// stream to a pipe). Started without a shell, with no standard input, in a
// process group of its own; killed (SIGKILL) and reaped when stopped or
// destroyed, so nothing it started outlives it.
class ChildStream {
public:
    ChildStream() = default;
    ~ChildStream() { Stop(); }
    ChildStream(const ChildStream&) = delete;
    ChildStream& operator=(const ChildStream&) = delete;

    // Starts `argv` (argv[0] looked up in PATH); false when it could not start.
    bool Start(const std::vector<std::string>& argv);
    // Reads what the program wrote, waiting at most `wait`: the number of
    // bytes, 0 when nothing came in that time, -1 at its end (it closed its
    // output or was stopped). Its standard error is kept meanwhile.
    long Read(char* buffer, size_t capacity, std::chrono::milliseconds wait);
    // Kills the program (when it still runs) and reaps it.
    void Stop();
    // Asks the program to finish (SIGINT: ffmpeg then closes its output
    // file properly); Read tells when it has.
    void Interrupt();
    bool Running() const { return pid_ > 0; }

    // The last few kilobytes it wrote to standard error.
    const std::string& Errors() const { return errors_; }
    // How it ended, once Read said -1 or Stop ran: "exited with 1",
    // "killed by signal 9"; empty while it runs or when it exited with 0.
    std::string EndDescription();

private:
    void DrainErrors();
    void Reap(bool kill);

    pid_t pid_ = -1;
    UniqueFd output_;
    UniqueFd errorOutput_;
    std::string errors_;
    int status_ = 0;
    bool ended_ = false;
};

}  // namespace vantrel
