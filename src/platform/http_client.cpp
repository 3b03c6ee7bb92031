#include "platform/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/curl_handles.h"
#include "platform/limits.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

constexpr std::string_view kDefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr long kMaxRedirects = 10;

// How often a transfer under a cancel flag looks at it.
constexpr int kCancelCheckMs = 50;

// The in-memory cookie store shared by every request that brings no cookies
// of its own, standing in for the system's store. It lives for the whole
// process, as curl's global state does.
class ProcessCookieStore {
public:
    static ProcessCookieStore& Instance() {
        static ProcessCookieStore store;
        return store;
    }
    void Attach(CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_SHARE, share_);
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // cookie engine on, no file
    }
    // Cookies the store holds, read through a handle attached to it.
    static size_t Count(CURL* handle) {
        curl_slist* cookies = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return 0;
        size_t count = 0;
        for (const curl_slist* cookie = cookies; cookie; cookie = cookie->next) ++count;
        curl_slist_free_all(cookies);
        return count;
    }
    // Called after each transfer through `handle`: a store grown past its
    // bound is emptied. curl takes up to 50 new cookies from every answer and
    // never drops one, so a device answering each request with new cookies
    // grew memory without end and slowed every later request.
    static void KeepBounded(CURL* handle) {
        if (Count(handle) > limits::kMaxStoredCookies) {
            curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
        }
    }
    // A handle attached to the store, for looking at it outside a transfer.
    static size_t CountNow() {
        CurlHandle handle(curl_easy_init());
        if (!handle) return 0;
        Instance().Attach(handle.get());
        return Count(handle.get());
    }

private:
    ProcessCookieStore() {
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    }
    static void Lock(CURL*, curl_lock_data, curl_lock_access, void* self) {
        static_cast<ProcessCookieStore*>(self)->mutex_.lock();
    }
    static void Unlock(CURL*, curl_lock_data, void* self) {
        static_cast<ProcessCookieStore*>(self)->mutex_.unlock();
    }

    std::mutex mutex_;
    CURLSH* share_ = nullptr;
};

struct Transfer {
    CURL* curl = nullptr;
    std::string body;
    std::string headers;
    bool tooLarge = false;
    bool sameHostOnly = false;
    // The address the first answer came from; a redirect may connect nowhere else.
    std::string answeredFrom;
    bool redirectRefused = false;
};

// The numeric address a socket is about to connect to.
std::string AddressText(const curl_sockaddr& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address.addr).sin_addr, text,
                  sizeof text);
    } else if (address.family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address.addr).sin6_addr, text,
                  sizeof text);
    }
    return text;
}

// Every connection a request makes passes here. Once an answer came, a
// redirect may lead only back to the host that gave it: a device's
// description answering "302 Location: http://127.0.0.1:.../" must not make
// this program request its own loopback, nor another host of the network.
curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (purpose == CURLSOCKTYPE_IPCXN && transfer.sameHostOnly && !transfer.answeredFrom.empty() &&
        AddressText(*address) != transfer.answeredFrom) {
        transfer.redirectRefused = true;
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype, address->protocol);
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer.body.size() + bytes > limits::kHttpMaxBodyBytes) {
        transfer.tooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // Only the final response's headers count: a redirect or an interim
    // 100 Continue starts over.
    if (line.starts_with("HTTP/")) {
        transfer.headers.clear();
        char* address = nullptr;
        if (transfer.answeredFrom.empty() &&
            curl_easy_getinfo(transfer.curl, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address)
            transfer.answeredFrom = address;
    }
    transfer.headers.append(line);
    return size * count;
}

int OnProgress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// Runs the transfer. curl_easy_perform sees the cancel flag only through the
// progress callback, which libcurl calls about once a second while a device
// is silent; this loop looks at it every kCancelCheckMs, so that stopping
// discovery or the window does not wait on a silent device.
CURLcode Perform(CURL* curl, const std::atomic<bool>* cancel) {
    if (!cancel) return curl_easy_perform(curl);
    const CurlMulti multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (int running = 1; running > 0 && !cancel->load();) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK ||
            (running > 0 &&
             curl_multi_poll(multi.get(), nullptr, 0, kCancelCheckMs, nullptr) != CURLM_OK)) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

HttpOutcome::Failure FailureFor(CURLcode result, bool tooLarge) {
    using Failure = HttpOutcome::Failure;
    if (tooLarge) return Failure::TooLarge;
    switch (result) {
        case CURLE_OK:
            return Failure::None;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SEND_ERROR:
            return Failure::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::TimedOut;
        case CURLE_ABORTED_BY_CALLBACK:
            return Failure::Cancelled;
        default:
            return Failure::Other;
    }
}

int StatusOf(const std::string& rawHeaders) {
    // "HTTP/1.1 200 OK": the three digits after the first space.
    const size_t space = rawHeaders.find(' ');
    if (space == std::string::npos || rawHeaders.size() < space + 4) return 0;
    int status = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (rawHeaders[i] < '0' || rawHeaders[i] > '9') return 0;
        status = status * 10 + (rawHeaders[i] - '0');
    }
    return status;
}

std::string UserAgentFor(const std::string& headers) {
    if (FindIgnoringCase(headers, "User-Agent:") == std::string::npos) {
        return std::string(kDefaultUserAgent);
    }
    std::string agent(TrimSpaces(TextBetween(headers + "\r\n", "User-Agent:", "\r\n")));
    if (agent.empty()) {
        const size_t colon = headers.find(':');
        if (colon != std::string::npos)
            agent = TrimSpaces(std::string_view(headers).substr(colon + 1));
    }
    return agent;
}

// Extends the caller's header text with the defaults, as a browser of the
// old system would send them. The tests are case-sensitive on purpose.
void AddDefaultHeaders(std::string& headers, const std::string& url,
                       const std::optional<std::string>& cookies) {
    if (headers.empty()) {
        headers = "Accept: */*";
    } else if (headers.find("Accept:") == std::string::npos) {
        headers += "\r\nAccept: */*";
    }
    if (headers.find("Referer:") == std::string::npos) headers += "\r\nReferer: " + url;
    if (headers.find("Accept-Language:") == std::string::npos) {
        headers += "\r\nAccept-Language: zh-cn";
    }
    if (headers.find("Content-Type:") == std::string::npos) {
        headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    if (cookies && !cookies->empty()) {
        headers += cookies->find("Cookie:") != std::string::npos ? "\r\n" : "\r\nCookie: ";
        headers += *cookies;
    }
}

// The header block as curl's list, one line each. A bare CR or LF inside a
// line (a service type from a hostile description) must not start a header
// of its own, so it becomes a space.
CurlHeaderList HeaderList(std::string_view headers) {
    curl_slist* list = nullptr;
    size_t from = 0;
    while (from <= headers.size()) {
        size_t end = headers.find("\r\n", from);
        if (end == std::string_view::npos) end = headers.size();
        std::string line(headers.substr(from, end - from));
        for (char& c : line) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        if (!TrimSpaces(line).empty()) list = curl_slist_append(list, line.c_str());
        from = end + 2;
    }
    // Never wait for 100-continue: many renderers do not send it.
    list = curl_slist_append(list, "Expect:");
    return CurlHeaderList(list);
}

}  // namespace

std::string HttpRequest(const std::string& url, const HttpRequestParams& params) {
    InitCurlOnce();
    const bool secure = AsciiLower(std::string_view(url).substr(0, 8)) == "https://";

    std::string localHeaders;
    std::string& headers = params.extraHeaders ? *params.extraHeaders : localHeaders;
    const std::string userAgent = UserAgentFor(headers);

    const std::string host = UrlHost(url, false);
    const int port = UrlPort(url);
    if (host.empty() || port <= 0) return {};
    const std::string target = std::string(secure ? "https://" : "http://") + host + ":" +
                               std::to_string(port) + UrlPath(url);
    // The path goes out as written (no normalising of "..", spaces allowed).
    CurlUrl parsedTarget(curl_url());
    if (!parsedTarget || curl_url_set(parsedTarget.get(), CURLUPART_URL, target.c_str(),
                                      CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return {};
    }
    CurlHandle handle(curl_easy_init());
    if (!handle) return {};
    CURL* curl = handle.get();

    AddDefaultHeaders(headers, url, params.cookies);
    const CurlHeaderList headerList = HeaderList(headers);

    std::string localBody;
    std::string& body = params.postBytes ? *params.postBytes : localBody;
    if (params.method != HttpMethod::Get && body.empty()) body = params.postText;

    Transfer transfer;
    transfer.curl = curl;
    transfer.sameHostOnly = params.redirects == Redirects::SameHost;
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_CURLU, parsedTarget.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const long timeoutMs = params.timeout.count() > 0 ? static_cast<long>(params.timeout.count())
                                                      : limits::kHttpRequestTimeoutMs;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(limits::kHttpConnectTimeoutMs, timeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_PROXY, params.proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, params.redirects == Redirects::None ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (!params.cookies) ProcessCookieStore::Instance().Attach(curl);
    if (params.cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, params.cancel);
    }

    switch (params.method) {
        case HttpMethod::Post:
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            break;
        case HttpMethod::Head:
            // HEAD carries no body on the wire: a message body on HEAD has no
            // meaning and servers may wait for it.
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        case HttpMethod::Get:
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            break;
    }
    const CURLcode result = Perform(curl, params.cancel);
    if (!params.cookies) ProcessCookieStore::KeepBounded(curl);

    if (params.outcome) {
        params.outcome->failure = transfer.redirectRefused ? HttpOutcome::Failure::Other
                                                           : FailureFor(result, transfer.tooLarge);
        params.outcome->status = StatusOf(transfer.headers);
        long systemError = 0;
        if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &systemError) == CURLE_OK)
            params.outcome->systemError = static_cast<int>(systemError);
    }
    if (result != CURLE_OK || transfer.tooLarge) return {};
    return std::move(transfer.body);
}

size_t StoredCookieCount() {
    InitCurlOnce();
    return ProcessCookieStore::CountNow();
}

}  // namespace vantrel

namespace vantrel {

GenaAnswer SendGenaRequest(const std::string& method, const std::string& url,
                           const std::vector<std::string>& headerLines, const std::string& body,
                           const std::atomic<bool>* cancel) {
    InitCurlOnce();
    CurlHandle handle(curl_easy_init());
    if (!handle) return {};
    CURL* curl = handle.get();
    curl_slist* list = nullptr;
    for (const std::string& line : headerLines) list = curl_slist_append(list, line.c_str());
    list = curl_slist_append(list, "Expect:");
    const CurlHeaderList headers(list);
    Transfer transfer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits::kEventConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits::kEventRequestTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (Perform(curl, cancel) != CURLE_OK) return {};
    return {StatusOf(transfer.headers), std::move(transfer.headers)};
}

bool SendEventNotify(const std::string& url, const std::vector<std::string>& headerLines,
                     const std::string& body, const std::atomic<bool>* cancel) {
    const GenaAnswer answer = SendGenaRequest("NOTIFY", url, headerLines, body, cancel);
    return answer.status >= 200 && answer.status < 300;
}

}  // namespace vantrel
