/*
 * Emulates UPnP media renderers numbered 1 to options_.count for discovery and control tests. An
 * HTTP server serves each one's description and takes its AVTransport SOAP actions. A multicast
 * socket hears M-SEARCH requests on the Serve thread; answers go out at once, or, when MX is
 * honoured, are queued with random delays for the SendLater thread. Both threads and the HTTP
 * handler share the search log, action log, pending answers, metadata and current URIs under one
 * mutex. NOTIFY announcements are sent only when Announce is called.
 */
#include "helpers/fake_renderer.h"

#include <algorithm>

#include "platform/html_escape.h"
#include "platform/local_addresses.h"
#include "platform/text_search.h"
#include "ssdp/header_map.h"

namespace vantrel::testing {

FakeRenderer::FakeRenderer(Options options) : options_(std::move(options)) {
    server_.RouteOthers([this](const ServerRequest& request, ServerResponse& response) {
        // Paths are /dev/<i>/description.xml and /dev/<i>/avt/control.
        const std::string& path = request.GetPath();
        if (!path.starts_with("/dev/")) return false;
        // atoi reads the number after "/dev/", so "/dev/2/avt/control" gives 2. Text that is not a
        // number gives 0, which is refused like any number above count; returning false leaves the
        // request unhandled by this route.
        const int i = std::atoi(path.c_str() + 5);
        if (i < 1 || i > options_.count) return false;
        if (path.ends_with("/avt/control")) return Control(i, request, response);
        if (!path.ends_with("/description.xml")) return false;
        response.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
        response.WriteText(Description(i));
        return true;
    });
    // Port 0 lets the server pick a free port, which Location reads back through server_.Port().
    // Any failed step returns with ready_ false and no thread started.
    if (!server_.Start(0)) return;
    if (!listener_.Open("239.255.255.250", 1900, true, "239.255.255.250")) return;
    // The sender socket is bound to no particular address or port; it carries both answers and
    // NOTIFYs.
    if (!sender_.Open({}, 0)) return;
    thread_ = std::thread([this] { Serve(); });
    later_ = std::thread([this] { SendLater(); });
    ready_ = true;
}

FakeRenderer::~FakeRenderer() {
    // Closing the listener makes Receive report Closed, which ends Serve. stopping_ is then set
    // under the mutex before notifying, so SendLater cannot miss the wake between its check and
    // its wait.
    listener_.Close();
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    pendingWake_.notify_all();
    if (later_.joinable()) later_.join();
}

void FakeRenderer::Answer(int i, const std::string& localAddress, const std::string& address,
                          int port) {
    sender_.SendTo(Reply(i, localAddress), address, port);
    // onAnswer gets the renderer number and the time just after sending, so tests can measure when
    // each answer left.
    if (options_.onAnswer) options_.onAnswer(i, std::chrono::steady_clock::now());
}

void FakeRenderer::SendLater() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            pendingWake_.wait(lock);
            continue;
        }
        // The queue is unsorted, so each pass searches it for the earliest due time.
        const auto next =
            std::min_element(pending_.begin(), pending_.end(),
                             [](const Pending& a, const Pending& b) { return a.due < b.due; });
        // A copy: Serve may grow the vector while this thread waits.
        const auto due = next->due;
        if (std::chrono::steady_clock::now() < due) {
            // This wait also returns when Serve queues a new entry, so an earlier due time is
            // picked up.
            pendingWake_.wait_until(lock, due);
            continue;
        }
        // The entry is copied and erased before unlocking, because Serve may reallocate the vector
        // and invalidate `next`.
        const Pending answer = *next;
        pending_.erase(next);
        // The lock is released while sending, so Serve and the HTTP handler are not held up by the
        // send.
        lock.unlock();
        Answer(answer.i, answer.local, answer.address, answer.port);
        lock.lock();
    }
}

std::string FakeRenderer::Name(int i) const {
    // With the name "Room", device 1 is "Room" and device 2 is "Room 2".
    return i == 1 ? options_.name : options_.name + " " + std::to_string(i);
}

