#include "captures/address_check.h"

#include <array>
#include <chrono>
#include <utility>

#include "platform/http_client.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

using Verdict = AddressCheck::Verdict;

constexpr auto kCheckTimeout = std::chrono::seconds(10);

// Query parameters CDNs put an absolute expiry time in (seconds since the
// epoch): Akamai/Alibaba "expires"/"e", Tencent "t" is hex and left out.
constexpr std::array<std::string_view, 7> kExpiryParameters{"expires",  "expire", "e",      "exp",
                                                            "deadline", "expiry", "validto"};

constexpr std::array<std::pair<Verdict, std::string_view>, 7> kVerdictNames{{
    {Verdict::None, ""},
    {Verdict::Checking, "checking"},
    {Verdict::Reachable, "reachable"},
    {Verdict::NeedsHeaders, "needs-headers"},
    {Verdict::Expired, "expired"},
    {Verdict::Refused, "refused"},
    {Verdict::Unreachable, "unreachable"},
}};

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The status of a GET of the address's first bytes; 0 with `why` when none came.
int Status(const std::string& address, const std::vector<std::string>& headers,
           const std::atomic<bool>* cancel, std::string& why) {
    // Lines separated, not ended: the client adds its own after them.
    std::string extra = "Range: bytes=0-1023";
    for (const std::string& header : headers) extra += "\r\n" + header;
    HttpOutcome outcome;
    HttpRequestParams params;
    params.extraHeaders = &extra;
    params.outcome = &outcome;
    params.cancel = cancel;
    params.cookies = std::string();
    params.redirects = Redirects::None;  // a redirect is an answer: the address lives
    params.timeout = kCheckTimeout;
    HttpRequest(address, params);
    // A server that ignores the range and sends a whole film answers all the
    // same: the body's size is no failure here.
    if (outcome.status > 0) return outcome.status;
    switch (outcome.failure) {
        case HttpOutcome::Failure::TimedOut:
            why = "timed out";
            break;
        case HttpOutcome::Failure::Unreachable:
            why = "no connection";
            break;
        case HttpOutcome::Failure::Cancelled:
            why = "cancelled";
            break;
        default:
            why = "no valid answer";
            break;
    }
    return 0;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
}

}  // namespace

int64_t AddressExpiry(const std::string& address) {
    const size_t query = address.find('?');
    if (query == std::string::npos) return 0;
    const std::string_view rest = std::string_view(address).substr(query + 1);
    for (size_t from = 0; from < rest.size();) {
        const size_t end = std::min(rest.find_first_of("&#", from), rest.size());
        const std::string_view parameter = rest.substr(from, end - from);
        from = end + 1;
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string name = AsciiLower(parameter.substr(0, equals));
        const std::string_view value = parameter.substr(equals + 1);
        bool known = false;
        for (std::string_view expiry : kExpiryParameters) known = known || name == expiry;
        // Ten digits: a time in seconds between 2001 and 2286.
        if (!known || value.size() != 10 ||
            value.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        return std::stoll(std::string(value));
    }
    return 0;
}

AddressCheck CheckAddress(const std::string& address, const std::vector<std::string>& headers,
                          const std::string& userAgent, const std::atomic<bool>* cancel) {
    AddressCheck check;
    check.timeMs = NowSeconds() * 1000;
    check.status = Status(address, headers, cancel, check.detail);
    const int status = check.status;
    if (status == 0) {
        check.verdict = Verdict::Unreachable;
    } else if (status < 400) {
        check.verdict = Verdict::Reachable;
    } else if (status == 404 || status == 410) {
        check.verdict = Verdict::Expired;
    } else if (status == 401 || status == 403) {
        const int64_t expiry = AddressExpiry(address);
        if (expiry > 0 && expiry < NowSeconds()) {
            check.verdict = Verdict::Expired;
            return check;
        }
        // As the app would ask, with its own User-Agent (the client sends
        // the address itself as the Referer either way).
        check.verdict = Verdict::Refused;
        const bool hasAgent =
            FindIgnoringCase(JoinedLines(headers), "User-Agent:") != std::string::npos;
        if (!userAgent.empty() && !hasAgent &&
            userAgent.find_first_of("\r\n") == std::string::npos) {
            std::vector<std::string> asApp = headers;
            asApp.push_back("User-Agent: " + userAgent);
            std::string ignored;
            const int second = Status(address, asApp, cancel, ignored);
            if (second > 0 && second < 400) {
                check.verdict = Verdict::NeedsHeaders;
                check.detail = asApp.back();
            }
        }
    } else {
        check.verdict = Verdict::Refused;
    }
    return check;
}

std::string VerdictName(Verdict verdict) {
    for (const auto& [each, name] : kVerdictNames)
        if (each == verdict) return std::string(name);
    return {};
}

Verdict VerdictNamed(const std::string& name) {
    for (const auto& [verdict, each] : kVerdictNames)
        if (each == name) return verdict;
    return Verdict::None;
}

}  // namespace vantrel
