/*
 * Turns a capture record or an address check into the short texts of a row and a command line, in
 * the chosen language. Every piece is a pair of words from which In(language) picks one.
 * CaptureExtrasText builds on CaptureExtraAddresses, so the names beside the addresses in a line
 * match those the row lists.
 */
#include "session/capture_text.h"

#include "captures/display_text.h"

namespace vantrel {
namespace {

constexpr Words kNext{"下一个", "next"};
constexpr Words kSubtitle{"字幕", "subtitle"};
constexpr Words kInner{"真实地址", "real address"};
constexpr Words kMarkSeparator{"，", ", "};
constexpr Words kChecking{"检查中…", "Checking…"};
constexpr Words kReachable{"可访问", "Reachable"};
constexpr Words kNeedsHeaders{"需要请求头", "Needs headers"};
constexpr Words kExpired{"已失效", "Expired"};
constexpr Words kRefused{"拒绝访问", "Refused"};
constexpr Words kUnreachable{"无法连接", "Unreachable"};
constexpr Words kOpen{"（", " ("};
constexpr Words kClose{"）", ")"};

}  // namespace

// A separator goes only between marks. For example, next set with a subtitle gives "下一个，字幕" in
// Chinese and "next, subtitle" in English.
std::string CaptureMarksText(const CaptureRecord& record, Language language) {
    std::string marks;
    const auto add = [&](const Words& mark) {
        if (!marks.empty()) marks += kMarkSeparator.In(language);
        marks += mark.In(language);
    };
    if (record.next) add(kNext);
    if (!record.innerUrl.empty()) add(kInner);
    if (!record.subtitle.empty()) add(kSubtitle);
    return marks;
}

std::vector<std::pair<std::string, std::string>> CaptureExtraAddresses(const CaptureRecord& record,
                                                                       Language language) {
    std::vector<std::pair<std::string, std::string>> addresses;
    if (!record.innerUrl.empty())
        addresses.emplace_back(std::string(kInner.In(language)), record.innerUrl);
    if (!record.subtitle.empty())
        addresses.emplace_back(std::string(kSubtitle.In(language)), record.subtitle);
    return addresses;
}

// None gives an empty string and Checking gives only its word. Every other verdict gives its word,
// followed by a reason in brackets when there is one.
std::string AddressCheckText(const AddressCheck& check, Language language) {
    using Verdict = AddressCheck::Verdict;
    const Words* words = nullptr;
    switch (check.verdict) {
        case Verdict::None:
            return {};
        case Verdict::Checking:
            return std::string(kChecking.In(language));
        case Verdict::Reachable:
            words = &kReachable;
            break;
        case Verdict::NeedsHeaders:
            words = &kNeedsHeaders;
            break;
        case Verdict::Expired:
            words = &kExpired;
            break;
        case Verdict::Refused:
            words = &kRefused;
            break;
        case Verdict::Unreachable:
            words = &kUnreachable;
            break;
    }
    // A positive status wins over the detail. Status 404 gives "已失效（404）"; status 0 with detail
    // "timed out" gives "无法连接（timed out）"; neither gives the bare word.
    const std::string why = check.status > 0 ? std::to_string(check.status) : check.detail;
    std::string text(words->In(language));
    if (!why.empty())
        text += std::string(kOpen.In(language)) + why + std::string(kClose.In(language));
    return text;
}

// Each extra starts with two spaces, keeping it apart from the address field before it. Addresses
// pass through DisplayableTitle.
std::string CaptureExtrasText(const CaptureRecord& record, Language language) {
    std::string extras;
    if (record.next) extras += "  " + std::string(kNext.In(language));
    for (const auto& [name, address] : CaptureExtraAddresses(record, language))
        extras += "  " + name + " " + DisplayableTitle(address);
    return extras;
}

}  // namespace vantrel
