/*
 * Answers the three ConnectionManager actions of the emulated renderer with fixed values, and
 * builds the property set that its subscribers receive. The renderer keeps no connection state, so
 * every answer describes the single connection 0 as a sink for kSinkProtocolInfo.
 */
#include "renderer/connection_manager_service.h"

#include <array>

#include "renderer/documents.h"
#include "renderer/renderer_identity.h"
#include "renderer/soap_answers.h"

namespace vantrel {
namespace {

// Source stays empty because the renderer only receives media.
ActionReply GetProtocolInfo(const ActionContext& context) {
    return Reply(renderer::kConnectionManagerType, context, {{"Source", ""}, {"Sink", std::string(renderer::kSinkProtocolInfo)}});
}

ActionReply GetCurrentConnectionIDs(const ActionContext& context) {
    return Reply(renderer::kConnectionManagerType, context, {{"ConnectionIDs", "0"}});
}

// The requested connection ID is never read, so the answer always describes connection 0.
ActionReply GetCurrentConnectionInfo(const ActionContext& context) {
    return Reply(renderer::kConnectionManagerType, context, {{"RcsID", "0"},
                            {"AVTransportID", "0"},
                            {"ProtocolInfo", ""},
                            {"PeerConnectionManager", ""},
                            {"PeerConnectionID", "-1"},
                            {"Direction", "Input"},
                            {"Status", "OK"}});
}

constexpr std::array kActions{
    ActionEntry{"GetProtocolInfo", GetProtocolInfo},
    ActionEntry{"GetCurrentConnectionIDs", GetCurrentConnectionIDs},
    ActionEntry{"GetCurrentConnectionInfo", GetCurrentConnectionInfo},
};

}  // namespace

const ServiceActions kConnectionManagerActions{renderer::kConnectionManagerType, kActions};

// It carries the same values that GetProtocolInfo and GetCurrentConnectionIDs return, so an event
// and a query never disagree.
std::string ConnectionManagerEvent() {
    return EventPropertySet({{"SourceProtocolInfo", ""},
                             {"SinkProtocolInfo", std::string(renderer::kSinkProtocolInfo)},
                             {"CurrentConnectionIDs", "0"}});
}

}  // namespace vantrel
