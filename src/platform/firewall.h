#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// The firewall front-ends the program knows how to open ports in.
enum class FirewallKind { None, Ufw, Firewalld };

// Which front-end filters traffic now: ufw when it reports itself active,
// else firewalld when it is running, else none.
FirewallKind DetectFirewall(const std::function<void()>& pump = {});

// The commands that remove the rules an earlier start added; their failure
// (no such rule) does not matter.
std::vector<std::string> FirewallDeleteCommands(FirewallKind kind, const std::string& name);

// The commands that let other devices reach the program: SSDP on UDP 1900,
// the file server's and the emulated renderer's TCP port ranges, marked with
// `name` so that the next start can find them.
std::vector<std::string> FirewallAddCommands(FirewallKind kind, const std::string& name,
                                             const std::string& direction);

// Deletes the earlier rules and adds them again in the active front-end.
// True when every add command succeeded, or when no firewall is active.
// `pump` runs while the commands wait.
bool AddFirewallRule(const std::string& name, const std::string& direction,
                     const std::function<void()>& pump = {});

// What the firewall does to the program's traffic, for the diagnosis.
struct FirewallInspection {
    // The front-end that filters traffic; when none is active, the one that
    // is installed but stopped (ufw first), else None.
    FirewallKind kind = FirewallKind::None;
    bool active = false;
    enum class Rules {
        Present,  // every port of the program is allowed
        Missing,  // some or all are not (`missingPorts`)
        Unknown,  // the front-end would not tell (ufw without root)
    };
    Rules rules = Rules::Unknown;
    // The port rules not found, as the front-end writes them ("1900/udp").
    std::vector<std::string> missingPorts;
    // firewalld: the zone each interface is in, and whether the program's
    // service is enabled there.
    struct Zone {
        std::string interfaceName;
        std::string zone;
        bool hasRules = false;
    };
    std::vector<Zone> zones;
};

// Asks the front-ends whether they run and whether the rules named `name`
// that AddFirewallRule adds are in place; for firewalld, in the zone of each
// of `interfaceNames`. Changes nothing.
FirewallInspection InspectFirewall(const std::string& name,
                                   const std::vector<std::string>& interfaceNames,
                                   const std::function<void()>& pump = {});

}  // namespace vantrel
