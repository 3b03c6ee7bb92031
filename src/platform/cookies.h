#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// "name=value; name=value" of every Set-Cookie line of raw response headers
// (names as written "Set-Cookie"); attributes after a cookie's first ";" are
// dropped.
std::string CookiesFromHeaders(std::string_view rawHeaders);

// Received cookies, then every sent one whose name was not received; spaces
// removed, "=deleted" cookies and repeated ones left out.
std::string MergeCookies(std::string_view sent, std::string_view received);

}  // namespace vantrel
