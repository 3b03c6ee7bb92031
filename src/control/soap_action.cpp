#include "control/soap_action.h"

#include "control/soap_templates.h"
#include "platform/url_parts.h"
#include "support/placeholders.h"

namespace vantrel {

std::string BuildSoapEnvelope(const std::string& serviceType, const std::string& action,
                              const SoapArguments& arguments) {
    std::string elements;
    for (const auto& [name, value] : arguments) {
        elements += "<" + name + ">" + value + "</" + name + ">\r\n";
    }
    return ReplacePlaceholders(
        soap::kEnvelopeTemplate,
        {{"[deviceType]", serviceType}, {"[action]", action}, {"[xmldata]", elements}});
}

std::string InvokeAction(const std::string& baseUrl, const std::string& controlPath,
                         const std::string& serviceType, const std::string& action,
                         const SoapArguments& arguments, HttpOutcome* outcome,
                         const std::atomic<bool>* cancel) {
    std::string body = BuildSoapEnvelope(serviceType, action, arguments);
    // gmediarender (libupnp) answers "//upnp/control/..." with a malformed
    // status line: its URLBase ends with "/" and its control paths begin
    // with one.
    const std::string address = JoinUrlPath(baseUrl, controlPath);
    std::string headers =
        ReplacePlaceholders(soap::kHeaderTemplate, {{"[type]", serviceType}, {"[fs]", action}});
    HttpRequestParams post;
    post.method = HttpMethod::Post;
    post.extraHeaders = &headers;
    post.postBytes = &body;
    // A control URL that redirects is refused: a SOAP body is never sent on
    // to wherever a device points.
    post.redirects = Redirects::None;
    post.outcome = outcome;
    post.cancel = cancel;
    return HttpRequest(address, post);
}

}  // namespace vantrel
