#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What a renderer is doing, as far as its answers and events have told us.
struct PlaybackState {
    // False once the renderer stopped answering; true again when it answers.
    bool reachable = true;
    // "PLAYING", "PAUSED_PLAYBACK", "STOPPED", "TRANSITIONING",
    // "NO_MEDIA_PRESENT", as the renderer writes it; empty before it said.
    std::string transportState;
    std::string uri;
    std::string title;     // dc:title of the metadata, when there is one
    std::string position;  // "0:01:02", as the renderer writes it
    std::string duration;
    bool hasRenderingControl = false;
    std::optional<int> volume;
    std::optional<bool> mute;

    bool operator==(const PlaybackState&) const = default;
};

// Applies one GENA event body (an e:propertyset) of AVTransport or
// RenderingControl: the LastChange of instance 0 (TransportState,
// AVTransportURI, CurrentTrackURI, CurrentTrackDuration, the metadata's title,
// Volume and Mute of channel Master). False when the body is no property set.
bool ApplyEvent(PlaybackState& state, std::string_view body);

// A value as the renderer wrote it, or empty for "NOT_IMPLEMENTED", which
// renderers put where they have none.
std::string KnownValue(std::string_view value);

// A volume as RenderingControl writes it (ui2: decimal digits, 0 to 65535);
// nothing for anything else, an out-of-range "99999999999" included.
std::optional<int> ParseVolume(std::string_view text);


// "1:02:03" (or "01:02:03", "0:00:05.000") in seconds; nothing for text that
// is no time, such as "NOT_IMPLEMENTED".
std::optional<int> ParseMediaTime(std::string_view text);
// Seconds as "H:MM:SS", the form Seek's REL_TIME takes.
std::string FormatMediaTime(int seconds);

}  // namespace vantrel