// When options_.renderer is false, the one service is typed WANIPConnection but keeps the
// AVTransport service ID and URLs. Of these URLs, only description.xml and avt/control are
// answered by the route.
std::string FakeRenderer::Description(int i) const {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
           "<friendlyName>" +
           Name(i) + "</friendlyName>" +
           "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMR-1.50"
           "</dlna:X_DLNADOC><UDN>uuid:" +
           Uuid(i) + "</UDN><serviceList><service><serviceType>" +
           (options_.renderer ? "urn:schemas-upnp-org:service:AVTransport:1"
                              : "urn:schemas-upnp-org:service:WANIPConnection:1") +
           "</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:AVTransport</serviceId>"
           "<SCPDURL>/dev/" +
           std::to_string(i) +
           "/avt.xml</SCPDURL>"
           "<controlURL>/dev/" +
           std::to_string(i) +
           "/avt/control</controlURL>"
           "<eventSubURL>/dev/" +
           std::to_string(i) +
           "/avt/event</eventSubURL>"
           "</service></serviceList></device></root>";
}

std::string FakeRenderer::Location(int i, const std::string& localAddress) const {
    if (!options_.location.empty()) return options_.location;
    const std::string host = options_.locationHost.empty() ? localAddress : options_.locationHost;
    return "http://" + host + ":" + std::to_string(server_.Port()) + "/dev/" + std::to_string(i) +
           "/description.xml";
}

std::string FakeRenderer::Reply(int i, const std::string& localAddress) const {
    // The answer always carries ST upnp:rootdevice, whatever ST was searched for.
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: " +
           Location(i, localAddress) +
           "\r\nSERVER: Linux/6.1 UPnP/1.0 FakeRenderer/1.0\r\n"
           "ST: upnp:rootdevice\r\nUSN: uuid:" +
           Uuid(i) + "::upnp:rootdevice\r\n\r\n";
}

void FakeRenderer::Announce(const std::string& localAddress) {
    // One ssdp:alive NOTIFY goes to the multicast group for each device.
    for (int i = 1; i <= options_.count; ++i) {
        const std::string notify =
            "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\n"
            "LOCATION: " +
            Location(i, localAddress) +
            "\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\n"
            "USN: uuid:" +
            Uuid(i) + "::upnp:rootdevice\r\n\r\n";
        sender_.SendTo(notify, "239.255.255.250", 1900);
    }
}

void FakeRenderer::Serve() {
    using Status = UdpMulticastSocket::Datagram::Status;
    for (;;) {
        const auto datagram = listener_.Receive();
        if (datagram.status == Status::Closed) return;
        // Anything that is not a received M-SEARCH, such as NOTIFYs or receive errors, is skipped.
        if (datagram.status != Status::Received || !datagram.data.starts_with("M-SEARCH")) continue;
        HeaderMap headers;
        headers.Parse(datagram.data);
        size_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            // Each search is logged as "<MX> <ST>", for example "3 ssdp:all".
            searches_.push_back(headers.Get("MX") + " " + headers.Get("ST"));
            seen = searches_.size();
        }
        // With lostSearches 2, the first two searches (seen 1 and 2) are logged but left
        // unanswered; answers start from the third.
        if (static_cast<int>(seen) <= options_.lostSearches) continue;
        // The address that PickLocalAddress gives for the sender goes into LOCATION.
        const std::string local = PickLocalAddress(datagram.senderAddress);
        if (!options_.honourMx) {
            // Without honourMx, every device answers at once, in number order, on this thread.
            for (int i = 1; i <= options_.count; ++i)
                Answer(i, local, datagram.senderAddress, datagram.senderPort);
            continue;
        }
        // MX is clamped to 1–5; a missing or unreadable MX gives atoi 0, which becomes 1. Each
        // device then gets its own random delay in [0, mx·1000) ms, so MX 3 gives delays from 0 to
        // 2999 ms.
        const int mx = std::clamp(std::atoi(headers.Get("MX").c_str()), 1, 5);
        {
            std::lock_guard lock(mutex_);
            for (int i = 1; i <= options_.count; ++i) {
                const auto delay = std::chrono::milliseconds(random_() % (mx * 1000));
                pending_.push_back({std::chrono::steady_clock::now() + delay, i, local,
                                    datagram.senderAddress, datagram.senderPort});
            }
        }
        // The notify comes after the lock is released, so SendLater can take the mutex at once.
        pendingWake_.notify_all();
    }
}

}  // namespace vantrel::testing

