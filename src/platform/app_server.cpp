/*
 * Runs an HTTP server on libmicrohttpd and turns each request into a call to a route handler.
 * OnRequest is called first when a request's head arrives and gives the connection a
 * ConnectionContext, then adds each body chunk to it, and on its last call hands it to Dispatch.
 * Dispatch builds a ServerRequest, looks up the handler under a shared lock, and turns the filled
 * ServerResponse into a libmicrohttpd response: from a file (with byte ranges), from a stream
 * callback, or from a copied body. OnCompleted then frees the context. Start and Stop guard the
 * daemon pointer and port with one mutex, while routes have their own reader-writer lock so
 * lookups can run while routes change.
 */
#include "platform/app_server.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/byte_range.h"
#include "platform/limits.h"
#include "platform/media_types.h"

namespace vantrel {
namespace {

// Samsung TVs want these on media responses, or they refuse to play the file.
constexpr const char* kDlnaTransferModeHeader = "transferMode.dlna.org";
constexpr const char* kDlnaTransferMode = "Streaming";
constexpr const char* kDlnaContentFeaturesHeader = "contentFeatures.dlna.org";
constexpr const char* kDlnaContentFeatures =
    "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";

// Request bodies from this size on are given back to the system once done.
constexpr size_t kLargeBodyBytes = 256 * 1024;

// State for one request, created when its head is complete and freed in OnCompleted; body gathers
// upload chunks until Dispatch moves it into the ServerRequest.
struct ConnectionContext {
    std::string body;
    // Set once the body would pass limits::kMaxRequestBodyBytes; Dispatch then answers with a
    // too-large status and no handler is called.
    bool bodyTooLarge = false;
    bool bodyLarge = false;  // at least kLargeBodyBytes arrived
};

// Destroys a response that was built here; MHD_queue_response takes its own reference, so dropping
// this pointer after queueing does not cut the answer short.
struct MhdResponseDeleter {
    void operator()(MHD_Response* response) const { MHD_destroy_response(response); }
};
using MhdResponsePtr = std::unique_ptr<MHD_Response, MhdResponseDeleter>;

// A zero-length body from a persistent buffer that is never freed, used for 413, 416 and empty
// files.
MhdResponsePtr EmptyResponse() {
    return MhdResponsePtr(MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT));
}

// Callback for MHD_get_connection_values. It appends each request header to the Headers list
// passed as cls, keeping duplicates and order, and turns a null key or value into an empty string.
// Returning MHD_YES lets the iteration go on.
enum MHD_Result CollectHeader(void* cls, enum MHD_ValueKind, const char* key, const char* value) {
    auto* headers = static_cast<ServerRequest::Headers*>(cls);
    headers->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

// Case-insensitive lookup among the handler's own headers, so a default is added only when the
// handler set none under any casing.
bool HasHeader(const ServerResponse::Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoringAsciiCase(key, name)) {
            return true;
        }
    }
    return false;
}

// Dotted IPv4 text of an address; empty for null or for any other address family.
std::string Ipv4Text(const sockaddr* address) {
    if (!address || address->sa_family != AF_INET) return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                sizeof text);
    return text;
}

// The client's address as text, or empty when libmicrohttpd gives no information.
std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? Ipv4Text(info->client_addr) : std::string();
}

// The local address the connection arrived on, read from the socket with getsockname, which lets a
// handler see which interface the client reached; empty on any failure.
std::string LocalAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info) return {};
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return {};
    return Ipv4Text(reinterpret_cast<const sockaddr*>(&local));
}

