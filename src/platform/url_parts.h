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

// `base` and `path` with exactly one "/" between them: "/" put in front of a
// path without one, and a base's trailing "/" not doubled. Nothing else is
// joined or resolved.
std::string JoinUrlPath(std::string_view base, std::string_view path);

// The host of an address exactly as written (no port, case kept); empty for
// an address without "://".
std::string UrlHostAsWritten(std::string_view url);

// `url` with its host (not its port) replaced by `host`; unchanged when it
// has no "://".
std::string WithUrlHost(std::string_view url, std::string_view host);

// `url` with a loopback host (127.x.x.x, localhost) replaced by `host`, the
// address of the peer that sent it: a loopback address from another machine
// means that machine. Anything else, and any url when `host` is empty or
// 0.0.0.0, comes back unchanged.
std::string WithHostForLoopback(const std::string& url, const std::string& host);

// "localhost" or a 127.x.x.x address (lower-case, as UrlHost gives it).
bool IsLoopbackHost(std::string_view host);

}  // namespace vantrel

namespace vantrel {

// `reference` (absolute, or relative as in a playlist or a Location header)
// resolved against `base`; empty when either cannot be read as an address.
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace vantrel
