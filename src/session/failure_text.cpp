/*
 * Puts a Failure into one sentence in either language. The sentence is an optional task prefix,
 * the failing action with a colon, the kind's words, and a note on an unlisted format. WordsFor
 * gives each kind its fixed pair, and WhatFailed adds the values that some kinds carry.
 */
#include "session/failure_text.h"

#include <string_view>

namespace vantrel {
namespace {

constexpr Words kPushFailed{"推送失败：", "Push failed: "};
constexpr Words kControlFailed{"操作失败：", "Failed: "};

// The words of each kind of failure; the few that carry values are composed
// in WhatFailed.
Words WordsFor(Failure::Kind kind) {
    using Kind = Failure::Kind;
    switch (kind) {
        case Kind::None:
            // None has empty words, so its sentence keeps only the prefix and the action.
            return {"", ""};
        case Kind::Unreachable:
            return {"无法连接设备", "cannot reach the device"};
        case Kind::TimedOut:
            return {"设备未在规定时间内应答", "the device did not answer in time"};
        case Kind::Cancelled:
            return {"已取消", "cancelled"};
        case Kind::AnswerTooLarge:
            return {"设备的应答过大", "the device's answer was too large"};
        case Kind::Refused:
            return {"UPnP错误 ", "UPnP error "};
        case Kind::HttpStatus:
            return {"HTTP ", "HTTP "};
        case Kind::VolumeOutOfRange:
            return {"音量超出范围", "the volume is out of range"};
        case Kind::NoVolumeControl:
            return {"设备没有音量控制（RenderingControl）",
                    "the device has no volume control (RenderingControl)"};
        case Kind::NoPosition:
            return {"设备未给出当前位置", "the device gave no current position"};
        case Kind::SeekPastEnd:
            return {" 超出了时长 ", " is past the end at "};
        case Kind::FileServerFailed:
            return {"本地服务器创建失败", "Could not start the local server"};
        case Kind::RelayFailed:
            return {"中转服务器创建失败", "Could not start the relay server"};
        case Kind::MediaUnreadable:
            return {"无法读取媒体：", "cannot read the media: "};
        case Kind::StoppedAtOnce:
            return {"渲染器随即停止了播放", "the renderer stopped playing at once"};
    }
    // Reached only for a value outside the listed kinds.
    return {"", ""};
}

std::string WhatFailed(const Failure& failure, Language language) {
    using Kind = Failure::Kind;
    const std::string words(WordsFor(failure.kind).In(language));
    switch (failure.kind) {
        case Kind::Refused:
            // The device's text follows the code after a space: code 701 with "Transition not
            // available" gives "UPnP error 701 Transition not available". An empty text adds
            // nothing.
            return words + std::to_string(failure.code) +
                   (failure.text.empty() ? "" : " " + failure.text);
        case Kind::HttpStatus:
            return words + std::to_string(failure.code);
        case Kind::SeekPastEnd:
            // text comes first, then the words, then detail, so the words sit between two values.
            return failure.text + words + failure.detail;
        case Kind::MediaUnreadable:
            return words + failure.text;
        default:
            return words;
    }
}

}  // namespace

std::string FailureText(const Failure& failure, Language language, FailedTask task) {
    std::string text;
    // FailedTask::None adds no prefix.
    if (task == FailedTask::Push) text = kPushFailed.In(language);
    if (task == FailedTask::Control) text = kControlFailed.In(language);
    // The action is followed by kColon, for example "Play：" in Chinese.
    if (!failure.action.empty()) text += failure.action + std::string(kColon.In(language));
    text += WhatFailed(failure, language);
    // The note is appended in the same language as the rest: in English, " (the renderer lists no
    // format " followed by the type and a closing bracket.
    if (!failure.typeNotListed.empty()) {
        text += language == Language::English
                    ? " (the renderer lists no format " + failure.typeNotListed + ")"
                    : "（渲染器支持的格式中没有 " + failure.typeNotListed + "）";
    }
    return text;
}

}  // namespace vantrel