// Builds the answer for a file: whole, one range (206) or 416.
MhdResponsePtr FileResponse(ServerResponse& response, const ServerRequest& request,
                            unsigned& status) {
    // `status` is overwritten below to match the range outcome, so the caller's value matters only
    // as a fallback.
    const uint64_t size = response.FileSize();
    const std::string contentType(ContentTypeForPath(response.FilePath()));
    // TakeFile moves the descriptor out. Unless a response takes it over, UniqueFd closes it when
    // this function returns, on the 416 path too.
    UniqueFd fd = response.TakeFile();

    ByteRangeDecision range{ByteRangeDecision::Kind::Whole, 0, size};
    // Ranges apply only to GET and HEAD; other methods get the whole file.
    if (request.GetMethod() == "GET" || request.GetMethod() == "HEAD") {
        range = DecideByteRange(request.GetHeader("Range"), size);
    }

    MhdResponsePtr answer;
    switch (range.kind) {
        case ByteRangeDecision::Kind::Unsatisfiable:
            status = MHD_HTTP_RANGE_NOT_SATISFIABLE;
            answer = EmptyResponse();
            MHD_add_response_header(answer.get(), MHD_HTTP_HEADER_CONTENT_RANGE,
                                    ("bytes */" + std::to_string(size)).c_str());
            return answer;
        case ByteRangeDecision::Kind::Partial:
            status = MHD_HTTP_PARTIAL_CONTENT;
            break;
        case ByteRangeDecision::Kind::Whole:
            // A whole-file answer keeps any status the handler chose; a partial answer is always
            // 206.
            status =
                response.StatusWasSet() ? static_cast<unsigned>(response.Status()) : MHD_HTTP_OK;
            break;
    }
    // Only a whole empty file reaches this with a length of 0, since any Partial decision has at
    // least one byte; an empty buffer is sent and the descriptor is closed on return.
    if (range.length == 0) {
        answer = EmptyResponse();
    } else {
        // The response reads `length` bytes from `offset` of the descriptor as it sends them.
        answer.reset(MHD_create_response_from_fd_at_offset64(range.length, fd.Get(),
                                                             static_cast<int64_t>(range.offset)));
        if (answer) fd.Release();  // the response now owns the descriptor
    }
    // When the response cannot be created, the null pointer goes back and Dispatch answers MHD_NO.
    if (!answer) return answer;
    // Content-Range names the last byte inclusively: offset 100 and length 50 of a 1000-byte file
    // give "bytes 100-149/1000".
    if (range.kind == ByteRangeDecision::Kind::Partial) {
        const std::string contentRange = "bytes " + std::to_string(range.offset) + "-" +
                                         std::to_string(range.offset + range.length - 1) + "/" +
                                         std::to_string(size);
        MHD_add_response_header(answer.get(), MHD_HTTP_HEADER_CONTENT_RANGE, contentRange.c_str());
    }
    // Defaults are added only where the handler's headers lack them; Dispatch adds the handler's
    // own headers after this returns.
    const auto& custom = response.GetHeaders();
    if (!HasHeader(custom, MHD_HTTP_HEADER_CONTENT_TYPE)) {
        MHD_add_response_header(answer.get(), MHD_HTTP_HEADER_CONTENT_TYPE, contentType.c_str());
    }
    if (!HasHeader(custom, MHD_HTTP_HEADER_ACCEPT_RANGES)) {
        MHD_add_response_header(answer.get(), MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    }
    // The DLNA headers go on every file response, whole or partial.
    if (!HasHeader(custom, kDlnaTransferModeHeader)) {
        MHD_add_response_header(answer.get(), kDlnaTransferModeHeader, kDlnaTransferMode);
    }
    if (!HasHeader(custom, kDlnaContentFeaturesHeader)) {
        MHD_add_response_header(answer.get(), kDlnaContentFeaturesHeader, kDlnaContentFeatures);
    }
    return answer;
}

// The stream a handler answered with, owned by libmicrohttpd's response from
// then on and destroyed with it.
ssize_t ReadStream(void* cls, uint64_t /*position*/, char* buffer, size_t capacity) {
    // Called by libmicrohttpd for each block, with at most `capacity` bytes to fill. kStreamEnd
    // ends the body normally, and any other negative value ends it with an error. The position is
    // ignored because the reader gives its bytes in order.
    auto& read = *static_cast<ServerResponse::StreamReader*>(cls);
    const long got = read(buffer, capacity);
    if (got == ServerResponse::kStreamEnd) return MHD_CONTENT_READER_END_OF_STREAM;
    if (got < 0) return MHD_CONTENT_READER_END_WITH_ERROR;
    return got;
}

// Destroys the reader together with the response, whether or not the stream reached its end.
void FreeStream(void* cls) {
    std::unique_ptr<ServerResponse::StreamReader> owned(
        static_cast<ServerResponse::StreamReader*>(cls));
}

MhdResponsePtr StreamResponse(ServerResponse& response) {
    // The reader goes on the heap because libmicrohttpd keeps only its raw pointer as cls. It
    // stays in the unique_ptr until the response exists, so it is freed here if creation fails.
    auto read = std::make_unique<ServerResponse::StreamReader>(response.TakeStream());
    // A negative StreamSize means the length is unknown, and the body is then sent without a known
    // Content-Length; 64 KiB is the largest block the reader is asked for.
    const int64_t size = response.StreamSize();
    MhdResponsePtr answer(
        MHD_create_response_from_callback(size < 0 ? MHD_SIZE_UNKNOWN : static_cast<uint64_t>(size),
                                          64 * 1024, &ReadStream, read.get(), &FreeStream));
    if (answer) read.release();  // freed by FreeStream with the response
    return answer;
}

void IgnoreSigpipeOnce() {
    // Writing to a connection the peer has closed must not kill the process.
    static std::once_flag once;
    std::call_once(once, [] {
        // SIGPIPE is ignored process-wide only when libmicrohttpd cannot suppress it itself;
        // call_once limits this to the first Start.
        if (MHD_is_feature_supported(MHD_FEATURE_AUTOSUPPRESS_SIGPIPE) != MHD_YES) {
            ::signal(SIGPIPE, SIG_IGN);
        }
    });
}

}  // namespace

