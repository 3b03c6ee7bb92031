#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/mpv_player.h"
#include "renderer/renderer_player.h"

namespace vantrel {

// "本机播放": the emulated renderer's transport on a real player here, so
// that the phone that cast stays its remote. A cast is loaded (paused at its
// start) the moment it is set, and reported STOPPED until Play, as TVs do;
// a cast while another plays replaces it and keeps playing.
//
// Threads: the renderer's server threads call the RendererPlayer side; the
// player's reader thread calls `changed` and `reported`; the window calls
// Player() for its own controls.
class PlayHere : public RendererPlayer {
public:
    struct Hooks {
        // The controllers' view changed: the transport (state, duration,
        // speed) and/or the rendering (volume, mute).
        std::function<void(bool transport, bool rendering)> changed;
        // The player's new state, for the user; `capture` is the number of
        // the capture it plays (0 when none).
        std::function<void(const PlayerState& state, int64_t capture)> reported;
    };

    PlayHere(PlayerOptions options, Hooks hooks);
    ~PlayHere() override;

    // Capture `number` is a cast of `url`: what the player says of that
    // address is said of that capture.
    void NoteCapture(int64_t number, const std::string& url);

    void SetUri(const std::string& uri, const std::string& metadata) override;
    void Play(const std::string& speed) override;
    void Pause() override;
    void Stop() override;
    void Seek(int seconds) override;
    void SetVolume(int volume) override;
    void SetMute(bool mute) override;
    RendererPlayback Playback() const override;

    MpvPlayer& Player() { return *player_; }

private:
    void OnPlayerChanged(const PlayerState& state);
    RendererPlayback PlaybackOf(const PlayerState& state) const;

    Hooks hooks_;
    mutable std::mutex mutex_;
    bool armed_ = false;                 // guarded: loaded at SetUri, not yet told to play
    std::string title_;                  // guarded: of the address set
    std::string subtitle_;               // guarded: the address's own subtitle, if any
    std::optional<bool> wantPaused_;     // guarded: a Pause or Play the player has not confirmed
    std::string controllerSpeed_ = "1";  // guarded: the last Speed a controller sent
    std::map<std::string, int64_t> captures_;  // guarded: address → its latest capture
    RendererPlayback published_;               // guarded: what the controllers were last told
    std::unique_ptr<MpvPlayer> player_;        // last: its thread calls the members above
};

// TransportPlaySpeed's form of a speed: "1", "2", "1/2", "3/2", "0.75".
std::string SpeedText(double speed);
// A controller's Speed ("1", "2", "1/2", "1.5"); nothing when unreadable.
std::optional<double> ReadSpeed(const std::string& text);

}  // namespace vantrel
