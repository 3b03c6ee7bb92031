/*
 * Routes a parsed action to its handler and pairs each SOAP body with its HTTP status.
 */
#include "renderer/service_actions.h"

#include "renderer/soap_answers.h"

namespace vantrel {

std::optional<ActionReply> Dispatch(const ServiceActions& service, const ActionContext& context) {
    for (const ActionEntry& entry : service.actions) {
        // Matching is exact and case-sensitive, and the first entry with the name wins.
        if (entry.name == context.request.action) return entry.handler(context);
    }
    return std::nullopt;
}

ActionReply Reply(std::string_view serviceType, const ActionContext& context,
                  const std::vector<std::pair<std::string, std::string>>& values,
                  bool stateChanged) {
    return {SoapAnswer(serviceType, context.request.action, values), 200, stateChanged};
}

ActionReply FaultReply(UpnpError error) {
    // Faults never set stateChanged, so subscribers are not notified.
    return {SoapFaultAnswer(error), 500, false};
}

}  // namespace vantrel