// The libmicrohttpd callbacks reach this through cls, so it must outlive the daemon; the
// destructor stops the daemon before impl_ is destroyed.
struct AppServer::Impl {
    mutable std::shared_mutex routesMutex;
    std::map<std::string, RouteHandler, std::less<>> routes;
    RouteHandler otherPaths;

    mutable std::mutex daemonMutex;
    MHD_Daemon* daemon = nullptr;
    int port = 0;

    // Returns a copy of the handler so the lock is released before the handler runs. An unset
    // otherPaths leaves unmatched paths to the 404 answer.
    RouteHandler FindHandler(const std::string& path) const {
        std::shared_lock lock(routesMutex);
        if (auto exact = routes.find(path); exact != routes.end()) return exact->second;
        return otherPaths;
    }

    // Runs once per request, on the last OnRequest call, when the whole body has been read.
    MHD_Result Dispatch(MHD_Connection* connection, const char* url, const char* method,
                        ConnectionContext& context) {
        // An oversized body is refused with 413 before any handler sees it.
        if (context.bodyTooLarge) {
            MhdResponsePtr tooLarge = EmptyResponse();
            return MHD_queue_response(connection, MHD_HTTP_CONTENT_TOO_LARGE, tooLarge.get());
        }
        ServerRequest::Headers headers;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectHeader, &headers);
        // The collected body is moved into the request, leaving the context's string empty.
        const ServerRequest request(method ? method : "", url ? url : "", std::move(headers),
                                    std::move(context.body), PeerAddress(connection),
                                    LocalAddress(connection));
        ServerResponse response;

        bool handled = false;
        // With no route and no RouteOthers handler, handled stays false and the response stays
        // untouched.
        if (RouteHandler handler = FindHandler(request.GetPath())) {
            handled = handler(request, response);
        }

        // File responses may replace this status; stream and body responses use it as it is.
        unsigned status =
            response.StatusWasSet() ? static_cast<unsigned>(response.Status()) : MHD_HTTP_OK;
        MhdResponsePtr answer;
        if (response.HasFile()) {
            answer = FileResponse(response, request, status);
        } else if (response.HasStream()) {
            answer = StreamResponse(response);
        } else {
            // A handler that failed without writing anything (a file that is
            // missing, no route) is answered 404.
            if (!handled && response.Body().empty() && !response.StatusWasSet()) {
                status = MHD_HTTP_NOT_FOUND;
            }
            const std::string& body = response.Body();
            // MHD_RESPMEM_MUST_COPY is needed because `response`, and with it the body, is
            // destroyed when Dispatch returns, before the bytes are sent.
            answer.reset(MHD_create_response_from_buffer(
                body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY));
        }
        // MHD_NO makes libmicrohttpd close the connection instead of answering.
        if (!answer) return MHD_NO;
        // The handler's headers are added last, after any defaults set for files.
        for (const auto& [name, value] : response.GetHeaders()) {
            MHD_add_response_header(answer.get(), name.c_str(), value.c_str());
        }
        return MHD_queue_response(connection, status, answer.get());
    }

    // libmicrohttpd calls this several times per request. The first call has *state null once the
    // head is read. Each body chunk then arrives with *uploadDataSize above 0, and a last call
    // with a size of 0 dispatches the request.
    static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char* /*version*/, const char* uploadData,
                                size_t* uploadDataSize, void** state) {
        auto* self = static_cast<Impl*>(cls);
        if (*state == nullptr) {
            // The head is complete: from now on the connection may stay idle
            // as long as any (until then a shorter time-out holds, so that
            // half-sent requests cannot pile up).
            MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                      limits::kServerIdleTimeoutSeconds);
            *state = std::make_unique<ConnectionContext>().release();  // freed in OnCompleted
            return MHD_YES;
        }
        auto& context = *static_cast<ConnectionContext*>(*state);
        if (*uploadDataSize > 0) {
            // When the total would pass the limit, the body so far is dropped and bodyTooLarge
            // stays set, so later chunks are consumed without being kept. Zeroing *uploadDataSize
            // tells libmicrohttpd each chunk was consumed; otherwise it would offer the same data
            // again.
            if (context.body.size() + *uploadDataSize > limits::kMaxRequestBodyBytes) {
                context.bodyTooLarge = true;
                context.body.clear();
            } else if (!context.bodyTooLarge) {
                context.body.append(uploadData, *uploadDataSize);
                // A flag is needed because Dispatch moves the body out before OnCompleted looks at
                // the context.
                context.bodyLarge = context.bodyLarge || context.body.size() >= kLargeBodyBytes;
            }
            *uploadDataSize = 0;
            return MHD_YES;
        }
        // Last call: the body is complete.
        return self->Dispatch(connection, url, method, context);
    }

    // Runs once when a request ends, whether finished or aborted; *state is null when the head
    // never completed, and unique_ptr then frees nothing.
    static void OnCompleted(void* /*cls*/, MHD_Connection* /*connection*/, void** state,
                            enum MHD_RequestTerminationCode /*code*/) {
        std::unique_ptr<ConnectionContext> owned(static_cast<ConnectionContext*>(*state));
        *state = nullptr;
        // A body of megabytes (and what its handler made of it) was freed into
        // malloc's arenas, which keep it; given back to the system at once, so
        // that a flood of large requests does not leave the process large.
        if (owned && owned->bodyLarge) {
            // The context is freed before malloc_trim so its memory can be given back too.
            owned.reset();
            ::malloc_trim(0);
        }
    }
};

