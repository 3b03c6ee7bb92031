#pragma once

#include <optional>
#include <string_view>

#include "control/playback_state.h"

namespace vantrel {

// Where in the media a relayed stream's address starts, in seconds: the
// relay restarts ffmpeg there for a seek, and the address says so
// (".../r/TOKEN/s62000/media.ts"). None for any other address.
std::optional<double> RelayedStartSeconds(std::string_view uri);

// Where a renderer's TimeSeekRange.dlna.org header asks a stream to start
// ("npt=62.5-", "npt=0:01:02.5-10:00"), in seconds; none for anything else,
// a negative, endless or not-a-number time, or one past a year.
std::optional<double> ReadTimeSeekStart(std::string_view header);

// The renderer's position and length are those of the stream it was given;
// for a relayed stream that started later in the media, the media's are
// these plus where the stream started. Other states stay as they are.
void ToMediaPosition(PlaybackState& state);

}  // namespace vantrel
