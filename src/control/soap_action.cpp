#include "control/soap_action.h"

#include "control/soap_templates.h"
#include "platform/http_client.h"
#include "platform/kv_map.h"
#include "support/placeholders.h"

namespace vantrel {

std::string BuildSoapEnvelope(const std::string& serviceType, const std::string& action,
                              const std::string& argumentsJson) {
    KvMap arguments;
    arguments.FromJSON(argumentsJson);  // an unreadable text sends no arguments
    std::string elements;
    for (const std::string& name : arguments.GetKeys()) {
        elements += "<" + name + ">" + arguments.GetString(name) + "</" + name + ">\r\n";
    }
    return ReplacePlaceholders(
        soap::kEnvelopeTemplate,
        {{"[deviceType]", serviceType}, {"[action]", action}, {"[xmldata]", elements}});
}

std::string InvokeAction(const std::string& baseUrl, const std::string& controlPath,
                         const std::string& serviceType, const std::string& action,
                         const std::string& argumentsJson) {
    HttpOutcome ignored;
    return InvokeAction(baseUrl, controlPath, serviceType, action, argumentsJson, ignored);
}

std::string InvokeAction(const std::string& baseUrl, const std::string& controlPath,
                         const std::string& serviceType, const std::string& action,
                         const std::string& argumentsJson, HttpOutcome& outcome,
                         const std::atomic<bool>* cancel) {
    std::string body = BuildSoapEnvelope(serviceType, action, argumentsJson);
    const std::string address =
        baseUrl + (controlPath.starts_with("/") ? controlPath : "/" + controlPath);
    std::string headers =
        ReplacePlaceholders(soap::kHeaderTemplate, {{"[type]", serviceType}, {"[fs]", action}});
    HttpRequestParams post;
    post.method = 1;
    post.extraHeaders = &headers;
    post.postBytes = &body;
    post.outcome = &outcome;
    post.cancel = cancel;
    return HttpRequest(address, post);
}

}  // namespace vantrel
