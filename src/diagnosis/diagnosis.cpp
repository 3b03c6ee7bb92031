#include "diagnosis/diagnosis.h"

#include "diagnosis/diagnosis_hints.h"
#include "diagnosis/network_probe.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {

DiagnosisReport RunDiagnosis(const DiagnosisOptions& options, const std::atomic<bool>* cancel) {
    DiagnosisReport report;
    MachineFinding& machine = report.machine;
    machine.interfaces = InspectInterfaces();

    // Bound to the group's address, the listener hears announcements but
    // never takes the unicast answers meant for a program on port 1900 (the
    // window's own discovery, while it runs).
    UdpMulticastSocket listener;
    listener.SetErrorReporter([&machine](const std::string& text) { machine.ssdpPortError = text; });
    const std::string group(ssdp::kMulticastGroup);
    machine.ssdpPortBound = listener.Open(group, ssdp::kPort, true, group);
    if (!machine.ssdpPortBound && machine.ssdpPortError.empty())
        machine.ssdpPortError = "无法创建套接字";

    machine.ports = InspectPorts(options.servers, options.ownPorts);
    std::vector<std::string> interfaceNames;
    for (const InterfaceFinding& finding : machine.interfaces)
        if (!finding.interface.loopback) interfaceNames.push_back(finding.interface.name);
    machine.firewall = InspectFirewall(options.firewallRuleName, interfaceNames);

    ProbeOptions probe;
    probe.wait = options.wait;
    probe.ownUuids = options.ownRendererUuids;
    probe.onSearchAnswer = options.onSearchAnswer;
    report.waitSeconds = std::chrono::duration<double>(options.wait).count();
    report.devices = ProbeNetwork(machine.interfaces, machine.ssdpPortBound ? &listener : nullptr,
                                  probe, cancel);
    report.hints = HintsFor(report, options.firewallRuleName);
    return report;
}

}  // namespace vantrel