AppServer::AppServer() : impl_(std::make_unique<Impl>()) {}

// Stopping first joins the daemon's threads, so no callback can use impl_ after it is freed.
AppServer::~AppServer() {
    Stop();
}

// A later Route for the same path replaces the earlier handler; routes may change while the server
// runs.
void AppServer::Route(std::string path, RouteHandler handler) {
    std::unique_lock lock(impl_->routesMutex);
    impl_->routes[std::move(path)] = std::move(handler);
}

void AppServer::RouteOthers(RouteHandler handler) {
    std::unique_lock lock(impl_->routesMutex);
    impl_->otherPaths = std::move(handler);
}

bool AppServer::Start(int port, ServerThreading threading) {
    // Port 0 is passed through so the system picks one; the bound port is read back below.
    if (port < 0 || port > 65535) return false;

    std::lock_guard lock(impl_->daemonMutex);
    // A running server is not started again.
    if (impl_->daemon) return false;
    IgnoreSigpipeOnce();
    // poll, not epoll: with many connections, libmicrohttpd 0.9.75's epoll
    // loop (Debian 12) at times misses the stop signal and waits out the idle
    // time-out, so that stopping the server froze the caller for 30 s.
    const bool perConnection = threading == ServerThreading::PerConnection;
    const unsigned flags = perConnection
                               ? MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD
                               : MHD_USE_POLL_INTERNAL_THREAD;
    // A thread per connection costs a thread (and its stack) each: fewer of
    // them, and no pool.
    const auto option = [](MHD_OPTION name, intptr_t value, void* pointer = nullptr) {
        return MHD_OptionItem{name, value, pointer};
    };
    // Every connection starts with the short head time-out, which OnRequest lengthens once the
    // head is complete; the memory limit caps what one connection may use for its head.
    std::vector<MHD_OptionItem> options = {
        option(MHD_OPTION_CONNECTION_LIMIT,
               perConnection ? limits::kMaxStreamConnections : limits::kMaxServerConnections),
        option(MHD_OPTION_PER_IP_CONNECTION_LIMIT, perConnection
                                                       ? limits::kMaxStreamConnectionsPerClient
                                                       : limits::kMaxConnectionsPerClient),
        option(MHD_OPTION_CONNECTION_TIMEOUT, limits::kRequestHeadTimeoutSeconds),
        option(MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits::kMaxRequestHeadBytes),
        option(MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::OnCompleted)),
    };
    // A thread pool goes only with the internal polling mode, so it is added only for Pool.
    if (!perConnection)
        options.push_back(option(MHD_OPTION_THREAD_POOL_SIZE, limits::kServerThreads));
    // MHD_OPTION_ARRAY reads entries up to this MHD_OPTION_END.
    options.push_back(option(MHD_OPTION_END, 0));
    MHD_Daemon* daemon =
        MHD_start_daemon(flags, static_cast<uint16_t>(port), nullptr, nullptr, &Impl::OnRequest,
                         impl_.get(), MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!daemon) return false;
    // With port 0 the real port comes from the daemon; if the daemon gives no port, the requested
    // one is kept.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl_->daemon = daemon;
    impl_->port = info ? info->port : port;
    return true;
}

// The pointer is taken out under the lock but the daemon is stopped outside it, so IsRunning and
// Port do not wait while handlers finish; a second Stop finds null and does nothing.
void AppServer::Stop() {
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard lock(impl_->daemonMutex);
        daemon = std::exchange(impl_->daemon, nullptr);
        impl_->port = 0;
    }
    if (daemon) MHD_stop_daemon(daemon);  // joins the threads after running handlers return
}

bool AppServer::IsRunning() const {
    std::lock_guard lock(impl_->daemonMutex);
    return impl_->daemon != nullptr;
}

int AppServer::Port() const {
    std::lock_guard lock(impl_->daemonMutex);
    return impl_->port;
}

}  // namespace vantrel
