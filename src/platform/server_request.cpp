#include "platform/server_request.h"

#include <strings.h>

namespace vantrel {

ServerRequest::ServerRequest(std::string method, std::string path, Headers headers,
                             std::string body)
    : method_(std::move(method)),
      path_(std::move(path)),
      headers_(std::move(headers)),
      body_(std::move(body)) {}

std::string ServerRequest::GetHeader(std::string_view name) const {
    for (const auto& [key, value] : headers_) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    return {};
}

}  // namespace vantrel
