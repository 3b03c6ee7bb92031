/*
 * Serves the emulated media renderer over HTTP. HandleRendererRequest sends SUBSCRIBE and
 * UNSUBSCRIBE on the event paths to the EventPublisher, returns the device and service
 * descriptions, and passes each control path to a per-service routine. That routine parses the
 * SOAP body with ParseRendererRequest and answers from fixed values or from the shared
 * RendererSession. Actions that change the session publish a fresh property set from EventFor,
 * which also supplies each new subscription's initial event. StartRenderer stores the name and
 * capture routine, resets the session, starts the publisher and binds the server; StopRenderer
 * undoes this.
 */
#include "renderer/renderer_endpoints.h"

#include <pugixml.hpp>

#include "devices/xml_local_names.h"

#include "control/port_search.h"
#include "platform/html_escape.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"
#include "renderer/renderer_documents.h"
#include "renderer/soap_answers.h"
#include "support/placeholders.h"

namespace vantrel {
namespace {

// The free-port search in StartRenderer begins here; the port actually bound is stored in
// rendererPort.
constexpr int kRendererFirstPort = 18889;
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// Strips ASCII spaces and kIdeographicSpace from both ends, in any mix. Passes repeat until one
// removes nothing, so " Play  " becomes "Play", and an all-space text ends up empty.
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
    // Only action and currentUri are filled on this path and arguments stay empty, so Seek falls
    // back to 0 and SetVolume gets an empty DesiredVolume and answers with a fault.
    RendererRequest parsed;
    const std::string body = TextBetween(raw, "Body>", "</s:Body");
    // The name runs from "<u:" up to "xmlns", so "<u:Play xmlns=..." yields "Play ", which the
    // trim turns into "Play".
    parsed.action = TrimActionSpaces(TextBetween(body, "<u:", "xmlns"));
    // The URI is read from the whole raw text after Utf8ToAnsi, not from the extracted body. Its
    // entities are decoded by hand because no XML parser has seen it.
    if (parsed.action == "SetAVTransportURI") {
        parsed.currentUri =
            HtmlspecialcharsDecode(TextBetween(Utf8ToAnsi(raw), "<CurrentURI>", "</CurrentURI>"));
    }
    return parsed;
}

}  // namespace

RendererRequest ParseRendererRequest(std::string_view body) {
    pugi::xml_document document;
    // The XML parse is tried on this converted copy, while the text reading below gets the
    // original body.
    const std::string text = Utf8ToAnsi(body);
    // Any parse failure, an empty body included, falls back to the text reading instead of
    // answering with an empty action.
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return ParseByText(body);
    }
    RendererRequest parsed;
    const pugi::xml_node soapBody = SoapBody(document);
    // A well-formed document with no SOAP body yields an empty action, and every control routine
    // answers that with the transport info document.
    if (!soapBody) return parsed;
    const pugi::xml_node action = ElementChild(soapBody);
    parsed.action = LocalName(action);
    // Only element children become arguments, so text and comment nodes between them are skipped.
    // emplace keeps the first of two arguments that share a local name.
    for (pugi::xml_node child = action.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            parsed.arguments.emplace(std::string(LocalName(child)), child.text().get());
        }
    }
    if (parsed.action == "SetAVTransportURI") {
        // pugixml's default parse already decodes entities, so no further decoding is needed here;
        // a missing CurrentURI element gives an empty text.
        parsed.currentUri = ElementChild(action, "CurrentURI").text().get();
    }
    return parsed;
}

// Comma-separated protocolInfo entries, each of the form "http-get:*:<MIME type>:*". It serves as
// the Sink of GetProtocolInfo and of the ConnectionManager event.
const std::string_view kSinkProtocolInfo =
    "http-get:*:video/mp4:*,"
    "http-get:*:video/x-matroska:*,"
    "http-get:*:video/webm:*,"
    "http-get:*:video/mpeg:*,"
    "http-get:*:video/mp2t:*,"
    "http-get:*:video/quicktime:*,"
    "http-get:*:video/x-msvideo:*,"
    "http-get:*:video/x-flv:*,"
    "http-get:*:video/3gpp:*,"
    "http-get:*:video/x-ms-wmv:*,"
    "http-get:*:application/vnd.apple.mpegurl:*,"
    "http-get:*:application/x-mpegurl:*,"
    "http-get:*:audio/mpegurl:*,"
    "http-get:*:audio/x-mpegurl:*,"
    "http-get:*:application/dash+xml:*,"
    "http-get:*:audio/mpeg:*,"
    "http-get:*:audio/mp4:*,"
    "http-get:*:audio/aac:*,"
    "http-get:*:audio/flac:*,"
    "http-get:*:audio/x-flac:*,"
    "http-get:*:audio/wav:*,"
    "http-get:*:audio/x-wav:*,"
    "http-get:*:audio/ogg:*,"
    "http-get:*:image/jpeg:*,"
    "http-get:*:image/png:*,"
    "http-get:*:image/gif:*";

