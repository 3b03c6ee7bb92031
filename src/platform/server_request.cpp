/*
 * Builds the request a handler sees by moving each part into the object, and looks headers up by
 * name.
 */
#include "platform/server_request.h"

#include "platform/ascii_case.h"

namespace vantrel {

ServerRequest::ServerRequest(std::string method, std::string path, Headers headers,
                             std::string body, std::string peerAddress, std::string localAddress)
    : method_(std::move(method)),
      path_(std::move(path)),
      headers_(std::move(headers)),
      body_(std::move(body)),
      peerAddress_(std::move(peerAddress)),
      localAddress_(std::move(localAddress)) {}

// Scans the headers in the order received and returns a copy of the first match, so the later
// values of a repeated header can be reached only through GetHeaders.
std::string ServerRequest::GetHeader(std::string_view name) const {
    for (const auto& [key, value] : headers_) {
        if (EqualsIgnoringAsciiCase(key, name)) {
            return value;
        }
    }
    return {};
}

}  // namespace vantrel
