#pragma once

#include <optional>
#include <string>

#include "control/playback_state.h"
#include "support/words.h"

namespace vantrel {

// The push page's playback area as the window shows it.
struct PlaybackView {
    std::string stateText;     // 播放中, 已暂停, ...; empty with no renderer
    std::string titleText;     // the title, else the address playing
    std::string positionText;  // "0:01:02"
    std::string durationText;
    int positionSeconds = 0;
    int durationSeconds = 0;        // 0: unknown, the slider cannot seek
    bool transportEnabled = false;  // 播放, 暂停, 停止
    bool seekEnabled = false;
    bool volumeEnabled = false;  // volume slider and mute toggle
    int volume = 0;
    bool muted = false;

    bool operator==(const PlaybackView&) const = default;
};

// The words for a transport state: 播放中, 已暂停, 已停止, 缓冲中, 无媒体;
// 无法连接 for a renderer that does not answer. Unknown states as written.
std::string TransportStateText(const PlaybackState& state, Language language = Language::Chinese);

// What the window shows for the selected renderer's state; nothing
// selected: everything empty and disabled.
PlaybackView DescribePlayback(const std::optional<PlaybackState>& state);

}  // namespace vantrel
