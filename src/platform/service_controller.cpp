/*
 * Reads and stops systemd units by running systemctl and mapping its key=value output onto the
 * numbered service states. QueryServiceState asks for three properties and passes the text to
 * ServiceStateFromShowOutput. StopSsdpService combines that query with StopService for one fixed
 * unit name.
 */
#include "platform/service_controller.h"

#include <map>

#include "platform/console_command.h"

namespace vantrel {
namespace {

constexpr const char* kSsdpServiceName = "SSDPSRV";

// Splits the output into lines and each line at its first "=". Lines without one are skipped, and
// a repeated key keeps its last value.
std::map<std::string, std::string> Properties(const std::string& output) {
    std::map<std::string, std::string> properties;
    size_t from = 0;
    while (from < output.size()) {
        size_t end = output.find('\n', from);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(from, end - from);
        if (const size_t equals = line.find('='); equals != std::string::npos) {
            properties[line.substr(0, equals)] = line.substr(equals + 1);
        }
        from = end + 1;
    }
    return properties;
}

}  // namespace

int ServiceStateFromShowOutput(const std::string& output) {
    auto properties = Properties(output);
    // Missing keys read as empty through operator[], so output that lacks LoadState, or reports
    // the unit "not-found", gives 0.
    if (properties["LoadState"] != "loaded") return kServiceStateUnknown;
    const std::string& freezer = properties["FreezerState"];
    // The freezer state is checked first, so a frozen unit whose ActiveState is still "active"
    // reads as paused. Any other FreezerState, e.g. "running", falls through to ActiveState;
    // "LoadState=loaded", "ActiveState=active" and "FreezerState=running" give 4.
    if (freezer == "frozen") return kServicePaused;
    if (freezer == "freezing") return kServicePausePending;
    if (freezer == "thawing") return kServiceContinuePending;
    const std::string& active = properties["ActiveState"];
    if (active == "active" || active == "reloading") return kServiceRunning;
    if (active == "activating") return kServiceStartPending;
    if (active == "deactivating") return kServiceStopPending;
    if (active == "inactive" || active == "failed") return kServiceStopped;
    return kServiceStateUnknown;
}

int ServiceController::QueryServiceState(const std::string& name) const {
    // The name is shell-quoted and placed after "--", so the shell does not split it and systemctl
    // does not read it as an option.
    const ConsoleCommandResult result = RunCommand(
        "systemctl show -p LoadState -p ActiveState -p FreezerState -- " + ShellQuote(name));
    if (!result.started || result.exitStatus != 0) return kServiceStateUnknown;
    return ServiceStateFromShowOutput(result.output);
}

bool ServiceController::StopService(const std::string& name) const {
    const ConsoleCommandResult result =
        RunCommand("systemctl stop --no-block -- " + ShellQuote(name));
    return result.started && result.exitStatus == 0;
}

bool StopSsdpService() {
    const ServiceController services;
    // Any state but running, unknown included, counts as nothing to stop.
    if (services.QueryServiceState(kSsdpServiceName) != kServiceRunning) return true;
    return services.StopService(kSsdpServiceName);
}

}  // namespace vantrel
