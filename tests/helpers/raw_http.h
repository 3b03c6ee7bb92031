#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace vantrel::testing {

struct RawResponse {
    int status = 0;                              // 0 when no valid answer came
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string Header(const std::string& lowerName) const {
        auto found = headers.find(lowerName);
        return found == headers.end() ? std::string{} : found->second;
    }
};

// Opens a TCP connection to 127.0.0.1:port, from `source` (another loopback
// address such as "127.0.0.2") when given; invalid on failure.
UniqueFd ConnectLoopback(int port, const char* source = nullptr);

// Sends `request` as is on a new connection and reads the answer until the
// server closes it (requests should carry "Connection: close"). When
// `bodySink` is set the body is counted into it instead of being kept.
RawResponse Exchange(int port, std::string_view request, size_t* bodySink = nullptr,
                     const char* source = nullptr);

// A request with "Host" and "Connection: close" added after the first line.
std::string Request(std::string_view method, std::string_view target,
                    std::string_view extraHeaders = {}, std::string_view body = {});

}  // namespace vantrel::testing
