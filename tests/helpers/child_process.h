#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace vantrel::testing {

// A program started by a test, with pipes to its standard input and output.
// The destructor kills it if it still runs, and reaps it.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line of output, without its line end, or nothing by then.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Closes the child's standard input.
    void CloseInput() { input_.Reset(); }
    // Sends a signal to the child.
    void Signal(int signal);
    // Waits for the child to end; its exit status, or -1.
    int Wait();

private:
    pid_t pid_ = -1;
    UniqueFd input_;
    UniqueFd output_;
    std::string pending_;
};

// The argv that runs `argv` on the test network's other host, when the test
// runs on a simulated two-host network (the namespace named by `host`,
// VANTREL_TV_NETNS unless told, is set).
std::vector<std::string> OnOtherHost(std::vector<std::string> argv,
                                     const char* host = "VANTREL_TV_NETNS");

}  // namespace vantrel::testing
