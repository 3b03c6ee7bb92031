/*
 * Finds which firewall front-end, ufw or firewalld, is installed and running by calling their
 * command-line tools through RunCommand with a time-out and the caller's pump. It then either
 * inspects whether the program's port rules are there or replaces them. FindFrontEnd is shared by
 * InspectFirewall and DetectFirewall. AddFirewallRule runs the delete commands, ignoring their
 * results, and then the add commands, counting whether each succeeded. kPortRules is the single
 * list from which both front-ends' commands and checks are built, so an entry added there is
 * opened, removed and inspected alike.
 */
#include "platform/firewall.h"

#include <chrono>
#include <string_view>

#include "platform/console_command.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

// A firewall tool that does not answer within this time has failed; the
// window keeps running meanwhile.
constexpr std::chrono::seconds kCommandTimeout{30};

// The ports the program listens on, as the two front-ends write ranges.
struct PortRule {
    // The same port range in each tool's syntax: ufw separates the ends with a colon, firewalld
    // with a dash.
    const char* ufw;
    const char* firewalld;
};
constexpr PortRule kPortRules[] = {
    {"1900/udp", "1900/udp"},                // SSDP
    {"16789:16798/tcp", "16789-16798/tcp"},  // the file server's candidates
    {"18889:18898/tcp", "18889-18898/tcp"},  // the emulated renderer's candidates
};

// Every tool call goes through here, so each is limited to 30 seconds and keeps the window's pump
// running.
ConsoleCommandResult Run(const std::string& command, const std::function<void()>& pump) {
    ConsoleCommandOptions options;
    options.pump = pump;
    options.timeout = kCommandTimeout;
    return RunCommand(command, options);
}

// Exit status 0 alone is not enough: output containing "ERROR" in any case also counts as failure.
bool Succeeded(const ConsoleCommandResult& result) {
    return result.started && result.exitStatus == 0 &&
           FindIgnoringCase(result.output, "ERROR") == std::string::npos;
}

// Whether `ufw status` lists an ALLOW rule for `port` ("1900/udp").
bool UfwAllows(const std::string& status, std::string_view port) {
    // A line matches when it starts with the port, followed by a space or tab, and contains ALLOW.
    // For example, "1900/udp (v6)   ALLOW IN   Anywhere" counts too.
    size_t lineStart = 0;
    while (lineStart < status.size()) {
        size_t lineEnd = status.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = status.size();
        const std::string_view line(status.data() + lineStart, lineEnd - lineStart);
        if (line.starts_with(port) && line.size() > port.size() &&
            (line[port.size()] == ' ' || line[port.size()] == '\t') &&
            line.find("ALLOW") != std::string_view::npos)
            return true;
        // On a last line without a newline, lineEnd is the size, so lineStart passes it and the
        // loop ends.
        lineStart = lineEnd + 1;
    }
    return false;
}

void InspectUfw(const std::string& status, FirewallInspection& inspection) {
    // Assumed Present until any port lacks an ALLOW line; each missing port is recorded.
    inspection.rules = FirewallInspection::Rules::Present;
    for (const PortRule& rule : kPortRules) {
        if (!UfwAllows(status, rule.ufw)) {
            inspection.rules = FirewallInspection::Rules::Missing;
            inspection.missingPorts.push_back(rule.ufw);
        }
    }
}

void InspectFirewalld(const std::string& name, const std::vector<std::string>& interfaceNames,
                      const std::function<void()>& pump, FirewallInspection& inspection) {
    // Only the first line of the answer is kept; it is empty when the tool printed nothing.
    std::string defaultZone = Run("firewall-cmd --get-default-zone", pump).output;
    defaultZone = defaultZone.substr(0, defaultZone.find('\n'));
    inspection.rules = FirewallInspection::Rules::Present;
    for (const std::string& interfaceName : interfaceNames) {
        FirewallInspection::Zone zone;
        zone.interfaceName = interfaceName;
        const ConsoleCommandResult found =
            Run("firewall-cmd --get-zone-of-interface=" + ShellQuote(interfaceName), pump);
        // An interface bound to no zone is filtered by the default zone.
        zone.zone = found.exitStatus == 0 ? found.output.substr(0, found.output.find('\n'))
                                          : defaultZone;
        const std::string answer =
            Run("firewall-cmd --zone=" + ShellQuote(zone.zone) +
                    " --query-service=" + ShellQuote(name), pump)
                .output;
        // The answer is expected to start with "yes" or "no". Anything else, such as an error
        // message, gives Unknown. When several interfaces lack the service, the last of them
        // decides between Missing and Unknown.
        zone.hasRules = answer.starts_with("yes");
        if (!zone.hasRules) {
            inspection.rules = answer.starts_with("no") ? FirewallInspection::Rules::Missing
                                                        : FirewallInspection::Rules::Unknown;
        }
        inspection.zones.push_back(std::move(zone));
    }
    // firewalld answers per service, not per port, so every port is reported missing.
    if (inspection.rules == FirewallInspection::Rules::Missing) {
        for (const PortRule& rule : kPortRules) inspection.missingPorts.push_back(rule.firewalld);
    }
}

