/*
 * Runs one HTTP server that serves the published file at "/1", its subtitle at "/1.srt" and queued
 * files under "/f/", and passes "/event" requests to a replaceable handler. Start must come first,
 * because every address these methods build uses port_, which stays 0 until then. Each piece of
 * state has its own lock. The file and subtitle handlers copy what they need under the lock and
 * send after releasing it, so a long transfer does not hold up a new publication.
 */
#include "control/file_server.h"

#include "control/local_file.h"

#include <filesystem>

#include "platform/local_addresses.h"
#include "platform/percent_encoding.h"
#include "platform/port_search.h"
#include "platform/url_parts.h"

namespace vantrel {

bool FileServer::Start() {
    server_.Route("/1", [this](const ServerRequest& request, ServerResponse& response) {
        return ServeFile(request, response);
    });
    server_.Route("/1.srt", [this](const ServerRequest&, ServerResponse& response) {
        return ServeSubtitle(response);
    });
    server_.Route("/event", [this](const ServerRequest& request, ServerResponse& response) {
        return ForwardEvent(request, response);
    });
    // Every path not matched above goes to ServeQueued, which accepts only "/f/..." paths.
    server_.RouteOthers([this](const ServerRequest& request, ServerResponse& response) {
        return ServeQueued(request, response);
    });
    const int port = StartOnFreePort(server_, kFileServerFirstPort);
    // StartOnFreePort gives -1 when no port worked; port_ then keeps its earlier value.
    if (port == -1) return false;
    port_ = port;
    return true;
}

void FileServer::Stop() {
    server_.Stop();
}

std::string FileServer::Publish(const std::string& path, const std::string& rendererUrl) {
    publishedPath_.Set(path);
    {
        std::lock_guard lock(subtitleMutex_);
        // A new publication drops the old subtitle, so "/1.srt" stops serving it and "/1" stops
        // naming it.
        subtitle_ = {};
    }
    // The renderer's host, not the text after the base address's last "/":
    // a URLBase ending in "/" would leave nothing to match our address by.
    const std::string local = PickLocalAddress(UrlHost(rendererUrl, false));
    return PublishedAddress(local, port_, TimestampText());
}

std::string FileServer::PublishSubtitle(std::string srt, const std::string& forPath,
                                        const std::string& rendererUrl) {
    const std::string local = PickLocalAddress(UrlHost(rendererUrl, false));
    // The time stamp makes each subtitle a new address: TVs cache by address.
    const std::string address =
        "http://" + local + ":" + std::to_string(port_) + "/1.srt?" + TimestampText();
    std::lock_guard lock(subtitleMutex_);
    subtitle_ = {std::make_shared<const std::string>(std::move(srt)), forPath, address};
    return address;
}

bool FileServer::ServeFile(const ServerRequest& request, ServerResponse& response) {
    const std::string path = publishedPath_.Get();
    if (request.GetHeader("getcaptionInfo.sec") == "1") {
        std::lock_guard lock(subtitleMutex_);
        // The header is added only when a subtitle exists and belongs to the file served now; a
        // subtitle for another path, or for an outside address (empty forPath), is not named.
        if (subtitle_.srt && subtitle_.forPath == path)
            response.SetHeader("CaptionInfo.sec", subtitle_.address);
    }
    return response.SendFile(path);
}

bool FileServer::ServeSubtitle(ServerResponse& response) {
    std::shared_ptr<const std::string> srt;
    {
        std::lock_guard lock(subtitleMutex_);
        // The shared_ptr is copied under the lock and written after it, so a concurrent
        // PublishSubtitle can replace subtitle_ while this answer keeps the old text alive.
        srt = subtitle_.srt;
    }
    if (!srt) return false;
    response.SetHeader("Content-Type", "text/srt");
    response.WriteData(*srt);
    return true;
}

FileServer::Queued FileServer::PublishQueued(const std::string& path,
                                             const std::string& rendererUrl) {
    std::string token;
    {
        std::lock_guard lock(queuedMutex_);
        // A counter and the time: unique in this run, never one of an earlier run.
        token = std::to_string(++queuedCount_) + "-" + TimestampText();
        queued_[token] = path;
    }
    // The file's own name at the end: renderers that judge by the name see it.
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string local = PickLocalAddress(UrlHost(rendererUrl, false));
    return {token, "http://" + local + ":" + std::to_string(port_) + "/f/" + token + "/" +
                       PercentEncodedPathSegment(name)};
}

void FileServer::WithdrawQueued(const std::string& token) {
    std::lock_guard lock(queuedMutex_);
    queued_.erase(token);
}

bool FileServer::ServeQueued(const ServerRequest& request, ServerResponse& response) {
    const std::string& path = request.GetPath();
    if (!path.starts_with("/f/")) return false;
    // The token runs from after "/f/" to the next '/', and the name after it is ignored; with no
    // name, find gives npos and npos - 3 reaches the end, so "/f/TOKEN" still finds the file.
    const std::string token = path.substr(3, path.find('/', 3) - 3);
    std::string file;
    {
        std::lock_guard lock(queuedMutex_);
        const auto found = queued_.find(token);
        if (found == queued_.end()) return false;
        // The path is copied out so that the lock is released before SendFile; WithdrawQueued
        // therefore does not wait for a transfer.
        file = found->second;
    }
    return response.SendFile(file);
}

void FileServer::SetEventHandler(RouteHandler handler) {
    std::unique_lock lock(eventMutex_);
    // Taking the lock exclusively waits until every ForwardEvent holding it shared has returned.
    eventHandler_ = std::move(handler);
}

bool FileServer::ForwardEvent(const ServerRequest& request, ServerResponse& response) {
    std::shared_lock lock(eventMutex_);
    // With an empty handler this returns false, as for an unmatched path.
    return eventHandler_ && eventHandler_(request, response);
}

std::string FileServer::EventCallbackUrl(const std::string& rendererUrl) const {
    // port_ alone cannot tell, since it keeps its value after Stop.
    if (!IsRunning()) return {};
    const std::string local = PickLocalAddress(UrlHost(rendererUrl, false));
    return "http://" + local + ":" + std::to_string(port_) + "/event";
}

}  // namespace vantrel
