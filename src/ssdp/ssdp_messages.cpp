#include "ssdp/ssdp_messages.h"

#include "support/placeholders.h"

namespace vantrel::ssdp {
namespace {

// Placeholders compare exactly. Every value is our own (a target we
// advertise, our address), so none brings a placeholder of its own.
PlaceholderOptions Exact() {
    PlaceholderOptions exact;
    exact.caseSensitive = true;
    return exact;
}

}  // namespace

std::string FollowUpSearch(std::string_view st) {
    return ReplacePlaceholders(kFollowUpSearchTemplate, {{"[st]", st}}, Exact());
}

std::string SearchReply(std::string_view hostPort, std::string_view st, std::string_view usn) {
    return ReplacePlaceholders(kSearchReplyTemplate,
                               {{"[st]", st}, {"[usn]", usn}, {"[ip]", hostPort}}, Exact());
}

std::string NotifyAlive(std::string_view hostPort, std::string_view nt, std::string_view usn) {
    return ReplacePlaceholders(kNotifyAliveTemplate,
                               {{"[nt]", nt}, {"[usn]", usn}, {"[ip]", hostPort}}, Exact());
}

std::string NotifyByebye(std::string_view nt, std::string_view usn) {
    return ReplacePlaceholders(kNotifyByebyeTemplate, {{"[nt]", nt}, {"[usn]", usn}}, Exact());
}

}  // namespace vantrel::ssdp
