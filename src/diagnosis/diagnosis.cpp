#include "diagnosis/diagnosis.h"

#include "diagnosis/diagnosis_hints.h"
#include "diagnosis/network_probe.h"

namespace vantrel {

DiagnosisReport RunDiagnosis(const DiagnosisOptions& options, const std::atomic<bool>* cancel) {
    DiagnosisReport report;
    MachineFinding& machine = report.machine;
    machine.interfaces = InspectInterfaces();

    // UDP 1900 and the group are discovery's: what its socket could do is
    // what the program can.
    machine.ssdpPortBound = options.discovery && options.discovery->IsRunning();
    if (!machine.ssdpPortBound)
        machine.ssdpPortError =
            options.discoveryError.empty() ? "无法创建套接字" : options.discoveryError;

    machine.ports = InspectPorts(options.servers, options.ownPorts);
    std::vector<std::string> interfaceNames;
    for (const InterfaceFinding& finding : machine.interfaces)
        if (!finding.interface.loopback) interfaceNames.push_back(finding.interface.name);
    machine.firewall = InspectFirewall(options.firewallRuleName, interfaceNames);

    ProbeOptions probe;
    probe.wait = options.wait;
    probe.ownUuids = options.ownRendererUuids;
    report.waitSeconds = std::chrono::duration<double>(options.wait).count();
    report.devices = ProbeNetwork(machine.interfaces, options.discovery, probe, cancel);
    report.hints = HintsFor(report, options.firewallRuleName, options.language);
    return report;
}

}  // namespace vantrel
