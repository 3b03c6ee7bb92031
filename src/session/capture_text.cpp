#include "session/capture_text.h"

#include "captures/display_text.h"

namespace vantrel {
namespace {

constexpr Words kNext{"下一个", "next"};
constexpr Words kSubtitle{"字幕", "subtitle"};
constexpr Words kInner{"真实地址", "real address"};
constexpr Words kMarkSeparator{"，", ", "};

}  // namespace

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

std::string CaptureExtrasText(const CaptureRecord& record, Language language) {
    std::string extras;
    if (record.next) extras += "  " + std::string(kNext.In(language));
    for (const auto& [name, address] : CaptureExtraAddresses(record, language))
        extras += "  " + name + " " + DisplayableTitle(address);
    return extras;
}

}  // namespace vantrel
