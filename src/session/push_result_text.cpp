#include "session/push_result_text.h"

#include "session/failure_text.h"
#include "session/messages.h"

namespace vantrel {
namespace {

constexpr Words kRefusedFirst{"；渲染器拒绝了原格式：", "; the renderer refused it as it was: "};
constexpr Words kOpen{"（", " ("};
constexpr Words kClose{"）", ")"};
constexpr Words kRelayProblem{"中转出错：", "Relay failed: "};

}  // namespace

std::string PushDoneText(const MediaPushResult& result, Language language) {
    std::string text(messages::kDone.In(language));
    if (result.step == RelayStep::Direct && !result.fellBack) return text;
    text += kOpen.In(language);
    text += std::string(result.done.In(language)) + result.detail;
    if (result.fellBack) {
        text += kRefusedFirst.In(language);
        text += FailureText(result.refused, language);
    }
    text += kClose.In(language);
    return text;
}

std::string RelayProblemText(const std::string& problem, Language language) {
    return std::string(kRelayProblem.In(language)) + problem;
}

}  // namespace vantrel
