#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include <map>

#include "platform/app_server.h"
#include "platform/synced_text.h"
#include "renderer/event_publisher.h"
#include "renderer/renderer_session.h"

namespace vantrel {

// The application state the emulated renderer works on.
// Receives a captured media address and the address of the controller that
// sent it, on a server thread, before the controller gets its answer.
using CaptureRoutine =
    std::function<void(const std::string& mediaAddress, const std::string& controller)>;

struct RendererFields {
    AppServer& rendererServer;
    CaptureRoutine& captureNotifier;
    std::string& rendererFriendlyName;  // written only while the server is stopped
    std::atomic<int>& rendererPort;
    SyncedText& rendererHostPort;  // the Location address of the latest search answer
    RendererSession& session;      // the pretended player
    EventPublisher& events;        // subscriptions to the three services
};

// What a controller's SOAP request asks: the action's name and, for
// SetAVTransportURI, the CurrentURI text with entities decoded.
struct RendererRequest {
    std::string action;
    std::string currentUri;
    // The action's arguments by local name (read from well-formed XML only).
    std::map<std::string, std::string> arguments;
};

// Reads the body as XML and matches the action and CurrentURI by local name,
// whatever prefixes and line breaks the controller uses; a body that is not
// well-formed XML is read by text ("Body>" ... "</s:Body", "<u:" ... "xmlns").
RendererRequest ParseRendererRequest(std::string_view body);

// Answers one request to the emulated renderer from the fixed documents:
// the description, the service description, or a SOAP answer; captures the
// address of every SetAVTransportURI first. No request is refused.
bool HandleRendererRequest(const RendererFields& fields, const ServerRequest& request,
                           ServerResponse& response);

// The description as served: [ip] and [NAME] filled in.
std::string RendererDescription(const std::string& hostPort, const std::string& friendlyName);

// Stores the name and the capture routine, then starts the server on the
// first of 18889..18898 that it can bind, with every path bound to
// HandleRendererRequest. False when none can be started.
bool StartRenderer(const RendererFields& fields, const std::string& name,
                   CaptureRoutine captureRoutine);

// Stops the server (it waits for requests in progress) and the events.
void StopRenderer(const RendererFields& fields);

// What the renderer accepts, for ConnectionManager's SinkProtocolInfo.
extern const std::string_view kSinkProtocolInfo;

}  // namespace vantrel
