/*
 * Wires the emulated media renderer together as an HTTP server with a single handler. That handler
 * sends each request, by path, to the device description, a fixed service description, a SOAP
 * action of one of three services, or event subscription; anything else gets the catch-all answer.
 * Start resets the session, starts the event publisher and binds a free port, and only then starts
 * SSDP announcements; Stop undoes this in reverse order. Actions may first pass through a forward
 * hook. Any action that reports a state change is published to its service's subscribers, built by
 * the same EventFor that builds initial events.
 */
#include "renderer/emulated_renderer.h"

#include "platform/machine_identity.h"
#include "platform/port_search.h"
#include "renderer/av_transport_service.h"
#include "renderer/connection_manager_service.h"
#include "renderer/documents.h"
#include "renderer/renderer_identity.h"
#include "renderer/renderer_udn.h"
#include "renderer/rendering_control_service.h"
#include "support/placeholders.h"

namespace vantrel {
namespace {

constexpr std::string_view kXmlType = "text/xml; charset=\"utf-8\"";
constexpr const char* kAvTransport = "AVTransport";
constexpr const char* kConnectionManager = "ConnectionManager";
constexpr const char* kRenderingControl = "RenderingControl";

// The service whose events a path subscribes to; empty for other paths.
std::string EventService(std::string_view path) {
    if (path == renderer::kAvTransportEventPath) return kAvTransport;
    if (path == renderer::kConnectionManagerEventPath) return kConnectionManager;
    if (path == renderer::kRenderingControlEventPath) return kRenderingControl;
    return {};
}

struct ControlRoute {
    std::string_view path;
    const ServiceActions& actions;
    const char* eventService;  // whose subscribers hear of a change
};

// eventService names the EventPublisher topic that AnswerAction publishes to when an action of
// that service changes state; these strings match EventService and EventFor.
const ControlRoute kControlRoutes[] = {
    {renderer::kAvTransportControlPath, kAvTransportActions, kAvTransport},
    {renderer::kConnectionManagerControlPath, kConnectionManagerActions, kConnectionManager},
    {renderer::kRenderingControlControlPath, kRenderingControlActions, kRenderingControl},
};

struct DocumentRoute {
    std::string_view path;
    std::string_view document;
};

// These are served as stored, with no placeholders filled in, unlike the device description.
const DocumentRoute kDocumentRoutes[] = {
    {renderer::kAvTransportDescriptionPath, renderer::kAvTransportDescription},
    {renderer::kConnectionManagerDescriptionPath, renderer::kConnectionManagerDescription},
    {renderer::kRenderingControlDescriptionPath, renderer::kRenderingControlDescription},
};

}  // namespace

// Each call builds a fresh string from the template, so through hostPort the description can
// differ from one connection to the next.
std::string RendererDescription(const std::string& hostPort, const std::string& friendlyName,
                                const std::string& uuid) {
    return ReplacePlaceholders(renderer::kDescriptionTemplate,
                               {{"[UUID]", uuid}, {"[ip]", hostPort}, {"[NAME]", friendlyName}});
}

// Any name other than the two checked falls through to ConnectionManager, whose property set is
// fixed and ignores the session.
std::string EmulatedRenderer::EventFor(const std::string& service) const {
    if (service == kAvTransport) return AvTransportEvent(session_);
    if (service == kRenderingControl) return RenderingControlEvent(session_);
    return ConnectionManagerEvent();
}

// Returns nothing while stopped, so SSDP answers no search then; the first field gets the uuid:
// prefix, which uuid_ does not hold.
std::optional<AdvertisedDevice> EmulatedRenderer::Advertised() const {
    if (!IsRunning()) return std::nullopt;
    return AdvertisedDevice{
        "uuid:" + uuid_.Get(),
        std::string(renderer::kDeviceType),
        {std::string(renderer::kAvTransportType), std::string(renderer::kConnectionManagerType),
         std::string(renderer::kRenderingControlType)},
        port_};
}

bool EmulatedRenderer::Start(std::string friendlyName, CaptureSink capture) {
    // Calling Stop first turns Start into a restart when already running, and it means capture_,
    // friendlyName_ and machineId_ are written while no server thread can read them.
    Stop();
    capture_ = std::move(capture);
    friendlyName_ = std::move(friendlyName);
    session_.Reset();
    // The machine id is looked up once per object and reused across restarts, so the uuid changes
    // only with the port.
    if (machineId_.empty()) machineId_ = MachineId();
    // Events start before the server, so a SUBSCRIBE in the very first request finds the publisher
    // running.
    events_.Start([this](const std::string& service) { return EventFor(service); });
    const RouteHandler handler = [this](const ServerRequest& request, ServerResponse& response) {
        return HandleRequest(request, response);
    };
    // Only these paths get explicit routes; RouteOthers sends every other path, including the
    // remaining service descriptions and the event paths, to the same handler, which sorts them
    // out itself.
    for (std::string_view path :
         {renderer::kDescriptionPath, renderer::kAvTransportDescriptionPath,
          renderer::kAvTransportControlPath, renderer::kConnectionManagerControlPath,
          renderer::kRenderingControlControlPath}) {
        server_.Route(std::string(path), handler);
    }
    server_.RouteOthers(handler);
    // The port is stored before the server listens: a search answered the
    // moment it runs must carry it.
    const auto beforeStart = [this](int port) {
        port_ = port;
        uuid_.Set(RendererUuid(machineId_, port));
    };
    // On failure the publisher started above is stopped again, so a false return leaves nothing
    // running.
    if (StartOnFreePort(server_, renderer::kFirstPort, beforeStart) == -1) {
        events_.Stop();
        return false;
    }
    // Advertised cannot be empty here, because the server is running.
    announcer_.Start(*Advertised());
    return true;
}

void EmulatedRenderer::SetForwardHook(ForwardHook hook) {
    std::lock_guard lock(forwardMutex_);
    // The hook is held through a shared pointer, so replacing it does not destroy one that an
    // AnswerAction call still uses; that call copied the pointer under the mutex.
    forward_ = hook ? std::make_shared<const ForwardHook>(std::move(hook)) : nullptr;
}

void EmulatedRenderer::PublishChange(bool transport, bool rendering) {
    // Each flag publishes the service's full current property set, built from the session at call
    // time.
    if (transport) events_.Publish(kAvTransport, EventFor(kAvTransport));
    if (rendering) events_.Publish(kRenderingControl, EventFor(kRenderingControl));
}

void EmulatedRenderer::Stop() {
    announcer_.Stop();  // byebye first, while the description is still served
    // The server stops before the publisher, so requests still being answered can publish or
    // subscribe while it still runs.
    server_.Stop();
    events_.Stop();
}

bool EmulatedRenderer::HandleRequest(const ServerRequest& request, ServerResponse& response) {
    const std::string& path = request.GetPath();
    const std::string& method = request.GetMethod();
    // A SUBSCRIBE to a path that is not an event path is not refused; it falls through to the
    // routes below and at worst gets the catch-all answer.
    if (method == "SUBSCRIBE" || method == "UNSUBSCRIBE") {
        if (const std::string service = EventService(path); !service.empty()) {
            Eventing(service, request, response);
            return true;
        }
    }
    if (path == renderer::kDescriptionPath) {
        // The address of the connection the controller came in on is the one
        // it can reach; the latest search answer may have been for another
        // network (a second card, a VPN) or not have happened at all (apps
        // that only listen for announcements).
        const std::string local = request.GetLocalAddress();
        const std::string hostPort = local.empty() ? lastAnsweredHostPort_.Get()
                                                   : local + ":" + std::to_string(port_.load());
        response.SetHeader("Content-Type", kXmlType);
        response.WriteText(RendererDescription(hostPort, friendlyName_, uuid_.Get()));
        return true;
    }
    for (const DocumentRoute& route : kDocumentRoutes) {
        if (path == route.path) {
            response.SetHeader("Content-Type", kXmlType);
            response.WriteData(route.document);
            return true;
        }
    }
    for (const ControlRoute& route : kControlRoutes) {
        if (path == route.path) {
            AnswerAction(route.actions, route.eventService, request, response);
            return true;
        }
    }
    // No status or Content-Type is set for this answer.
    response.WriteText(renderer::kCatchAllAnswer);
    return true;
}

void EmulatedRenderer::AnswerAction(const ServiceActions& service, const std::string& eventService,
                                    const ServerRequest& request, ServerResponse& response) {
    // The body is parsed once, and the same result goes to both the hook and local dispatch.
    const RendererRequest parsed = ParseRendererRequest(request.GetPostData());
    const std::string userAgent = request.GetHeader("User-Agent");
    const ActionContext context{parsed, request.GetPeerAddress(), session_, capture_, userAgent};
    std::shared_ptr<const ForwardHook> forward;
    {
        std::lock_guard lock(forwardMutex_);
        forward = forward_;
    }
    // Refused answers with a fault, and Answered replies with the hook's own values in the
    // service's reply format. Local and Done both run the local handler.
    const Forwarded forwarded = forward ? (*forward)(service.serviceType, parsed) : Forwarded{};
    std::optional<ActionReply> reply;
    switch (forwarded.kind) {
        case Forwarded::Kind::Refused:
            reply = FaultReply(forwarded.error);
            break;
        case Forwarded::Kind::Answered:
            reply = Reply(service.serviceType, context, forwarded.values);
            break;
        case Forwarded::Kind::Local:
        case Forwarded::Kind::Done:
            reply = Dispatch(service, context);
            break;
    }
    if (!reply) {
        // A body that names no action of the service still gets an answer.
        response.WriteText(renderer::kCatchAllAnswer);
        return;
    }
    response.SetStatus(reply->status);
    response.SetHeader("Content-Type", kXmlType);
    response.WriteText(reply->body);
    // Only replies that report a change reach subscribers; the event is built after the action,
    // from the session as it now stands.
    if (reply->stateChanged) events_.Publish(eventService, EventFor(eventService));
}

void EmulatedRenderer::Eventing(const std::string& service, const ServerRequest& request,
                                ServerResponse& response) {
    // An UNSUBSCRIBE needs only the SID; its status comes straight from the publisher, either 200
    // or 412.
    if (request.GetMethod() == "UNSUBSCRIBE") {
        response.SetStatus(events_.Unsubscribe(request.GetHeader("SID")));
        return;
    }
    const EventPublisher::SubscribeResult result = events_.Subscribe(
        service, request.GetHeader("CALLBACK"), request.GetHeader("NT"), request.GetHeader("SID"),
        request.GetHeader("TIMEOUT"), request.GetPeerAddress());
    response.SetStatus(result.status);
    // A failed SUBSCRIBE, whether 412 or 503, carries no SID or TIMEOUT headers.
    if (result.status != 200) return;
    response.SetHeader("SID", result.sid);
    // A grant of 1800 seconds is sent as Second-1800.
    response.SetHeader("TIMEOUT", "Second-" + std::to_string(result.timeoutSeconds));
}

}  // namespace vantrel
