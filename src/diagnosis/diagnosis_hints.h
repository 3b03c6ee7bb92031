#pragma once

#include <string>
#include <vector>

#include "diagnosis/diagnosis_report.h"
#include "support/words.h"

namespace vantrel {

// What to do about what the report found, in plain Chinese, most basic
// first: no network, the SSDP port, a VPN, the firewall, the ports, then
// the devices. `firewallRuleName` names the rules the program adds.
std::vector<Hint> HintsFor(const DiagnosisReport& report, const std::string& firewallRuleName,
                           Language language = Language::Chinese);

}  // namespace vantrel