namespace vantrel::testing {

std::vector<std::string> FakeRenderer::Searches() const {
    std::lock_guard lock(mutex_);
    return searches_;
}

std::vector<std::string> FakeRenderer::Actions() const {
    std::lock_guard lock(mutex_);
    return actions_;
}

std::vector<std::string> FakeRenderer::Metadata(int i) const {
    std::lock_guard lock(mutex_);
    const auto found = metadata_.find(i);
    return found == metadata_.end() ? std::vector<std::string>() : found->second;
}

std::string FakeRenderer::CurrentUri(int i) const {
    std::lock_guard lock(mutex_);
    auto found = currentUris_.find(i);
    return found == currentUris_.end() ? std::string() : found->second;
}

namespace {

void WriteFault(ServerResponse& response, int code) {
    response.SetStatus(500);
    response.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
    response.WriteText(
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
        "envelope/\"><s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError"
        "</faultstring><detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\">"
        "<errorCode>" +
        std::to_string(code) +
        "</errorCode></UPnPError></detail>"
        "</s:Fault></s:Body></s:Envelope>");
}

}  // namespace

bool FakeRenderer::Control(int i, const ServerRequest& request, ServerResponse& response) {
    const std::string& body = request.GetPostData();
    // The action name is the text between the first "<u:" and the next space, so this relies on
    // the body using the "u" prefix.
    const std::string action = TextBetween(body, "<u:", " ");
    std::string inner;
    {
        std::lock_guard lock(mutex_);
        // A seek is listed with its target: "1 Seek 0:01:30".
        actions_.push_back(
            std::to_string(i) + " " + action +
            (action == "Seek" ? " " + TextBetween(body, "<Target>", "</Target>") : ""));
        // A fault configured for this action name answers it with HTTP 500 before it takes any
        // effect. The action is still logged.
        if (const auto fault = options_.faults.find(action); fault != options_.faults.end()) {
            WriteFault(response, fault->second);
            return true;
        }
        if (action == "SetAVTransportURI") {
            const std::string metadata = HtmlspecialcharsDecode(
                TextBetween(body, "<CurrentURIMetaData>", "</CurrentURIMetaData>"));
            // Metadata is recorded for every attempt, including those then refused.
            metadata_[i].push_back(metadata);
            // metadataFault refuses only non-empty metadata, so a later call with empty metadata
            // goes through and sets the URI.
            if (!metadata.empty() && options_.metadataFault != 0) {
                WriteFault(response, options_.metadataFault);
                return true;
            }
            // The URI is stored decoded and is encoded again when GetMediaInfo reports it.
            currentUris_[i] =
                HtmlspecialcharsDecode(TextBetween(body, "<CurrentURI>", "</CurrentURI>"));
        } else if (action == "GetPositionInfo") {
            inner = "<TrackDuration>" + options_.trackDuration + "</TrackDuration><RelTime>" +
                    options_.relativeTime + "</RelTime>";
        } else if (action == "GetMediaInfo") {
            inner = "<CurrentURI>" + HtmlspecialcharsEncode(currentUris_[i]) + "</CurrentURI>";
        } else if (action == "GetTransportInfo") {
            // The transport state is always PLAYING, whatever was done before.
            inner = "<CurrentTransportState>PLAYING</CurrentTransportState>";
        }
    }
    response.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
    // Actions with no case above, such as Play, Pause or Seek, get an empty response element.
    response.WriteText(
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<s:Body><u:" +
        action + "Response xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">" + inner +
        "</u:" + action + "Response></s:Body></s:Envelope>");
    return true;
}

}  // namespace vantrel::testing
