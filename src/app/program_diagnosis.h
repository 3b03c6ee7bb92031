#pragma once

#include <chrono>
#include <set>

#include "diagnosis/diagnosis.h"

namespace vantrel {

// The diagnosis of this program: its file server and emulated renderer
// ports, its firewall rules and its renderer's uuid. `ownPorts` are the
// ports this process holds (the window's servers).
DiagnosisOptions ProgramDiagnosisOptions(std::chrono::milliseconds wait,
                                         std::set<int> ownPorts = {});

}  // namespace vantrel
