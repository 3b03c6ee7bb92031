#pragma once

#include <string>

#include "media/mpv_player.h"
#include "support/words.h"

namespace vantrel {

// What the player here is doing, for the status line and a capture's row:
// "本机播放：正在播放 标题", "本机播放失败：无法播放（HTTP error 404 Not Found）".
std::string PlayerStateText(const PlayerState& state, Language language);

}  // namespace vantrel
