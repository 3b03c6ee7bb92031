/*
 * Serializes a DiagnosisReport into one JSON object whose members keep the order they are written
 * in, since ordered_json preserves insertion order. Enumerations become fixed kebab-case codes
 * through small switch helpers. MachineJson and DeviceJson build the two bulky sections, and
 * ReportJson nests them with the hints, the unheard renderers and the ListedRenderers result. Each
 * field is copied as the report holds it, with nothing read back or checked.
 */
#include "diagnosis/report_json.h"

#include <nlohmann/json.hpp>

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;
using Outcome = DescriptionFetch::Outcome;
using Verdict = DeviceFinding::Verdict;

// Every enumerator has its own case, so the trailing empty string is returned only for a value
// outside the enumeration, such as one cast from an integer. VerdictCode and RulesCode end the
// same way.
const char* OutcomeCode(Outcome outcome) {
    switch (outcome) {
        case Outcome::NotFetched:
            return "not-fetched";
        case Outcome::Ok:
            return "ok";
        case Outcome::HttpError:
            return "http-error";
        case Outcome::Refused:
            return "refused";
        case Outcome::Unreachable:
            return "unreachable";
        case Outcome::TimedOut:
            return "timed-out";
        case Outcome::TooLarge:
            return "too-large";
        case Outcome::NotXml:
            return "not-xml";
        case Outcome::NotDescription:
            return "not-description";
        case Outcome::Cancelled:
            return "cancelled";
    }
    return "";
}

const char* VerdictCode(Verdict verdict) {
    switch (verdict) {
        case Verdict::Listed:
            return "listed";
        case Verdict::OwnRenderer:
            return "own-renderer";
        case Verdict::NoAvTransport:
            return "no-avtransport";
        case Verdict::DescriptionUnreachable:
            return "description-unreachable";
        case Verdict::DescriptionInvalid:
            return "description-invalid";
        case Verdict::LocationNotLocal:
            return "location-not-local";
        case Verdict::NoLocation:
            return "no-location";
    }
    return "";
}

// An inactive firewall reports "not-checked" whatever `rules` holds, so "rules" means something
// only alongside "active": true.
const char* RulesCode(const FirewallInspection& firewall) {
    if (!firewall.active) return "not-checked";
    switch (firewall.rules) {
        case FirewallInspection::Rules::Present:
            return "present";
        case FirewallInspection::Rules::Missing:
            return "missing";
        case FirewallInspection::Rules::Unknown:
            return "unknown";
    }
    return "";
}

// None leaves the switch and shares the fallback, so it and any unlisted value both read "none".
const char* FrontEndCode(FirewallKind kind) {
    switch (kind) {
        case FirewallKind::Ufw:
            return "ufw";
        case FirewallKind::Firewalld:
            return "firewalld";
        case FirewallKind::None:
            break;
    }
    return "none";
}

Json MachineJson(const MachineFinding& machine) {
    Json interfaces = Json::array();
    for (const InterfaceFinding& finding : machine.interfaces) {
        const NetworkInterface& interface = finding.interface;
        // Each row merges the interface's own fields with the finding's three role flags.
        interfaces.push_back({{"name", interface.name},
                              {"address", interface.address},
                              {"prefixLength", interface.prefixLength},
                              {"up", interface.up},
                              {"running", interface.running},
                              {"multicast", interface.multicast},
                              {"loopback", interface.loopback},
                              {"tunnel", finding.tunnel},
                              {"defaultRoute", finding.defaultRoute},
                              {"multicastRoute", finding.multicastRoute}});
    }
    Json ports = Json::array();
    for (const PortRangeFinding& range : machine.ports) {
        // A negative firstFree means no port in the window was free, and it is written as null
        // rather than -1. The taken and own lists become arrays of port numbers.
        ports.push_back({{"role", range.role},
                         {"first", range.first},
                         {"last", range.last},
                         {"free", range.firstFree >= 0 ? Json(range.firstFree) : Json(nullptr)},
                         {"taken", range.taken},
                         {"own", range.own}});
    }
    const FirewallInspection& firewall = machine.firewall;
    Json zones = Json::array();
    for (const FirewallInspection::Zone& zone : firewall.zones) {
        zones.push_back(
            {{"interface", zone.interfaceName}, {"zone", zone.zone}, {"rules", zone.hasRules}});
    }
    // The SSDP port is written as a fixed 1900, beside whether binding it and joining the group
    // succeeded and the error text when they did not.
    return {{"interfaces", interfaces},
            {"chosenInterface", machine.chosenInterface},
            {"appeared", machine.appeared},
            {"vanished", machine.vanished},
            {"ssdp",
             {{"port", 1900}, {"bound", machine.ssdpPortBound}, {"error", machine.ssdpPortError}}},
            {"ports", ports},
            {"firewall",
             {{"frontEnd", FrontEndCode(firewall.kind)},
              {"active", firewall.active},
              {"rules", RulesCode(firewall)},
              {"missingPorts", firewall.missingPorts},
              {"zones", zones}}}};
}

Json DeviceJson(const DeviceFinding& device) {
    Json described = Json::array();
    // Every described device, the first and any embedded ones, gets its own entry, with services
    // kept as full type strings.
    for (const DescribedDeviceFinding& finding : device.devices) {
        described.push_back({{"udn", finding.udn},
                             {"friendlyName", finding.friendlyName},
                             {"deviceType", finding.deviceType},
                             {"services", finding.services},
                             {"renderer", finding.renderer}});
    }
    const DescriptionFetch& fetch = device.fetch;
    // friendlyName and deviceType repeat those of the first described device, or are empty text
    // when the description gave none, so a reader need not open "devices".
    return {{"address", device.address},
            {"interfaces", device.interfaces},
            {"server", device.server},
            {"location", device.location},
            {"fetchedLocation", device.fetchedLocation},
            {"locationRewritten", device.locationRewritten},
            {"answeredSearch", device.answeredSearch},
            {"announced", device.announced},
            {"uuids", device.uuids},
            {"description",
             {{"outcome", OutcomeCode(fetch.outcome)},
              {"status", fetch.status},
              {"milliseconds", fetch.milliseconds},
              {"error", fetch.error}}},
            {"friendlyName", device.devices.empty() ? "" : device.devices.front().friendlyName},
            {"deviceType", device.devices.empty() ? "" : device.devices.front().deviceType},
            {"devices", described},
            {"verdict", VerdictCode(device.verdict)},
            {"listedAs", device.listedAs}};
}

}  // namespace

// Sections are built in order: devices, then hints as code and text pairs, then unheard renderers
// as location and name. The key "name" carries friendlyName.
std::string ReportJson(const DiagnosisReport& report, bool pretty) {
    Json devices = Json::array();
    for (const DeviceFinding& device : report.devices) devices.push_back(DeviceJson(device));
    Json hints = Json::array();
    for (const Hint& hint : report.hints)
        hints.push_back({{"code", hint.code}, {"text", hint.text}});
    Json unheard = Json::array();
    for (const UnheardRenderer& renderer : report.unheard)
        unheard.push_back({{"location", renderer.location}, {"name", renderer.friendlyName}});
    const Json json = {
        {"machine", MachineJson(report.machine)},
        {"network",
         {{"waitSeconds", report.waitSeconds}, {"devices", devices}, {"unheard", unheard}}},
        {"hints", hints},
        {"renderers", report.ListedRenderers()}};
    // Names and servers come from the network: invalid UTF-8 is replaced,
    // never a reason to fail.
    return json.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vantrel
