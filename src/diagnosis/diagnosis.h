#pragma once

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "diagnosis/diagnosis_report.h"
#include "diagnosis/machine_check.h"
#include "diagnosis/network_probe.h"
#include "support/words.h"

namespace vantrel {

// What the diagnosis needs to know of the program it diagnoses.
struct DiagnosisOptions {
    std::chrono::milliseconds wait{5000};    // searching and listening
    std::vector<ServerPorts> servers;        // the program's servers and their first ports
    std::set<int> ownPorts;                  // ports this process holds itself
    std::string firewallRuleName;            // the rules AddFirewallRule adds
    std::set<std::string> ownRendererUuids;  // this machine's emulated renderers, without "uuid:"
    // The program's discovery, which searches for the diagnosis and lets it
    // hear what it hears; while it does not run, why its socket failed.
    SsdpEngine* discovery = nullptr;
    std::string discoveryError;
    Language language = Language::Chinese;  // of the hints
    std::string chosenInterface;            // where discovery searches; empty: everywhere
    // Where renderers found in earlier runs had their descriptions (those
    // added by hand aside): one that answers there but is not heard is
    // worth adding by address.
    std::vector<std::string> rememberedLocations;
};

// "Why is my TV missing?": this machine (interfaces, routes, the SSDP port,
// the servers' ports, the firewall), then the network (who answers a search
// or announces itself, and whether discovery would list it), then hints.
// Takes the wait plus, at worst, one description fetch's time-out; `cancel`
// ends it early. Changes nothing on the machine and sends nothing outside
// the local networks: searches go to the SSDP group, fetches only to
// addresses in the interfaces' own networks.
DiagnosisReport RunDiagnosis(const DiagnosisOptions& options,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