namespace {

constexpr std::string_view kXmlType = "text/xml; charset=\"utf-8\"";
constexpr const char* kAvTransport = "AVTransport";
constexpr const char* kConnectionManager = "ConnectionManager";
constexpr const char* kRenderingControl = "RenderingControl";

using Values = std::vector<std::pair<std::string, std::string>>;

// Builds what subscribers of `service` receive: LastChange from the session for AVTransport and
// RenderingControl, and fixed values for any other name. Used both for initial events, through
// Start, and after changes.
std::string EventFor(const RendererFields& fields, const std::string& service) {
    if (service == kAvTransport) {
        return EventPropertySet({{"LastChange", fields.session.AvTransportLastChange()}});
    }
    if (service == kRenderingControl) {
        return EventPropertySet({{"LastChange", fields.session.RenderingControlLastChange()}});
    }
    return EventPropertySet({{"SourceProtocolInfo", ""},
                             {"SinkProtocolInfo", std::string(kSinkProtocolInfo)},
                             {"CurrentConnectionIDs", "0"}});
}

// Every SOAP answer and fault goes through here, so each carries the XML Content-Type; the bare
// kTransportInfoResponse writes elsewhere set neither status nor type.
void Answer(ServerResponse& response, const std::string& body, int status = 200) {
    response.SetStatus(status);
    response.SetHeader("Content-Type", kXmlType);
    response.WriteText(body);
}

// "1:02:03" or "62" as seconds; 0 for anything else.
int Seconds(const std::string& text) {
    // Digits accumulate in `part`, and each colon folds it into `total` as the next base-60 place.
    // For "1:02:03", total becomes 1, then 62, and the result is 62*60+3 = 3723; "62" gives 62 and
    // "0:01:30.5" gives 90.
    int total = 0;
    int part = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
            // A field above 1000000 makes the result 0, which keeps part*10 within int.
            if (part > 1000000) return 0;
        } else if (c == ':') {
            total = total * 60 + part;
            part = 0;
        } else if (c == '.') {
            // A dot ends the reading, so fractional seconds are dropped.
            break;
        } else {
            // Any other character, a sign or a space included, makes the whole text 0; an empty
            // text also gives 0.
            return 0;
        }
    }
    return total * 60 + part;
}

// Playing offers Pause, Stop and Seek, paused offers Play, Stop and Seek, and every other state
// offers only Play.
std::string TransportActions(const std::string& state) {
    if (state == "PLAYING") return "Pause,Stop,Seek";
    if (state == "PAUSED_PLAYBACK") return "Play,Stop,Seek";
    return "Play";
}