// Which front-end there is and whether it runs, with what `ufw status` said
// when it said something.
struct FrontEnd {
    // The kind found, even when not active; InspectFirewall reports it as installed but stopped.
    FirewallKind kind = FirewallKind::None;
    bool active = false;
    // Empty unless ufw printed its rules; InspectUfw needs this text.
    std::string ufwStatus;
};

FrontEnd FindFrontEnd(const std::function<void()>& pump) {
    FrontEnd found;
    // "Status: active" means ufw runs and printed its rules, which are kept for the inspection.
    const ConsoleCommandResult ufw = Run("ufw status", pump);
    // "Status: inactive" does not contain "Status: active", so the two checks cannot both match.
    const bool ufwInactive = ufw.output.find("Status: inactive") != std::string::npos;
    if (ufw.output.find("Status: active") != std::string::npos) {
        found = {FirewallKind::Ufw, true, ufw.output};
        return found;
    }
    // Without root, ufw will not even tell its status; its unit does.
    if (!ufwInactive && Run("systemctl is-active ufw", pump).output == "active\n") {
        found = {FirewallKind::Ufw, true, {}};
        return found;
    }
    // firewall-cmd --state prints "running" or "not running".
    const std::string firewalld = Run("firewall-cmd --state", pump).output;
    if (firewalld.starts_with("running")) {
        found = {FirewallKind::Firewalld, true, {}};
    } else if (ufwInactive) {
        found.kind = FirewallKind::Ufw;
    } else if (firewalld.starts_with("not running")) {
        found.kind = FirewallKind::Firewalld;
    }
    return found;
}

}  // namespace

FirewallInspection InspectFirewall(const std::string& name,
                                   const std::vector<std::string>& interfaceNames,
                                   const std::function<void()>& pump) {
    const FrontEnd frontEnd = FindFrontEnd(pump);
    FirewallInspection inspection;
    inspection.kind = frontEnd.kind;
    inspection.active = frontEnd.active;
    // With no active front-end, the rules stay Unknown and nothing else is asked.
    if (!frontEnd.active) return inspection;
    // ufw known active only through systemctl has no rule listing, so its rules stay Unknown.
    if (frontEnd.kind == FirewallKind::Ufw && !frontEnd.ufwStatus.empty()) {
        InspectUfw(frontEnd.ufwStatus, inspection);
    } else if (frontEnd.kind == FirewallKind::Firewalld) {
        InspectFirewalld(name, interfaceNames, pump, inspection);
    }
    return inspection;
}

FirewallKind DetectFirewall(const std::function<void()>& pump) {
    const FrontEnd frontEnd = FindFrontEnd(pump);
    // An inactive front-end counts as None, so the command lists built from it are empty.
    return frontEnd.active ? frontEnd.kind : FirewallKind::None;
}

std::vector<std::string> FirewallDeleteCommands(FirewallKind kind, const std::string& name) {
    std::vector<std::string> commands;
    const std::string quoted = ShellQuote(name);
    switch (kind) {
        case FirewallKind::Ufw:
            for (const PortRule& rule : kPortRules) {
                // --force skips ufw's confirmation prompt, which could not be answered with
                // standard input on /dev/null.
                commands.push_back(std::string("ufw --force delete allow ") + rule.ufw);
            }
            break;
        case FirewallKind::Firewalld:
            // The service is first taken out of the zone, then its definition is deleted.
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
                // Each rule is tagged with the quoted name as its comment, which is what the
                // delete commands refer to.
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
            // Without --zone, firewall-cmd enables the service in the default zone.
            commands.push_back("firewall-cmd --permanent --add-service=" + quoted);
            // --permanent changes take effect in the running firewall only after a reload.
            commands.push_back("firewall-cmd --reload");
            break;
        case FirewallKind::None:
            break;
    }
    return commands;
}

bool AddFirewallRule(const std::string& name, const std::string& direction,
                     const std::function<void()>& pump) {
    // With no active front-end, both command lists are empty and the result is true.
    const FirewallKind kind = DetectFirewall(pump);
    // Old rules are removed first so that adding them again does not leave duplicates, and a
    // failure here only means there was nothing to remove.
    for (const std::string& command : FirewallDeleteCommands(kind, name)) Run(command, pump);
    bool allAdded = true;
    for (const std::string& command : FirewallAddCommands(kind, name, direction)) {
        // Every command runs, so that as many ports as possible are open.
        allAdded = Succeeded(Run(command, pump)) && allAdded;
    }
    return allAdded;
}

}  // namespace vantrel
