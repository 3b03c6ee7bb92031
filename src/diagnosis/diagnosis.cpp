/*
 * Runs the whole diagnosis in a fixed order. It inspects this machine's interfaces, the SSDP
 * socket, the servers' ports and the firewall. It then probes the network for the configured wait
 * and lists the interfaces again to catch changes made while waiting. Next it fetches up to a few
 * remembered description locations that nothing was heard from, and finally derives hints. Every
 * step reads or extends the one DiagnosisReport being built, so later steps depend on earlier
 * ones: UnheardRenderers needs the probed devices and inspected interfaces, and HintsFor needs all
 * of it.
 */
#include "diagnosis/diagnosis.h"

#include "diagnosis/diagnosis_hints.h"
#include "diagnosis/network_probe.h"

#include <algorithm>

#include "devices/device_description.h"
#include "platform/http_client.h"
#include "platform/text_encoding.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

// At most this many remembered renderers are looked for, each briefly.
constexpr size_t kMaxUnheardChecks = 5;
// Each unheard fetch is bounded by this time-out, and up to five such fetches run one after
// another.
constexpr auto kUnheardFetchTimeout = std::chrono::milliseconds(1500);

// Interfaces are keyed as "name address" strings, so an interface whose address changed counts as
// one vanishing and one appearing. Interfaces that CanSearchFrom rejects are left out of both
// sides.
std::vector<std::string> Searchable(const std::vector<NetworkInterface>& interfaces) {
    std::vector<std::string> names;
    for (const NetworkInterface& interface : interfaces)
        if (CanSearchFrom(interface)) names.push_back(interface.name + " " + interface.address);
    return names;
}

// The interfaces to search from that came or went since `machine` was inspected.
void CompareInterfaces(MachineFinding& machine, const std::vector<NetworkInterface>& now) {
    // The earlier list is rebuilt as plain interfaces from the findings, because Searchable takes
    // NetworkInterface values.
    std::vector<NetworkInterface> before;
    for (const InterfaceFinding& finding : machine.interfaces) before.push_back(finding.interface);
    const std::vector<std::string> was = Searchable(before);
    const std::vector<std::string> is = Searchable(now);
    // Both directions are checked: a key found only now has appeared, and a key found only before
    // has vanished.
    for (const std::string& name : is)
        if (std::find(was.begin(), was.end(), name) == was.end()) machine.appeared.push_back(name);
    for (const std::string& name : was)
        if (std::find(is.begin(), is.end(), name) == is.end()) machine.vanished.push_back(name);
}

// The remembered renderers in the local networks that sent nothing during
// the wait, yet serve a renderer's description.
std::vector<UnheardRenderer> UnheardRenderers(const DiagnosisReport& report,
                                              const std::vector<std::string>& locations,
                                              const std::atomic<bool>* cancel) {
    std::vector<UnheardRenderer> unheard;
    size_t checked = 0;
    for (const std::string& location : locations) {
        // The cap counts only fetches actually made, so skipped locations do not use up the five.
        // A cancel stops the loop before the next location.
        if (checked == kMaxUnheardChecks || (cancel && *cancel)) break;
        const std::string host = UrlHost(location, false);
        // A location counts as heard when any probed device came from its host, compared by
        // address only. A different port or path on that host still counts as heard.
        const bool heard =
            std::any_of(report.devices.begin(), report.devices.end(),
                        [&](const DeviceFinding& device) { return device.address == host; });
        // Fetches go only to hosts inside the network of a non-loopback interface, which keeps the
        // diagnosis on the local networks.
        const bool local = std::any_of(
            report.machine.interfaces.begin(), report.machine.interfaces.end(),
            [&](const InterfaceFinding& finding) {
                return !finding.interface.loopback && IsInNetworkOf(finding.interface, host);
            });
        if (heard || !local) continue;
        ++checked;
        HttpRequestParams get;
        get.cancel = cancel;
        get.timeout = kUnheardFetchTimeout;
        // The fetch result is not checked on its own: only a renderer found in what parses adds
        // the location.
        const DeviceDescription description =
            ParseDeviceDescription(ValidUtf8UpToNul(HttpRequest(location, get)));
        // This adds at most one entry per location, named after the first renderer in the
        // description.
        for (const DescribedDevice& device : description.devices) {
            if (!IsRenderer(device)) continue;
            unheard.push_back({location, device.friendlyName});
            break;
        }
    }
    return unheard;
}

}  // namespace

DiagnosisReport RunDiagnosis(const DiagnosisOptions& options, const std::atomic<bool>* cancel) {
    DiagnosisReport report;
    MachineFinding& machine = report.machine;
    machine.interfaces = InspectInterfaces();

    // UDP 1900 and the group are discovery's: what its socket could do is
    // what the program can.
    machine.ssdpPortBound = options.discovery && options.discovery->IsRunning();
    // When discovery is missing or not running, the error it was given is reported, or a fixed
    // text if that is empty.
    if (!machine.ssdpPortBound)
        machine.ssdpPortError =
            options.discoveryError.empty() ? "无法创建套接字" : options.discoveryError;

    machine.ports = InspectPorts(options.servers, options.ownPorts);
    std::vector<std::string> interfaceNames;
    for (const InterfaceFinding& finding : machine.interfaces)
        if (!finding.interface.loopback) interfaceNames.push_back(finding.interface.name);
    // Loopback interfaces are left out of the firewall inspection.
    machine.firewall = InspectFirewall(options.firewallRuleName, interfaceNames);

    ProbeOptions probe;
    probe.wait = options.wait;
    probe.ownUuids = options.ownRendererUuids;
    // The wait is kept in seconds as a double; for example, 5000 ms gives 5.0.
    report.waitSeconds = std::chrono::duration<double>(options.wait).count();
    // The probe gets the interfaces inspected above and the same cancel flag.
    report.devices = ProbeNetwork(machine.interfaces, options.discovery, probe, cancel);
    machine.chosenInterface = options.chosenInterface;
    // Interfaces are listed again only after the probe, so those that came or went during the wait
    // land in appeared and vanished.
    CompareInterfaces(machine, ListNetworkInterfaces());
    // This runs after the probe, because which locations count as heard depends on report.devices.
    report.unheard = UnheardRenderers(report, options.rememberedLocations, cancel);
    report.hints = HintsFor(report, options.firewallRuleName, options.language);
    return report;
}

}  // namespace vantrel