// A state-changing action updates the session, answers, then publishes a new LastChange. A query
// answers with fixed fields around the session's URI, state and position.
void AvTransport(const RendererFields& fields, const ServerRequest& request,
                 ServerResponse& response) {
    const std::string type(renderer::kAvTransportType);
    const RendererRequest parsed = ParseRendererRequest(request.GetPostData());
    RendererSession& session = fields.session;
    const std::string& action = parsed.action;
    // Cleared in the query branch, so only SetAVTransportURI, Play, Pause, Stop and Seek publish
    // an event.
    bool changed = true;
    if (action == "SetAVTransportURI") {
        // The capture routine runs before the session takes the URI and before the answer is
        // written; an empty routine is skipped.
        if (fields.captureNotifier)
            fields.captureNotifier(parsed.currentUri, request.GetPeerAddress());
        session.SetUri(parsed.currentUri);
        // This answer is the fixed kSetResponse document, not one built by SoapAnswer.
        Answer(response, std::string(renderer::kSetResponse));
    } else if (action == "Play") {
        session.Play();
        Answer(response, SoapAnswer(type, action));
    } else if (action == "Pause") {
        session.Pause();
        Answer(response, SoapAnswer(type, action));
    } else if (action == "Stop") {
        session.Stop();
        Answer(response, SoapAnswer(type, action));
    } else if (action == "Seek") {
        auto target = parsed.arguments.find("Target");
        // A missing Target, or one that Seconds cannot read, seeks to 0.
        session.Seek(target == parsed.arguments.end() ? 0 : Seconds(target->second));
        Answer(response, SoapAnswer(type, action));
    } else {
        changed = false;
        const std::string uri = session.Uri();
        const std::string state = session.TransportState();
        const std::string position = RendererSession::TimeText(session.Position());
        if (action == "GetTransportInfo") {
            Answer(response, SoapAnswer(type, action,
                                        {{"CurrentTransportState", state},
                                         {"CurrentTransportStatus", "OK"},
                                         {"CurrentSpeed", "1"}}));
        } else if (action == "GetMediaInfo") {
            // An empty MediaDuration is an error to some apps: "0:00:00".
            Answer(response, SoapAnswer(type, action,
                                        {{"NrTracks", uri.empty() ? "0" : "1"},
                                         {"MediaDuration", "0:00:00"},
                                         {"CurrentURI", uri},
                                         {"CurrentURIMetaData", ""},
                                         {"NextURI", "NOT_IMPLEMENTED"},
                                         {"NextURIMetaData", "NOT_IMPLEMENTED"},
                                         {"PlayMedium", "NETWORK"},
                                         {"RecordMedium", "NOT_IMPLEMENTED"},
                                         {"WriteStatus", "NOT_IMPLEMENTED"}}));
        } else if (action == "GetPositionInfo") {
            // Track is 1 only while a URI is set; RelTime and AbsTime both carry the session
            // position as TimeText renders it.
            Answer(response, SoapAnswer(type, action,
                                        {{"Track", uri.empty() ? "0" : "1"},
                                         {"TrackDuration", "0:00:00"},
                                         {"TrackMetaData", ""},
                                         {"TrackURI", uri},
                                         {"RelTime", position},
                                         {"AbsTime", position},
                                         {"RelCount", "2147483647"},
                                         {"AbsCount", "2147483647"}}));
        } else if (action == "GetTransportSettings") {
            Answer(response,
                   SoapAnswer(type, action,
                              {{"PlayMode", "NORMAL"}, {"RecQualityMode", "NOT_IMPLEMENTED"}}));
        } else if (action == "GetCurrentTransportActions") {
            Answer(response, SoapAnswer(type, action, {{"Actions", TransportActions(state)}}));
        } else if (action == "GetDeviceCapabilities") {
            Answer(response, SoapAnswer(type, action,
                                        {{"PlayMedia", "NETWORK"},
                                         {"RecMedia", "NOT_IMPLEMENTED"},
                                         {"RecQualityModes", "NOT_IMPLEMENTED"}}));
        } else if (action == "Next" || action == "Previous" || action == "SetPlayMode" ||
                   action == "SetNextAVTransportURI" || action == "Record" ||
                   action == "SetRecordQualityMode") {
            // These actions are answered as done but change nothing in the session and publish no
            // event.
            Answer(response, SoapAnswer(type, action));
        } else {
            // A body that names no action still gets the transport info document.
            response.WriteText(renderer::kTransportInfoResponse);
        }
    }
    // Published after the answer is written. The event shows the session as the action left it,
    // even when, for example, Stop found it already stopped.
    if (changed) fields.events.Publish(kAvTransport, EventFor(fields, kAvTransport));
}

// Answers from fixed values only, with connection ID 0 and kSinkProtocolInfo as Sink; it reads no
// session and publishes nothing.
void ConnectionManager(const ServerRequest& request, ServerResponse& response) {
    const std::string type(renderer::kConnectionManagerType);
    const std::string action = ParseRendererRequest(request.GetPostData()).action;
    if (action == "GetProtocolInfo") {
        Answer(response, SoapAnswer(type, action,
                                    {{"Source", ""}, {"Sink", std::string(kSinkProtocolInfo)}}));
    } else if (action == "GetCurrentConnectionIDs") {
        Answer(response, SoapAnswer(type, action, {{"ConnectionIDs", "0"}}));
    } else if (action == "GetCurrentConnectionInfo") {
        Answer(response, SoapAnswer(type, action,
                                    {{"RcsID", "0"},
                                     {"AVTransportID", "0"},
                                     {"ProtocolInfo", ""},
                                     {"PeerConnectionManager", ""},
                                     {"PeerConnectionID", "-1"},
                                     {"Direction", "Input"},
                                     {"Status", "OK"}}));
    } else {
        response.WriteText(renderer::kTransportInfoResponse);
    }
}

