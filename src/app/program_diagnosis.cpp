/*
 * Builds the diagnosis options. ProgramDiagnosisOptions names the servers' first ports, the
 * firewall rule and this machine's renderer uuids. WindowDiagnosisOptions adds the ports the
 * running servers hold, and it sends search answers heard during the diagnosis to the announcement
 * workers.
 */
#include "app/program_diagnosis.h"

#include "app/app_state.h"
#include "app/startup.h"
#include "control/file_server.h"
#include "renderer/renderer_identity.h"
#include "renderer/renderer_udn.h"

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

DiagnosisOptions WindowDiagnosisOptions(AppState& state, std::chrono::milliseconds wait) {
    std::set<int> ownPorts;
    // A port of zero or less belongs to a server that is not running, so it is left out.
    for (const int port : {state.fileServer.Port(), state.renderer.Port()})
        if (port > 0) ownPorts.insert(port);
    DiagnosisOptions options = ProgramDiagnosisOptions(wait, std::move(ownPorts));
    // AppState outlives the window and so the dialog whose diagnosis calls
    // this; once released, the workers take nothing more.
    options.onSearchAnswer = [&state](const std::string& datagram, const std::string& sender) {
        state.announcementWorkers.Submit(datagram, sender);
    };
    return options;
}

}  // namespace vantrel
