#pragma once

#include <string>

#include "session/media_push.h"
#include "support/words.h"

namespace vantrel {

// What a push that played says: "完成", "完成（已转封装 MKV→TS）", and when
// the renderer refused the first way, "完成（已转封装 MKV→TS；渲染器拒绝了
// 原格式：UPnP错误 714）".
std::string PushDoneText(const MediaPushResult& result, Language language);

// One of a video's own subtitle streams as the user picks it: "#2 简体中文
// (subrip)"; `index` counts its subtitle streams from 0.
std::string SubtitleStreamText(const MediaStream& stream, int index);

// A relayed stream's trouble as it plays: "中转出错：ffmpeg exited with 1: …".
std::string RelayProblemText(const std::string& problem, Language language);

}  // namespace vantrel
