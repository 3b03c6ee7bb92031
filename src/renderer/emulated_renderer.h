#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/app_server.h"
#include "platform/synced_text.h"
#include "renderer/event_publisher.h"
#include "renderer/forward_hook.h"
#include "renderer/renderer_session.h"
#include "renderer/service_actions.h"
#include "ssdp/advertised_device.h"
#include "ssdp/ssdp_announcer.h"

namespace vantrel {

// The program's pretended media renderer: an HTTP server with its
// description, three services and their events, a pretended player, and
// NOTIFY announcements while it runs. Every media address a controller casts
// goes to the capture sink.
//
// Threads: Start and Stop run on the caller's thread (the window's, or the
// command line's); the server's threads call HandleRequest; the SSDP receive
// thread reads Advertised and reports OnSearchAnswered. Stop waits for
// requests in progress and joins the event and announcement threads.
class EmulatedRenderer {
public:
    EmulatedRenderer() = default;
    ~EmulatedRenderer() { Stop(); }
    EmulatedRenderer(const EmulatedRenderer&) = delete;
    EmulatedRenderer& operator=(const EmulatedRenderer&) = delete;

    // Starts the server on the first of the ten ports from
    // renderer::kFirstPort that it can bind, then its events and
    // announcements. False (and nothing running) when none can be started.
    bool Start(std::string friendlyName, CaptureSink capture);
    // Says byebye, answers requests in progress, and stops.
    void Stop();
    bool IsRunning() const { return server_.IsRunning(); }
    // The port it serves on; that of the last start once stopped.
    int Port() const { return port_; }
    // Its uuid (without "uuid:"), which follows the machine and the port;
    // that of the last start once stopped.
    std::string Uuid() const { return uuid_.Get(); }

    // What SSDP answers searches with: nothing while it is stopped.
    std::optional<AdvertisedDevice> Advertised() const;
    // The SSDP side answered a search with this "address:port".
    void OnSearchAnswered(const std::string& hostPort) { lastAnsweredHostPort_.Set(hostPort); }
    // Interfaces or addresses came or went: announced on the new ones.
    void NetworkChanged() { announcer_.NetworkChanged(); }
    // Announces itself on the interface of this name only (empty: on every one).
    void AnnounceOn(std::string interfaceName) { announcer_.AnnounceOn(std::move(interfaceName)); }

    // Answers one request: the description, a service description, a SOAP
    // action, SUBSCRIBE/UNSUBSCRIBE, or the catch-all answer for anything
    // else. No request is refused.
    bool HandleRequest(const ServerRequest& request, ServerResponse& response);

    RendererSession& Session() { return session_; }
    // The attached player changed by itself (the user paused it, the media
    // ended or failed): the subscribers of the services named are told.
    void PublishChange(bool transport, bool rendering);

    // From now on every action goes to `hook` first (an empty one: none
    // does). Any thread; an action under way keeps the hook it started with.
    void SetForwardHook(ForwardHook hook);

private:
    void Eventing(const std::string& service, const ServerRequest& request,
                  ServerResponse& response);
    void AnswerAction(const ServiceActions& service, const std::string& eventService,
                      const ServerRequest& request, ServerResponse& response);
    std::string EventFor(const std::string& service) const;

    AppServer server_;
    RendererSession session_;
    EventPublisher events_;
    SsdpAnnouncer announcer_;
    std::atomic<int> port_{0};
    SyncedText lastAnsweredHostPort_;
    SyncedText uuid_;
    std::string machineId_;     // written only while the server is stopped
    std::string friendlyName_;  // written only while the server is stopped
    CaptureSink capture_;       // written only while the server is stopped
    mutable std::mutex forwardMutex_;
    std::shared_ptr<const ForwardHook> forward_;  // guarded by forwardMutex_
};

// The description as served: [ip], [NAME] and [UUID] filled in.
std::string RendererDescription(const std::string& hostPort, const std::string& friendlyName,
                                const std::string& uuid);

}  // namespace vantrel
