#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

namespace vantrel::testing {

// A one-connection-at-a-time HTTP server on 127.0.0.1 that records every raw
// request (head and Content-Length body) and answers with what `reply`
// returns for it, then closes the connection. A reply of std::nullopt keeps
// the connection open without answering until the server is destroyed.
// An endless server follows every answer with filler bytes until the client
// hangs up: a body that never ends.
class CaptureServer {
public:
    using Reply = std::function<std::optional<std::string>(const std::string& rawRequest)>;

    // Listens on `host`, a loopback address ("127.0.0.2" stands for another
    // host of the network).
    explicit CaptureServer(Reply reply, bool endless = false, std::string host = "127.0.0.1");
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/") const;
    std::vector<std::string> Requests() const;

    // A complete HTTP/1.1 answer with Content-Length and Connection: close.
    static std::string Answer(int status, const std::string& body,
                              const std::string& extraHeaders = {});
    // A 200 answer whose SOAP Body holds `element` with `values` inside.
    static std::string SoapAnswer(const std::string& element, const std::string& values = {});

private:
    void Serve();

    void SendAll(int connection, const std::string& bytes) const;

    Reply reply_;
    bool endless_ = false;
    UniqueFd listener_;
    UniqueFd wake_;  // eventfd that ends Serve
    int port_ = 0;
    std::string host_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace vantrel::testing
