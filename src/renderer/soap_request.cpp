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

// The text of argument `name` in a body that is no well-formed XML, entities
// decoded; empty when its end tag is missing.
std::string ArgumentByText(std::string_view raw, const std::string& name) {
    return HtmlspecialcharsDecode(TextBetween(raw, "<" + name + ">", "</" + name + ">"));
}

// The old reading by text, for bodies that are not well-formed XML. Some
// node controllers (upnp-device-client) send Content-Length as a count of
// characters, so a body with Chinese text arrives cut short: whatever
// arguments are whole in it still count.
RendererRequest ParseByText(std::string_view raw) {
    RendererRequest parsed;
    const std::string text = ValidUtf8(raw);
    std::string body = TextBetween(text, "Body>", "</s:Body");
    if (body.empty()) {
        const size_t start = text.find("Body>");
        if (start != std::string::npos) body = text.substr(start + 5);
    }
    parsed.action = TrimActionSpaces(TextBetween(body, "<u:", "xmlns"));
    for (const char* name : {"CurrentURI", "CurrentURIMetaData", "NextURI", "NextURIMetaData"}) {
        std::string value = ArgumentByText(text, name);
        if (!value.empty()) parsed.arguments.emplace(name, std::move(value));
    }
    if (parsed.action == "SetAVTransportURI") parsed.currentUri = parsed.Argument("CurrentURI");
    return parsed;
}

}  // namespace

std::string RendererRequest::Argument(const std::string& name) const {
    const auto found = arguments.find(name);
    return found == arguments.end() ? std::string() : found->second;
}

RendererRequest ParseRendererRequest(std::string_view body) {
    // A raw NUL would end the text early and lose the address after it.
    const std::optional<SoapMessage> message = ReadSoapMessage(
        ValidUtf8(body),
        {"InstanceID", "CurrentURI", "CurrentURIMetaData", "NextURI", "NextURIMetaData"});
    if (!message) return ParseByText(body);
    RendererRequest parsed;
    parsed.action = message->element;
    for (const auto& [name, value] : message->values) parsed.arguments.emplace(name, value);
    if (parsed.action == "SetAVTransportURI") parsed.currentUri = message->Value("CurrentURI");
    return parsed;
}

}  // namespace vantrel
