/*
 * Builds the one-line status for the local player in English or Chinese. Each phase but Failed has
 * its own sentence, and all of them except Idle name the title, or the address when there is no
 * title. Failed gets an explanation from Trouble, built from the kind of trouble and the player's
 * problem text.
 */
#include "session/player_text.h"

namespace vantrel {
namespace {

std::string Trouble(const PlayerState& state, bool english) {
    using T = PlayerState::Trouble;
    // Wraps the problem in brackets, full-width ones for Chinese; an empty problem adds nothing.
    const std::string detail =
        state.problem.empty() ? std::string()
                              : (english ? " (" : "（") + state.problem + (english ? ")" : "）");
    switch (state.trouble) {
        case T::NotPlayable:
            return english ? "only http and https addresses are played here"
                           : "只能播放 http 和 https 地址";
        case T::NotStarted:
            return english ? "mpv could not be started (is it installed?)"
                           : "无法启动 mpv（是否已安装？）";
        case T::Crashed:
            // Only Crashed and the generic case append the problem text.
            return (english ? "the player quit unexpectedly" : "播放器意外退出") + detail;
        case T::Hung:
            return english ? "the player stopped answering and was ended" : "播放器无响应，已结束";
        // Media and None fall through to the generic "cannot play it" text.
        case T::Media:
        case T::None:
            break;
    }
    return (english ? "cannot play it" : "无法播放") + detail;
}

}  // namespace

std::string PlayerStateText(const PlayerState& state, Language language) {
    const bool english = language == Language::English;
    // An untitled item is named by its address.
    const std::string title = state.title.empty() ? state.url : state.title;
    using Phase = PlayerState::Phase;
    switch (state.phase) {
        case Phase::Idle:
            return english ? "Playing here: stopped" : "本机播放：已停止";
        case Phase::Loading:
            return (english ? "Playing here: opening " : "本机播放：正在打开 ") + title;
        case Phase::Playing:
            return (english ? "Playing here: " : "本机播放：正在播放 ") + title;
        case Phase::Paused:
            return (english ? "Playing here: paused " : "本机播放：已暂停 ") + title;
        case Phase::Ended:
            return (english ? "Playing here: finished " : "本机播放：已播完 ") + title;
        case Phase::Failed:
            break;
    }
    return (english ? "Could not play here: " : "本机播放失败：") + Trouble(state, english);
}

}  // namespace vantrel
