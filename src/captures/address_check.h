#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Whether a captured address still plays, as "检查地址" found it.
struct AddressCheck {
    enum class Verdict {
        None,          // not checked
        Checking,      // under way
        Reachable,     // answered 2xx, or redirected (3xx)
        NeedsHeaders,  // refused plainly, answered with a player's headers
        Expired,       // 404/410, or refused past the expiry the address carries
        Refused,       // another 4xx/5xx: refused, for reasons of its own
        Unreachable,   // no answer: no connection, timed out
    };
    Verdict verdict = Verdict::None;
    int status = 0;      // the HTTP status of the plain request; 0 when none came
    std::string detail;  // NeedsHeaders: the headers that worked; Unreachable: why
    int64_t timeMs = 0;  // when it was checked

    bool operator==(const AddressCheck&) const = default;
};

// Checks `address` with a GET of its first bytes (a HEAD is refused by
// servers that sign the method into the address), sent with `headers` (the
// user's, for its server). Refused with 401 or 403, it is asked once more as
// the app that cast it would (its `userAgent`) to tell an address that needs
// headers from one that is refused outright; an expiry the address carries
// that has passed says it expired.
AddressCheck CheckAddress(const std::string& address, const std::vector<std::string>& headers,
                          const std::string& userAgent, const std::atomic<bool>* cancel = nullptr);

// The expiry time (seconds since the epoch) an address carries in its query
// ("expires=", "e=", "deadline=", ... as CDNs sign them); 0 when none.
int64_t AddressExpiry(const std::string& address);

// "reachable", "needs-headers", "expired", "refused", "unreachable",
// "checking", "" (none): as the history and exports keep it.
std::string VerdictName(AddressCheck::Verdict verdict);
AddressCheck::Verdict VerdictNamed(const std::string& name);

}  // namespace vantrel