// Only SetVolume and SetMute publish, and a rejected SetVolume publishes nothing.
void RenderingControl(const RendererFields& fields, const ServerRequest& request,
                      ServerResponse& response) {
    const std::string type(renderer::kRenderingControlType);
    const RendererRequest parsed = ParseRendererRequest(request.GetPostData());
    const std::string& action = parsed.action;
    auto argument = [&parsed](const char* name) {
        auto found = parsed.arguments.find(name);
        return found == parsed.arguments.end() ? std::string() : found->second;
    };
    if (action == "GetVolume") {
        Answer(response, SoapAnswer(type, action,
                                    {{"CurrentVolume", std::to_string(fields.session.Volume())}}));
    } else if (action == "GetMute") {
        Answer(response,
               SoapAnswer(type, action, {{"CurrentMute", fields.session.Mute() ? "1" : "0"}}));
    } else if (action == "SetVolume") {
        const std::string volume = argument("DesiredVolume");
        // Accepts one to three digits up to 100: "075" gives 75, while "101", "-1" and "1000" are
        // rejected. The length check rejects "1000" before stoi runs, which also keeps stoi from
        // overflowing.
        if (volume.empty() || volume.size() > 3 ||
            volume.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(volume) > 100) {
            // A bad value gets SOAP fault 402 over HTTP 500, and the session keeps its volume.
            Answer(response, SoapFaultAnswer(402, "Invalid Args"), 500);
            return;
        }
        fields.session.SetVolume(std::stoi(volume));
        Answer(response, SoapAnswer(type, action));
        fields.events.Publish(kRenderingControl, EventFor(fields, kRenderingControl));
    } else if (action == "SetMute") {
        // Lowercased first, so "TRUE" and "Yes" mute; any other value, an empty or missing one
        // included, unmutes.
        const std::string mute = AsciiLower(argument("DesiredMute"));
        fields.session.SetMute(mute == "1" || mute == "true" || mute == "yes");
        Answer(response, SoapAnswer(type, action));
        fields.events.Publish(kRenderingControl, EventFor(fields, kRenderingControl));
    } else if (action == "ListPresets") {
        Answer(response, SoapAnswer(type, action, {{"CurrentPresetNameList", "FactoryDefaults"}}));
    } else if (action == "SelectPreset") {
        Answer(response, SoapAnswer(type, action));
    } else {
        response.WriteText(renderer::kTransportInfoResponse);
    }
}

// SUBSCRIBE and UNSUBSCRIBE on the event paths.
void Eventing(const RendererFields& fields, const std::string& service,
              const ServerRequest& request, ServerResponse& response) {
    // UNSUBSCRIBE sets only the status returned by Unsubscribe and writes no headers.
    if (request.GetMethod() == "UNSUBSCRIBE") {
        response.SetStatus(fields.events.Unsubscribe(request.GetHeader("SID")));
        return;
    }
    const EventPublisher::SubscribeResult result = fields.events.Subscribe(
        service, request.GetHeader("CALLBACK"), request.GetHeader("NT"), request.GetHeader("SID"),
        request.GetHeader("TIMEOUT"), request.GetPeerAddress());
    response.SetStatus(result.status);
    // A refused subscription gets only its status, with no SID or TIMEOUT header.
    if (result.status != 200) return;
    response.SetHeader("SID", result.sid);
    // Written in the "Second-N" form: a grant of 1800 becomes "Second-1800".
    response.SetHeader("TIMEOUT", "Second-" + std::to_string(result.timeoutSeconds));
}

// Maps an event path to the service name that Subscribe and Publish use, and returns empty for any
// other path.
std::string EventService(std::string_view path) {
    if (path == renderer::kAvTransportEventPath) return kAvTransport;
    if (path == renderer::kConnectionManagerEventPath) return kConnectionManager;
    if (path == renderer::kRenderingControlEventPath) return kRenderingControl;
    return {};
}

}  // namespace

