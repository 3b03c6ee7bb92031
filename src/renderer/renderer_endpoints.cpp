#include "renderer/renderer_endpoints.h"

#include <pugixml.hpp>

#include "control/port_search.h"
#include "platform/html_escape.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"
#include "renderer/renderer_documents.h"
#include "support/placeholders.h"

namespace vantrel {
namespace {

constexpr int kRendererFirstPort = 18889;
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

std::string_view LocalName(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node FirstElementChild(const pugi::xml_node& node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) return child;
    }
    return {};
}

pugi::xml_node ElementChild(const pugi::xml_node& node, std::string_view localName) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalName(child) == localName) return child;
    }
    return {};
}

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
            HtmlspecialcharsDecode(TextBetween(Utf8ToAnsi(raw), "<CurrentURI>", "</CurrentURI>"));
    }
    return parsed;
}

}  // namespace

RendererRequest ParseRendererRequest(std::string_view body) {
    pugi::xml_document document;
    const std::string text = Utf8ToAnsi(body);
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return ParseByText(body);
    }
    RendererRequest parsed;
    const pugi::xml_node envelope = document.document_element();
    if (LocalName(envelope) != "Envelope") return parsed;
    const pugi::xml_node action = FirstElementChild(ElementChild(envelope, "Body"));
    parsed.action = LocalName(action);
    if (parsed.action == "SetAVTransportURI") {
        parsed.currentUri = ElementChild(action, "CurrentURI").text().get();
    }
    return parsed;
}

std::string RendererDescription(const std::string& hostPort, const std::string& friendlyName) {
    return ReplacePlaceholders(renderer::kDescriptionTemplate,
                               {{"[ip]", hostPort}, {"[NAME]", friendlyName}});
}

bool HandleRendererRequest(const RendererFields& fields, const ServerRequest& request,
                           ServerResponse& response) {
    const std::string& path = request.GetPath();
    if (path == renderer::kDescriptionPath) {
        response.WriteText(
            RendererDescription(fields.rendererHostPort.Get(), fields.rendererFriendlyName));
        return true;
    }
    if (path == renderer::kServiceDescriptionPath) {
        response.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
        response.WriteData(renderer::kServiceDescription);
        return true;
    }
    if (path != renderer::kAvTransportControlPath) {
        response.WriteText(renderer::kTransportInfoResponse);
        return true;
    }
    const RendererRequest parsed = ParseRendererRequest(request.GetPostData());
    if (parsed.action == "SetAVTransportURI") {
        if (fields.captureNotifier) fields.captureNotifier(parsed.currentUri);
        response.WriteText(renderer::kSetResponse);
    } else if (parsed.action == "GetMediaInfo") {
        // Nothing is captured by this request, so the address it reports is empty.
        PlaceholderOptions exact;
        exact.caseSensitive = true;
        response.WriteText(
            ReplacePlaceholders(renderer::kMediaInfoResponseTemplate, {{"[URI]", ""}}, exact));
    } else {
        response.WriteText(renderer::kTransportInfoResponse);
    }
    return true;
}

bool StartRenderer(const RendererFields& fields, const std::string& name,
                   std::function<void(const std::string& mediaAddress)> captureRoutine) {
    fields.captureNotifier = std::move(captureRoutine);
    fields.rendererFriendlyName = name;
    const RouteHandler handler = [fields](const ServerRequest& request, ServerResponse& response) {
        return HandleRendererRequest(fields, request, response);
    };
    for (std::string_view path :
         {renderer::kDescriptionPath, renderer::kServiceDescriptionPath,
          renderer::kAvTransportControlPath, renderer::kConnectionManagerControlPath,
          renderer::kRenderingControlControlPath, AppServer::kCatchAllPath}) {
        fields.rendererServer.RegistPathFunc(handler, std::string(path));
    }
    // The port is stored before the server listens: a search answered the
    // moment it runs must carry it.
    return StartOnFreePort(fields.rendererServer, kRendererFirstPort,
                           [&fields](int port) { fields.rendererPort = port; }) != -1;
}

}  // namespace vantrel
