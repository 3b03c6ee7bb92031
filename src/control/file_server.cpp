#include "control/file_server.h"

#include "control/local_file.h"
#include "control/published_file.h"
#include "platform/local_addresses.h"
#include "platform/port_search.h"
#include "platform/url_parts.h"

namespace vantrel {

bool FileServer::Start() {
    server_.Route("/1", [this](const ServerRequest& request, ServerResponse& response) {
        return ServePublishedFile(publishedPath_, request, response);
    });
    server_.Route("/event", [this](const ServerRequest& request, ServerResponse& response) {
        return ForwardEvent(request, response);
    });
    const int port = StartOnFreePort(server_, kFileServerFirstPort);
    if (port == -1) return false;
    port_ = port;
    return true;
}

void FileServer::Stop() {
    server_.Stop();
}

std::string FileServer::Publish(const std::string& path, const std::string& rendererUrl) {
    publishedPath_.Set(path);
    // The renderer's host, not the text after the base address's last "/":
    // a URLBase ending in "/" would leave nothing to match our address by.
    const std::string local = PickLocalAddress(UrlHost(rendererUrl, false));
    return PublishedAddress(local, port_, TimestampText());
}

void FileServer::SetEventHandler(RouteHandler handler) {
    std::unique_lock lock(eventMutex_);
    eventHandler_ = std::move(handler);
}

bool FileServer::ForwardEvent(const ServerRequest& request, ServerResponse& response) {
    std::shared_lock lock(eventMutex_);
    return eventHandler_ && eventHandler_(request, response);
}

std::string FileServer::EventCallbackUrl(const std::string& rendererUrl) const {
    if (!IsRunning()) return {};
    const std::string local = PickLocalAddress(UrlHost(rendererUrl, false));
    return "http://" + local + ":" + std::to_string(port_) + "/event";
}

}  // namespace vantrel
