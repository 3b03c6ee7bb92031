/*
 * Tests firewall setup, firewall inspection and service control against StandIns, which is built
 * from a map of mode settings and records every command line issued through Calls().
 * AddFirewallRule is checked for the exact order of commands: it probes ufw with "ufw status" (and
 * its systemd unit when the status is unreadable), then firewalld with "firewall-cmd --state", and
 * it changes only the front end it finds active. InspectFirewall must report the kind, activity,
 * rule presence, missing ports and per-interface zones without issuing any changing command. The
 * service tests map systemctl show output to state constants and stop the SSDP unit only when it
 * runs.
 */
#include <gtest/gtest.h>

#include "helpers/standins.h"
#include "platform/firewall.h"
#include "platform/service_controller.h"

namespace vantrel {
namespace {

using Calls = std::vector<std::string>;
using testing::StandIns;

// Each ufw port rule is deleted before it is added, so the expected call list is the same whatever
// rules already exist; ufw writes port ranges with a colon.
const Calls kUfwRules = {
    "ufw --force delete allow 1900/udp",         "ufw --force delete allow 16789:16798/tcp",
    "ufw --force delete allow 18889:18898/tcp",  "ufw allow in 1900/udp comment kmtz",
    "ufw allow in 16789:16798/tcp comment kmtz", "ufw allow in 18889:18898/tcp comment kmtz",
};
// The service is removed from the zone and deleted, then recreated with its ports, re-added and
// reloaded; firewalld writes ranges with a dash, and --reload applies the permanent changes.
const Calls kFirewalldRules = {
    "firewall-cmd --permanent --remove-service=kmtz",
    "firewall-cmd --permanent --delete-service=kmtz",
    "firewall-cmd --permanent --new-service=kmtz",
    "firewall-cmd --permanent --service=kmtz --add-port=1900/udp",
    "firewall-cmd --permanent --service=kmtz --add-port=16789-16798/tcp",
    "firewall-cmd --permanent --service=kmtz --add-port=18889-18898/tcp",
    "firewall-cmd --permanent --add-service=kmtz",
    "firewall-cmd --reload",
};

// first is taken by value, so the constant lists passed in stay unchanged; the probe calls come
// first and the rule calls are appended after them.
Calls Join(Calls first, const Calls& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(AddFirewallRuleTest, OpensPortsInTheActiveFrontEnd) {
    const struct {
        const char* label;
        std::map<std::string, std::string> modes;
        // true also when no firewall is active, since there is nothing to open; false only when an
        // active front end refuses the changes.
        bool result;
        Calls calls;
    } cases[] = {
        {"no firewall tools",
         {},
         true,
         {"ufw status", "systemctl is-active ufw", "firewall-cmd --state"}},
        {"both inactive",
         {{"UFW_MODE", "inactive"}, {"FIREWALLD_MODE", "stopped"}},
         true,
         {"ufw status", "firewall-cmd --state"}},
        {"ufw active", {{"UFW_MODE", "active"}}, true, Join({"ufw status"}, kUfwRules)},
        // Without root ufw hides its status; its unit shows it is on, and
        // the refused changes make the step fail.
        {"ufw refusing",
         {{"UFW_MODE", "refusing"}, {"UFW_UNIT", "active"}},
         false,
         Join({"ufw status", "systemctl is-active ufw"}, kUfwRules)},
        {"firewalld running",
         {{"UFW_MODE", "inactive"}, {"FIREWALLD_MODE", "running"}},
         true,
         Join({"ufw status", "firewall-cmd --state"}, kFirewalldRules)},
        {"firewalld refusing",
         {{"UFW_MODE", "inactive"}, {"FIREWALLD_MODE", "refusing"}},
         false,
         Join({"ufw status", "firewall-cmd --state"}, kFirewalldRules)},
    };
    for (const auto& c : cases) {
        // A new StandIns is created for each case, so modes and recorded calls from one case do
        // not carry into the next.
        StandIns standIns(c.modes);
        EXPECT_EQ(AddFirewallRule("kmtz", "in"), c.result) << c.label;
        EXPECT_EQ(standIns.Calls(), c.calls) << c.label;
    }
}

// The diagnosis asks whether the rules are there, and changes nothing.
TEST(InspectFirewallTest, TellsWhetherOurRulesAreInPlace) {
    using Rules = FirewallInspection::Rules;
    using Zone = FirewallInspection::Zone;
    // Missing ports are spelled in the front end's own syntax: dashes for firewalld here, colons
    // in the ufw case.
    const Calls kAllPorts = {"1900/udp", "16789-16798/tcp", "18889-18898/tcp"};
    const struct {
        const char* label;
        std::map<std::string, std::string> modes;
        FirewallKind kind;
        bool active;
        Rules rules;
        Calls missing;
        // There is one entry per interface passed to InspectFirewall, so every firewalld case
        // lists two entries.
        std::vector<std::pair<std::string, bool>> zones;  // zone, rules there
    } cases[] = {
        {"no firewall tools", {}, FirewallKind::None, false, Rules::Unknown, {}, {}},
        {"ufw installed, off", {{"UFW_MODE", "inactive"}}, FirewallKind::Ufw, false,
         Rules::Unknown, {}, {}},
        {"firewalld installed, off", {{"FIREWALLD_MODE", "stopped"}}, FirewallKind::Firewalld,
         false, Rules::Unknown, {}, {}},
        {"ufw without our rules", {{"UFW_MODE", "active"}}, FirewallKind::Ufw, true,
         Rules::Missing, {"1900/udp", "16789:16798/tcp", "18889:18898/tcp"}, {}},
        {"ufw with our rules", {{"UFW_MODE", "active"}, {"UFW_RULES", "present"}},
         FirewallKind::Ufw, true, Rules::Present, {}, {}},
        {"ufw without root", {{"UFW_MODE", "refusing"}, {"UFW_UNIT", "active"}},
         FirewallKind::Ufw, true, Rules::Unknown, {}, {}},
        {"firewalld with our service in the interfaces' zone",
         {{"FIREWALLD_MODE", "running"}, {"FIREWALLD_SERVICE_ZONES", "public"}},
         FirewallKind::Firewalld, true, Rules::Present, {}, {{"public", true}, {"public", true}}},
        {"firewalld with the interfaces in another zone",
         {{"FIREWALLD_MODE", "running"}, {"FIREWALLD_ZONE", "home"},
          {"FIREWALLD_SERVICE_ZONES", "public"}},
         FirewallKind::Firewalld, true, Rules::Missing, kAllPorts,
         {{"home", false}, {"home", false}}},
        {"firewalld without our service", {{"FIREWALLD_MODE", "running"}},
         FirewallKind::Firewalld, true, Rules::Missing, kAllPorts,
         {{"public", false}, {"public", false}}},
    };
    for (const auto& c : cases) {
        StandIns standIns(c.modes);
        const FirewallInspection inspection = InspectFirewall("kmtz", {"eth0", "wlan0"});
        EXPECT_EQ(inspection.kind, c.kind) << c.label;
        EXPECT_EQ(inspection.active, c.active) << c.label;
        EXPECT_EQ(inspection.rules, c.rules) << c.label;
        EXPECT_EQ(inspection.missingPorts, c.missing) << c.label;
        std::vector<std::pair<std::string, bool>> zones;
        for (const Zone& zone : inspection.zones) zones.emplace_back(zone.zone, zone.hasRules);
        EXPECT_EQ(zones, c.zones) << c.label;
        // The zones follow the order of the interface list, so the second entry belongs to wlan0.
        if (!inspection.zones.empty()) EXPECT_EQ(inspection.zones[1].interfaceName, "wlan0");
        // No recorded call may contain "allow" or "--permanent", the words every changing command
        // in kUfwRules and kFirewalldRules uses.
        for (const std::string& call : standIns.Calls()) {
            EXPECT_EQ(call.find("allow"), std::string::npos) << c.label << ": " << call;
            EXPECT_EQ(call.find("--permanent"), std::string::npos) << c.label << ": " << call;
        }
    }
}

// FreezerState overrides an active ActiveState: frozen gives paused, freezing gives pause pending,
// thawing gives continue pending. Reloading counts as running and failed as stopped. A not-found
// LoadState or empty output gives the unknown state.
TEST(ServiceControllerTest, MapsSystemdStatesToTheSevenStates) {
    const struct {
        const char* output;
        int state;
    } cases[] = {
        {"LoadState=loaded\nActiveState=active\nFreezerState=running\n", kServiceRunning},
        {"LoadState=loaded\nActiveState=reloading\nFreezerState=running\n", kServiceRunning},
        {"LoadState=loaded\nActiveState=inactive\nFreezerState=running\n", kServiceStopped},
        {"LoadState=loaded\nActiveState=failed\nFreezerState=running\n", kServiceStopped},
        {"LoadState=loaded\nActiveState=activating\nFreezerState=running\n", kServiceStartPending},
        {"LoadState=loaded\nActiveState=deactivating\nFreezerState=running\n", kServiceStopPending},
        {"LoadState=loaded\nActiveState=active\nFreezerState=frozen\n", kServicePaused},
        {"LoadState=loaded\nActiveState=active\nFreezerState=freezing\n", kServicePausePending},
        {"LoadState=loaded\nActiveState=active\nFreezerState=thawing\n", kServiceContinuePending},
        {"LoadState=not-found\nActiveState=inactive\n", kServiceStateUnknown},
        {"", kServiceStateUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceStateFromShowOutput(c.output), c.state) << c.output;
}

TEST(StopSsdpServiceTest, StopsOnlyARunningServiceWithoutWaiting) {
    const std::string show =
        "systemctl show -p LoadState -p ActiveState -p FreezerState -- SSDPSRV";
    // --no-block makes systemctl return once the stop job is queued, without waiting for the unit
    // to stop.
    const std::string stop = "systemctl stop --no-block -- SSDPSRV";
    const struct {
        std::map<std::string, std::string> modes;
        bool result;
        Calls calls;
    } cases[] = {
        {{{"SSDP_STATE", "absent"}}, true, {show}},
        {{{"SSDP_STATE", "stopped"}}, true, {show}},
        {{{"SSDP_STATE", "paused"}}, true, {show}},
        {{{"SSDP_STATE", "running"}}, true, {show, stop}},
        {{{"SSDP_STATE", "running"}, {"SYSTEMCTL_STOP", "refuse"}}, false, {show, stop}},
    };
    for (const auto& c : cases) {
        StandIns standIns(c.modes);
        // The label is the first map entry's value; std::map sorts SSDP_STATE before
        // SYSTEMCTL_STOP, so the label is always the service state, for example "running".
        EXPECT_EQ(StopSsdpService(), c.result) << c.modes.begin()->second;
        EXPECT_EQ(standIns.Calls(), c.calls) << c.modes.begin()->second;
    }
}

}  // namespace
}  // namespace vantrel
