#include "app/program_diagnosis.h"

#include "app/startup.h"
#include "control/file_server.h"
#include "renderer/renderer_identity.h"

namespace vantrel {

DiagnosisOptions ProgramDiagnosisOptions(std::chrono::milliseconds wait, std::set<int> ownPorts) {
    DiagnosisOptions options;
    options.wait = wait;
    options.servers = {{"fileServer", kFileServerFirstPort}, {"renderer", renderer::kFirstPort}};
    options.ownPorts = std::move(ownPorts);
    options.firewallRuleName = kFirewallRuleName;
    std::string_view uuid = renderer::kUuid;
    if (uuid.starts_with("uuid:")) uuid.remove_prefix(5);
    options.ownRendererUuid = uuid;
    return options;
}

}  // namespace vantrel
