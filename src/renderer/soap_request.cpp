#include "renderer/soap_request.h"

#include "platform/html_escape.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"
#include "support/soap_message.h"

namespace vantrel {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

std::string_view TrimActionSpaces(std::string_view text) {
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view space : {std::string_view(" "), kIdeographicSpace}) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// The old reading by text, for bodies that are not well-formed XML.
RendererRequest ParseByText(std::string_view raw) {
    RendererRequest parsed;
    const std::string body = TextBetween(raw, "Body>", "</s:Body");
    parsed.action = TrimActionSpaces(TextBetween(body, "<u:", "xmlns"));
    if (parsed.action == "SetAVTransportURI") {
        parsed.currentUri =
            HtmlspecialcharsDecode(TextBetween(ValidUtf8(raw), "<CurrentURI>", "</CurrentURI>"));
    }
    return parsed;
}

}  // namespace

std::string RendererRequest::Argument(const std::string& name) const {
    const auto found = arguments.find(name);
    return found == arguments.end() ? std::string() : found->second;
}

RendererRequest ParseRendererRequest(std::string_view body) {
    // A raw NUL would end the text early and lose the address after it.
    const std::optional<SoapMessage> message =
        ReadSoapMessage(ValidUtf8(body), {"InstanceID", "CurrentURI", "CurrentURIMetaData"});
    if (!message) return ParseByText(body);
    RendererRequest parsed;
    parsed.action = message->element;
    for (const auto& [name, value] : message->values) parsed.arguments.emplace(name, value);
    if (parsed.action == "SetAVTransportURI") parsed.currentUri = message->Value("CurrentURI");
    return parsed;
}

}  // namespace vantrel
