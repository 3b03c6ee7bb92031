#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// One HTTP request as a route handler sees it.
class ServerRequest {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    ServerRequest(std::string method, std::string path, Headers headers, std::string body,
                  std::string peerAddress = {}, std::string localAddress = {});

    const std::string& GetMethod() const { return method_; }
    // The path, percent-decoded, without the query.
    const std::string& GetPath() const { return path_; }
    // The raw request body, byte for byte.
    const std::string& GetPostData() const { return body_; }
    // The first header of that name, in any case; empty when absent.
    std::string GetHeader(std::string_view name) const;
    const Headers& GetHeaders() const { return headers_; }
    // The client's IPv4 address, and ours on the connection it came in on.
    const std::string& GetPeerAddress() const { return peerAddress_; }
    const std::string& GetLocalAddress() const { return localAddress_; }

private:
    std::string method_;
    std::string path_;
    Headers headers_;
    std::string body_;
    std::string peerAddress_;
    std::string localAddress_;
};

}  // namespace vantrel
