/*
 * Builds the start-up steps this system performs: a firewall hook that adds the inbound rule while
 * running `pump`, and a hook that stops the SSDP service. Discovery stays empty, so it is skipped.
 */
#include "session/startup.h"

#include "platform/firewall.h"
#include "platform/service_controller.h"

namespace vantrel {
namespace {

constexpr const char* kFirewallDirection = "in";

}  // namespace

StartupSteps SystemStartupSteps(std::function<void()> pump) {
    StartupSteps steps;
    steps.addFirewallRule = [pump = std::move(pump)] {
        return AddFirewallRule(kFirewallRuleName, kFirewallDirection, pump);
    };
    steps.stopSsdpService = [] { return StopSsdpService(); };
    return steps;
}

}  // namespace vantrel