std::string RendererDescription(const std::string& hostPort, const std::string& friendlyName) {
    return ReplacePlaceholders(renderer::kDescriptionTemplate,
                               {{"[ip]", hostPort}, {"[NAME]", friendlyName}});
}

// Checks in a fixed order: eventing, the description, the three service descriptions, the three
// control paths, then the transport info document for anything else. It always returns true.
bool HandleRendererRequest(const RendererFields& fields, const ServerRequest& request,
                           ServerResponse& response) {
    const std::string& path = request.GetPath();
    const std::string& method = request.GetMethod();
    // A SUBSCRIBE or UNSUBSCRIBE on a path that is not an event path falls through to the checks
    // below.
    if (method == "SUBSCRIBE" || method == "UNSUBSCRIBE") {
        if (const std::string service = EventService(path); !service.empty()) {
            Eventing(fields, service, request, response);
            return true;
        }
    }
    if (path == renderer::kDescriptionPath) {
        // The address of the connection the controller came in on is the one
        // it can reach; the latest search answer may have been for another
        // network (a second card, a VPN) or not have happened at all (apps
        // that only listen for announcements).
        const std::string local = request.GetLocalAddress();
        const std::string hostPort = local.empty()
                                         ? fields.rendererHostPort.Get()
                                         : local + ":" + std::to_string(fields.rendererPort.load());
        response.SetHeader("Content-Type", kXmlType);
        response.WriteText(RendererDescription(hostPort, fields.rendererFriendlyName));
        return true;
    }
    // The service descriptions are written with WriteData, as stored, under the XML Content-Type.
    for (const auto& [documentPath, document] :
         {std::pair{renderer::kServiceDescriptionPath, renderer::kServiceDescription},
          std::pair{renderer::kConnectionManagerDescriptionPath,
                    renderer::kConnectionManagerDescription},
          std::pair{renderer::kRenderingControlDescriptionPath,
                    renderer::kRenderingControlDescription}}) {
        if (path == documentPath) {
            response.SetHeader("Content-Type", kXmlType);
            response.WriteData(document);
            return true;
        }
    }
    // Control paths are dispatched by path alone, whatever the method.
    if (path == renderer::kAvTransportControlPath) {
        AvTransport(fields, request, response);
    } else if (path == renderer::kConnectionManagerControlPath) {
        ConnectionManager(request, response);
    } else if (path == renderer::kRenderingControlControlPath) {
        RenderingControl(fields, request, response);
    } else {
        response.WriteText(renderer::kTransportInfoResponse);
    }
    return true;
}

// `fields` is a const reference whose members are themselves references, so the assignments below
// write into the shared application state.
bool StartRenderer(const RendererFields& fields, const std::string& name,
                   CaptureRoutine captureRoutine) {
    fields.captureNotifier = std::move(captureRoutine);
    fields.rendererFriendlyName = name;
    fields.session.Reset();
    // The lambda copies `fields`, which copies only its references, so it still reaches the same
    // session after StartRenderer returns.
    fields.events.Start([fields](const std::string& service) { return EventFor(fields, service); });
    const RouteHandler handler = [fields](const ServerRequest& request, ServerResponse& response) {
        return HandleRendererRequest(fields, request, response);
    };
    // The event paths are not bound by name; only the catch-all entry can bring them to
    // HandleRendererRequest.
    for (std::string_view path :
         {renderer::kDescriptionPath, renderer::kServiceDescriptionPath,
          renderer::kAvTransportControlPath, renderer::kConnectionManagerControlPath,
          renderer::kRenderingControlControlPath, AppServer::kCatchAllPath}) {
        fields.rendererServer.RegistPathFunc(handler, std::string(path));
    }
    // The port is stored before the server listens: a search answered the
    // moment it runs must carry it.
    if (StartOnFreePort(fields.rendererServer, kRendererFirstPort,
                        [&fields](int port) { fields.rendererPort = port; }) == -1) {
        // The publisher was started above, so it is stopped again, which joins its sender threads,
        // when no port can be bound.
        fields.events.Stop();
        return false;
    }
    return true;
}

// The server is stopped first, so request handlers stop reaching the publisher before it drops its
// subscriptions and joins its threads.
void StopRenderer(const RendererFields& fields) {
    fields.rendererServer.Stop();
    fields.events.Stop();
}

}  // namespace vantrel
