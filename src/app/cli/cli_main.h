#pragma once

#include <string>
#include <vector>

namespace vantrel {

// The command-line mode: runs one command headless (no window, no display
// needed) and returns the exit status: 0 done, 1 failed, 2 usage error,
// 3 the device named no renderer found.
int RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace vantrel
