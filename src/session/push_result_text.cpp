/*
 * Composes the text shown when a push finishes: the done word followed, in brackets, by notes on
 * relaying, the subtitle and a refused first attempt, separated by semicolons. It also labels
 * subtitle streams and relay errors, with each phrase in Chinese or English.
 */
#include "session/push_result_text.h"

#include <vector>

#include "session/failure_text.h"
#include "session/messages.h"

namespace vantrel {
namespace {

constexpr Words kRefusedFirst{"渲染器拒绝了原格式：", "the renderer refused it as it was: "};
constexpr Words kOpen{"（", " ("};
constexpr Words kClose{"）", ")"};
constexpr Words kSeparator{"；", "; "};
constexpr Words kSubtitle{"字幕：", "subtitle: "};
constexpr Words kSubtitleBurnt{"已烧录字幕：", "subtitle burnt in: "};
constexpr Words kSubtitleUnusable{"字幕无法使用：", "subtitle unusable: "};
constexpr Words kRelayProblem{"中转出错：", "Relay failed: "};

}  // namespace

std::string PushDoneText(const MediaPushResult& result, Language language) {
    std::vector<std::string> notes;
    // The relay note appears only when the media was not sent directly or when the push fell back.
    if (result.step != RelayStep::Direct || result.fellBack)
        notes.push_back(std::string(result.done.In(language)) + result.detail);
    // A subtitle in use is named; a subtitle problem is shown only when none is in use.
    if (!result.subtitle.empty()) {
        notes.push_back(
            std::string((result.subtitleBurnt ? kSubtitleBurnt : kSubtitle).In(language)) +
            result.subtitle);
    } else if (!result.subtitleProblem.empty()) {
        notes.push_back(std::string(kSubtitleUnusable.In(language)) + result.subtitleProblem);
    }
    if (result.fellBack)
        notes.push_back(std::string(kRefusedFirst.In(language)) +
                        FailureText(result.refused, language));
    std::string text(messages::kDone.In(language));
    // Two English notes A and B give the done text followed by " (A; B)"; with no notes, the done
    // text stands alone.
    for (size_t i = 0; i < notes.size(); ++i)
        text += std::string((i == 0 ? kOpen : kSeparator).In(language)) + notes[i];
    if (!notes.empty()) text += kClose.In(language);
    return text;
}

std::string SubtitleStreamText(const MediaStream& stream, int index) {
    // index is zero-based and shown one-based: index 0 with title "English" and codec "subrip"
    // gives "#1 English (subrip)"; the title is preferred to the language, and with neither the
    // label is "#1 (subrip)".
    std::string text = "#" + std::to_string(index + 1);
    const std::string& name = !stream.title.empty() ? stream.title : stream.language;
    if (!name.empty()) text += " " + name;
    return text + " (" + stream.codec + ")";
}

std::string RelayProblemText(const std::string& problem, Language language) {
    return std::string(kRelayProblem.In(language)) + problem;
}

}  // namespace vantrel
