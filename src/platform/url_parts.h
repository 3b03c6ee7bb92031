#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The host of an address, lower-cased, with ":" and the port when `keepPort`.
// An address without "http://" or "https://" is read as "http://".
std::string UrlHost(std::string_view url, bool keepPort);

// The port written in the address, else 443 for https and 80 otherwise.
int UrlPort(std::string_view url);

// The request path with query and fragment, exactly as written; "/" when the
// address has none.
std::string UrlPath(std::string_view url);

}  // namespace vantrel
