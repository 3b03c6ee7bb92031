#include "platform/firewall.h"

#include <chrono>

#include "platform/console_command.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

// A firewall tool that does not answer within this time has failed; the
// window keeps running meanwhile.
constexpr std::chrono::seconds kCommandTimeout{30};

// The ports the program listens on, as the two front-ends write ranges.
struct PortRule {
    const char* ufw;
    const char* firewalld;
};
constexpr PortRule kPortRules[] = {
    {"1900/udp", "1900/udp"},                // SSDP
    {"16789:16798/tcp", "16789-16798/tcp"},  // the file server's candidates
    {"18889:18898/tcp", "18889-18898/tcp"},  // the emulated renderer's candidates
};

ConsoleCommandResult Run(const std::string& command, const std::function<void()>& pump) {
    ConsoleCommandOptions options;
    options.pump = pump;
    options.timeout = kCommandTimeout;
    return RunCommand(command, options);
}

bool Succeeded(const ConsoleCommandResult& result) {
    return result.started && result.exitStatus == 0 &&
           FindIgnoringCase(result.output, "ERROR") == std::string::npos;
}

}  // namespace

FirewallKind DetectFirewall(const std::function<void()>& pump) {
    const ConsoleCommandResult ufw = Run("ufw status", pump);
    if (ufw.output.find("Status: active") != std::string::npos) return FirewallKind::Ufw;
    // Without root, ufw will not even tell its status; its unit does.
    if (ufw.output.find("Status: inactive") == std::string::npos &&
        Run("systemctl is-active ufw", pump).output == "active\n") {
        return FirewallKind::Ufw;
    }
    if (Run("firewall-cmd --state", pump).output.starts_with("running")) {
        return FirewallKind::Firewalld;
    }
    return FirewallKind::None;
}

std::vector<std::string> FirewallDeleteCommands(FirewallKind kind, const std::string& name) {
    std::vector<std::string> commands;
    const std::string quoted = ShellQuote(name);
    switch (kind) {
        case FirewallKind::Ufw:
            for (const PortRule& rule : kPortRules) {
                commands.push_back(std::string("ufw --force delete allow ") + rule.ufw);
            }
            break;
        case FirewallKind::Firewalld:
            commands.push_back("firewall-cmd --permanent --remove-service=" + quoted);
            commands.push_back("firewall-cmd --permanent --delete-service=" + quoted);
            break;
        case FirewallKind::None:
            break;
    }
    return commands;
}

std::vector<std::string> FirewallAddCommands(FirewallKind kind, const std::string& name,
                                             const std::string& direction) {
    std::vector<std::string> commands;
    const std::string quoted = ShellQuote(name);
    switch (kind) {
        case FirewallKind::Ufw:
            for (const PortRule& rule : kPortRules) {
                commands.push_back("ufw allow " + ShellQuote(direction) + " " + rule.ufw +
                                   " comment " + quoted);
            }
            break;
        case FirewallKind::Firewalld:
            // firewalld rules have no names: a service of that name carries them.
            commands.push_back("firewall-cmd --permanent --new-service=" + quoted);
            for (const PortRule& rule : kPortRules) {
                commands.push_back("firewall-cmd --permanent --service=" + quoted +
                                   " --add-port=" + rule.firewalld);
            }
            commands.push_back("firewall-cmd --permanent --add-service=" + quoted);
            commands.push_back("firewall-cmd --reload");
            break;
        case FirewallKind::None:
            break;
    }
    return commands;
}

bool AddFirewallRule(const std::string& name, const std::string& direction,
                     const std::function<void()>& pump) {
    const FirewallKind kind = DetectFirewall(pump);
    for (const std::string& command : FirewallDeleteCommands(kind, name)) Run(command, pump);
    bool allAdded = true;
    for (const std::string& command : FirewallAddCommands(kind, name, direction)) {
        // Every command runs, so that as many ports as possible are open.
        allAdded = Succeeded(Run(command, pump)) && allAdded;
    }
    return allAdded;
}

}  // namespace vantrel
