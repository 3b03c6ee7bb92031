#pragma once

#include <string>

namespace vantrel {

// The real address inside a wrapped one: some phone apps cast their own
// local proxy, which carries the media's address in a query parameter
// ("http://127.0.0.1:7000/proxy?src=aHR0cHM6Ly9..." or "?url=https%3A%2F%2F...")
// or in a path segment, in base64 (standard or URL-safe, padded or not) or
// percent-encoded. Empty when nothing in `address` decodes to an http(s)
// address. Wrapped twice is unwrapped twice.
std::string InnerAddress(const std::string& address);

}  // namespace vantrel
