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

}  // namespace vantrel
