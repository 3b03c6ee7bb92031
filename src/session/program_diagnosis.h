#pragma once

#include <chrono>
#include <set>

#include "diagnosis/diagnosis.h"

namespace vantrel {

// How long the diagnosis searches and listens unless told otherwise: every
// device that honours MX has answered its searches within three seconds,
// the rest of the wait hears announcements.
inline constexpr std::chrono::seconds kDiagnosisWait{5};

// The diagnosis of this program: its file server and emulated renderer
// ports, its firewall rules and its renderer's uuid. `ownPorts` are the
// ports this process holds (the window's servers).
DiagnosisOptions ProgramDiagnosisOptions(std::chrono::milliseconds wait,
                                         std::set<int> ownPorts = {});

}  // namespace vantrel
