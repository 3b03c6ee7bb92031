#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/server_request.h"
#include "platform/server_response.h"

namespace vantrel {

// A route handler fills the response and reports success. It runs on one of
// the server's own threads, possibly while other handlers run, and must not
// wait on the user-interface thread (Stop waits for running handlers).
using RouteHandler = std::function<bool(const ServerRequest&, ServerResponse&)>;

// How the server spreads connections over threads: a small pool that must
// never block (descriptions, SOAP, files), or a thread per connection, for
// streams whose bytes are read from a pipe or an upstream server while sent.
enum class ServerThreading { Pool, PerConnection };

// An embedded HTTP server with handlers bound to exact paths. Every request
// method reaches the handlers (controllers send SUBSCRIBE and M-POST as well
// as GET and POST). The server owns its threads; Stop and the destructor join
// them after the handlers in progress have returned.
class AppServer {
public:
    AppServer();
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    // Binds `handler` to requests for exactly `path`.
    void Route(std::string path, RouteHandler handler);
    // Binds `handler` to every path no exact route matches.
    void RouteOthers(RouteHandler handler);
    // Starts listening on all IPv4 addresses at `port` (0: any free port);
    // false when the port is out of range, the server already runs, or the
    // port cannot be bound.
    bool Start(int port, ServerThreading threading = ServerThreading::Pool);
    void Stop();
    bool IsRunning() const;
    // The port listened on while running, else 0.
    int Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel
