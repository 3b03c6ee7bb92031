#pragma once

#include "app/cli/command_line.h"

namespace vantrel {

// record ADDRESS|#N: records to a file until the media ends or Ctrl-C;
// progress on standard error (one line kept up to date in a terminal), the
// file's path on standard output. 0 complete, 1 failed, 130 stopped with
// what was received kept.
int RecordCommand(const CommandLine& command);

inline constexpr int kExitStopped = 130;

}  // namespace vantrel
