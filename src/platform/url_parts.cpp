/*
 * Takes http(s) addresses apart and rebuilds them with plain string work, with libcurl's URL
 * parser used only to resolve relative references. UrlHost is the base for UrlPort and UrlPath,
 * and it lower-cases and supplies a default scheme. HostSpan is the base for UrlHostAsWritten and
 * WithUrlHost, and it keeps the original case and touches only the text between "://" and the next
 * ":", "/", "?" or "#". WithHostForLoopback combines the two, so a loopback address sent by a peer
 * can be pointed back at that peer.
 */
#include "platform/url_parts.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/curl_handles.h"
#include "platform/text_search.h"

namespace vantrel {

std::string UrlHost(std::string_view url, bool keepPort) {
    std::string address = AsciiLower(url);
    if (address.empty() || address.back() != '/') address += '/';
    std::string host;
    if (address.starts_with("https://")) {
        host = TextBetween(address, "https://", "/");
    } else {
        if (address.find("http://") == std::string::npos) address.insert(0, "http://");
        host = TextBetween(address, "http://", "/");
    }
    if (!keepPort) {
        if (const size_t colon = host.find(':'); colon != std::string::npos) host.resize(colon);
    }
    return host;
}

int UrlPort(std::string_view url) {
    const std::string host = UrlHost(url, true);
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos) return AsciiLower(url).starts_with("https") ? 443 : 80;
    int port = 0;
    // Only the digits right after the last colon count, so "a.b:8443/x" gives 8443, and a colon
    // with no digits after it gives 0.
    for (size_t i = colon + 1; i < host.size() && host[i] >= '0' && host[i] <= '9'; ++i) {
        port = port * 10 + (host[i] - '0');
        if (port > 65535) return 0;  // no such port; the connection will fail
    }
    return port;
}

std::string UrlPath(std::string_view url) {
    const std::string host = UrlHost(url, false);
    const size_t hostAt = FindIgnoringCase(url, host);
    if (hostAt == std::string_view::npos) return "/";
    const size_t slash = url.find('/', hostAt + host.size());
    if (slash == std::string_view::npos) return "/";
    return std::string(url.substr(slash));
}

namespace {

// Where the host of `url` starts and ends; npos for an address without "://".
std::pair<size_t, size_t> HostSpan(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {std::string_view::npos, std::string_view::npos};
    const size_t hostStart = scheme + 3;
    return {hostStart, std::min(url.find_first_of(":/?#", hostStart), url.size())};
}

}  // namespace

std::string UrlHostAsWritten(std::string_view url) {
    const auto [start, end] = HostSpan(url);
    return start == std::string_view::npos ? std::string()
                                           : std::string(url.substr(start, end - start));
}

std::string WithUrlHost(std::string_view url, std::string_view host) {
    const auto [start, end] = HostSpan(url);
    if (start == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, start)).append(host).append(url.substr(end));
}

std::string WithHostForLoopback(const std::string& url, const std::string& host) {
    // A datagram multicast out of an interface without an address (loopback
    // in a bare network namespace) comes from 0.0.0.0: no peer to name.
    if (host.empty() || host == "0.0.0.0") return url;
    // The host is lower-cased before the check because IsLoopbackHost compares only against
    // lower-case "localhost".
    return IsLoopbackHost(AsciiLower(UrlHostAsWritten(url))) ? WithUrlHost(url, host) : url;
}

bool IsLoopbackHost(std::string_view host) {
    // This requires the "127." prefix and nothing but digits and dots after it, so "127.foo.com"
    // is not loopback.
    return host == "localhost" ||
           (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos);
}

std::string JoinUrlPath(std::string_view base, std::string_view path) {
    // Examples: "a/" with "/b" gives "a/b", "a" with "b" gives "a/b", and an empty base with "b"
    // gives "/b".
    if (base.ends_with('/') && path.starts_with('/')) base.remove_suffix(1);
    std::string joined(base);
    if (!base.ends_with('/') && !path.starts_with('/')) joined += '/';
    joined.append(path);
    return joined;
}

}  // namespace vantrel

namespace vantrel {

std::string ResolveUrl(const std::string& base, const std::string& reference) {
    const CurlUrl url(curl_url());
    // Setting a second full URL on a handle that already holds one makes libcurl resolve it
    // against the first, so a relative reference becomes absolute. Any failure along the way,
    // including failing to create the handle, returns empty.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return {};
    std::string resolved(text);
    // The text comes from libcurl's allocator, so it is copied first and then released with
    // curl_free.
    curl_free(text);
    return resolved;
}

}  // namespace vantrel
