/*
 * Posts one action through InvokeAction and sorts its answer into a message or an ActionFailure,
 * checked in order: how the request ended, then a SOAP fault, then a status other than 200.
 */
#include "control/service_client.h"

#include "platform/html_escape.h"

namespace vantrel {

ActionResult<SoapMessage> ServiceClient::Call(const std::string& action,
                                              const SoapArguments& arguments) const {
    // Values are escaped here, so the SoapArguments handed to Call hold raw text.
    SoapArguments escaped;
    escaped.reserve(arguments.size());
    for (const auto& [name, value] : arguments)
        escaped.emplace_back(name, HtmlspecialcharsEncode(value));
    HttpOutcome outcome;
    const std::string body = InvokeAction(address_.baseUrl, address_.controlPath, serviceType_,
                                          action, escaped, &outcome, cancel_);
    ActionFailure failure;
    if (outcome.failure != HttpOutcome::Failure::None) {
        failure.ended = outcome.failure;
        return failure;
    }
    failure.httpStatus = outcome.status;
    std::optional<SoapMessage> message = ReadSoapMessage(body);
    if (message && message->fault) {
        failure.fault = std::move(message->fault);
        return failure;
    }
    // A non-200 answer without a fault fails with only its status set.
    if (outcome.status != 200) return failure;
    // A 200 body that cannot be read as a SOAP message still succeeds, as an empty message.
    return message ? std::move(*message) : SoapMessage{};
}

ActionResult<ActionDone> Done(const ActionResult<SoapMessage>& answer) {
    if (!answer) return answer.Failure();
    return ActionDone{};
}

}  // namespace vantrel
