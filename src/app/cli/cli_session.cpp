/*
 * Turns a DEVICE argument into one renderer record and runs the search that finds it. MatchDevice
 * tries, in order, a list number, a uuid (the "uuid:" prefix removed), an exact friendly name and
 * then a case-insensitive part of a name, and stops at the first kind that matches anything.
 * CliSession builds the Session on top of its ConsoleView and points it at the renderer cache
 * before choosing the interface. FindRenderer runs the steps in order: Discover, then Listen, then
 * Resolve. Listen's early-stop test uses the same matching that Resolve later applies, so the wait
 * ends as soon as Resolve has its answer.
 */
#include "app/cli/cli_session.h"

#include "app/cli/cli_words.h"

#include <algorithm>
#include <cctype>

#include "captures/display_text.h"
#include "devices/device_order.h"
#include "platform/text_search.h"
#include "session/messages.h"

namespace vantrel {
namespace {

// Truncates toward zero: 1.5 s gives 1500 ms, and anything under 1 ms gives 0.
std::chrono::milliseconds Milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// At most five characters, so std::stoul in MatchDevice cannot overflow; "007" counts as number 7,
// and a friendly name made only of digits is always read as a number.
bool IsListNumber(const std::string& device) {
    return !device.empty() && device.size() < 6 &&
           std::all_of(device.begin(), device.end(),
                       [](unsigned char c) { return std::isdigit(c); });
}

// Positions of the records for which `names` holds.
template <typename Predicate>
std::vector<size_t> PositionsWhere(const std::vector<DeviceRecord>& listed, Predicate names) {
    // Positions are collected in ascending list order, so Resolve prints matching records in the
    // same order as the full list.
    std::vector<size_t> positions;
    for (size_t i = 0; i < listed.size(); ++i)
        if (names(listed[i])) positions.push_back(i);
    return positions;
}

// The kind depends only on how many positions there are: none, exactly one, or two and more.
DeviceMatch MatchOf(std::vector<size_t> positions) {
    const DeviceMatch::Kind kind = positions.empty()       ? DeviceMatch::Kind::None
                                   : positions.size() == 1 ? DeviceMatch::Kind::One
                                                           : DeviceMatch::Kind::Several;
    return {kind, std::move(positions)};
}

}  // namespace

// Five is the length of "uuid:"; anything without the prefix is returned as it is.
std::string WithoutUuidPrefix(const std::string& device) {
    return device.starts_with("uuid:") ? device.substr(5) : device;
}

// Flushing after every line makes each line appear at once, even when the stream is a pipe or a
// file.
void PrintLine(FILE* stream, const std::string& text) {
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

// Every field passes through DisplayableTitle before it is joined with ", ". The bracketed suffix
// appears only for records added by hand.
std::string DeviceLine(int number, const DeviceRecord& record, Language language) {
    return std::to_string(number) + ", " + DisplayableTitle(record.friendlyName) + ", " +
           DisplayableTitle(record.uuid) + ", " + DisplayableTitle(record.baseUrl) +
           (record.addedByHand
                ? Bracketed(std::string(messages::kAddedByHand.In(language)), language)
                : std::string());
}

// A number that is out of range, such as "0" or "4" with three records, gives an empty match and
// is never tried as a uuid or name. "2" gives position 1.
DeviceMatch MatchDevice(const std::vector<DeviceRecord>& listed, const std::string& device) {
    if (IsListNumber(device)) {
        const size_t number = std::stoul(device);
        if (number >= 1 && number <= listed.size()) return MatchOf({number - 1});
        return {};
    }
    // The uuid is compared without its prefix, while the exact and partial name tests below use
    // DEVICE as typed.
    const std::string uuid = WithoutUuidPrefix(device);
    if (DeviceMatch byUuid = MatchOf(PositionsWhere(
            listed, [&](const DeviceRecord& record) { return record.uuid == uuid; }));
        byUuid.kind != DeviceMatch::Kind::None) {
        return byUuid;
    }
    if (DeviceMatch byName = MatchOf(PositionsWhere(
            listed, [&](const DeviceRecord& record) { return record.friendlyName == device; }));
        byName.kind != DeviceMatch::Kind::None) {
        return byName;
    }
    // Keeps an empty DEVICE from being looked up as a part of a name, which would match every
    // record.
    if (device.empty()) return {};
    return MatchOf(PositionsWhere(listed, [&](const DeviceRecord& record) {
        return FindIgnoringCase(record.friendlyName, device) != std::string::npos;
    }));
}

CliSession::CliSession(bool json, const std::string& interfaceName) : view_(json) {
    // The cache path is set before the interface is chosen, and both happen before any Discover
    // call.
    session_.RememberRenderersAt(DefaultRendererCachePath());
    session_.ChooseInterface(interfaceName);
}

// The session's failure to start discovery is the only failure. Having no network yet is reported
// but still returns true.
bool CliSession::Discover(Session::DeviceEvents events) {
    if (!session_.Discover(std::move(events))) return false;
    if (!session_.HasNetwork()) view_.Tell(messages::kNoNetwork);
    return true;
}

CliSession::~CliSession() {
    // Runs before the members are destroyed. Because view_ is declared first, it is destroyed
    // after session_ and is still alive during Release.
    session_.Release();
}

bool CliSession::Listen(double seconds, const std::string& device) {
    // With an empty DEVICE the test never passes, so Listen waits the full time. Listen is false
    // only when Wait reports an interruption.
    const bool interrupted = view_.Wait(Milliseconds(seconds), [&] {
        if (device.empty()) return false;
        const std::vector<DeviceRecord> listed = Renderers();
        const std::string uuid = WithoutUuidPrefix(device);
        if (std::any_of(listed.begin(), listed.end(),
                        [&](const DeviceRecord& record) { return record.uuid == uuid; }))
            return true;
        const bool named =
            std::any_of(listed.begin(), listed.end(),
                        [&](const DeviceRecord& record) { return record.friendlyName == device; });
        // Waiting for the remembered renderers means that two renderers sharing the name are both
        // in the list, so Resolve can refuse the name instead of taking the first.
        if (named && !session_.FetchingRemembered()) return true;
        // A number or a part of a name means nothing before the first round settled.
        return session_.SearchSettled() &&
               MatchDevice(listed, device).kind != DeviceMatch::Kind::None;
    });
    return !interrupted;
}

// `status` is written only when no record is returned. On success it keeps whatever the caller
// set.
std::optional<DeviceRecord> CliSession::Resolve(const std::string& device, int& status) {
    const std::vector<DeviceRecord> listed = Renderers();
    const DeviceMatch match = MatchDevice(listed, device);
    if (match.kind == DeviceMatch::Kind::One) return listed[match.positions.front()];
    // The matching records are printed with their 1-based list numbers, so the user can repeat the
    // command with a number.
    if (match.kind == DeviceMatch::Kind::Several) {
        status = kExitUsage;
        PrintLine(stderr,
                  Filled(cli_words::kSeveral.In(view_.Speaks()),
                         {DisplayableTitle(device), std::to_string(match.positions.size())}));
        for (const size_t i : match.positions)
            PrintLine(stderr, DeviceLine(static_cast<int>(i + 1), listed[i], view_.Speaks()));
        return std::nullopt;
    }
    // Reached for no match at all, which includes an out-of-range list number. That number is
    // looked up as it is, since it has no prefix to remove.
    if (session_.RememberedEarlier(WithoutUuidPrefix(device))) {
        status = kExitFailed;
        PrintLine(stderr,
                  Filled(cli_words::kSilent.In(view_.Speaks()), {DisplayableTitle(device)}));
        return std::nullopt;
    }
    // Unlike the Several case, the whole list is printed here.
    status = kExitNoSuchDevice;
    PrintLine(stderr, Filled(cli_words::kNoneFound.In(view_.Speaks()), {DisplayableTitle(device)}));
    for (size_t i = 0; i < listed.size(); ++i)
        PrintLine(stderr, DeviceLine(static_cast<int>(i + 1), listed[i], view_.Speaks()));
    return std::nullopt;
}

std::optional<DeviceRecord> CliSession::FindRenderer(const std::string& device, double waitSeconds,
                                                     int& status) {
    // The preset makes a failed Discover or an interrupted Listen exit with 1. On success it stays
    // 1, so callers must test the returned record rather than `status`.
    status = kExitFailed;
    if (!Discover() || !Listen(waitSeconds, device)) return std::nullopt;
    return Resolve(device, status);
}

}  // namespace vantrel
