#pragma once

#include "app/cli/command_line.h"

namespace vantrel {

// status DEVICE [--follow] [--json]: what the renderer plays, once or at
// every change until Ctrl-C. Exit 1 when it does not answer.
int PlaybackStatus(const CommandLine& command);

// play, pause, stop, seek and volume: sends the command, or for volume
// without a value prints the volume. Exit 1 with the reason on standard
// error when the renderer refused or could not be reached.
int PlaybackControl(const CommandLine& command);

}  // namespace vantrel
