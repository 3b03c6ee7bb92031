/*
 * Fills DiagnosisOptions with this program's own facts: the first ports of its file server and
 * emulated renderer, its firewall rule name and this machine's renderer UUIDs, together with the
 * caller's wait and held ports.
 */
#include "session/program_diagnosis.h"

#include "control/file_server.h"
#include "renderer/renderer_identity.h"
#include "renderer/renderer_udn.h"
#include "session/startup.h"

namespace vantrel {

DiagnosisOptions ProgramDiagnosisOptions(std::chrono::milliseconds wait, std::set<int> ownPorts) {
    DiagnosisOptions options;
    options.wait = wait;
    options.servers = {{"fileServer", kFileServerFirstPort}, {"renderer", renderer::kFirstPort}};
    options.ownPorts = std::move(ownPorts);
    options.firewallRuleName = kFirewallRuleName;
    options.ownRendererUuids = ThisMachinesRendererUuids();
    return options;
}

}  // namespace vantrel
