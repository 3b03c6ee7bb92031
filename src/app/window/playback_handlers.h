#pragma once

#include <optional>
#include <string>

#include "app/window/background_worker.h"
#include "app/window/main_view.h"
#include "control/playback_command.h"
#include "session/session.h"

namespace vantrel {

// What the push page's playback area does: watches the selected renderer
// (events, else polling while the push page shows) and sends it the user's
// transport, seek and volume commands. Runs on the user-interface thread;
// commands go out one after another on its own worker, so a slow push never
// holds up a click on 暂停.
class PlaybackHandlers {
public:
    PlaybackHandlers(Session& session, MainView& view)
        : session_(session), view_(view), worker_(view) {}
    ~PlaybackHandlers() { Stop(); }
    PlaybackHandlers(const PlaybackHandlers&) = delete;
    PlaybackHandlers& operator=(const PlaybackHandlers&) = delete;

    // The device box's current item changed (or the list was emptied).
    void OnRendererSelected();
    // The tab control now shows the push page, or another one.
    void OnPageShown(bool pushPage);
    void OnPlayClicked() { Send({PlaybackCommand::Kind::Play, 0}); }
    void OnPauseClicked() { Send({PlaybackCommand::Kind::Pause, 0}); }
    void OnStopClicked() { Send({PlaybackCommand::Kind::Stop, 0}); }
    // The seek slider was let go at `seconds` from the start.
    void OnSeekReleased(int seconds) { Send({PlaybackCommand::Kind::SeekTo, seconds}); }
    // The volume slider was let go at `volume`.
    void OnVolumeReleased(int volume) { Send({PlaybackCommand::Kind::SetVolume, volume}); }
    void OnMuteToggled(bool mute) { Send({PlaybackCommand::Kind::SetMute, mute ? 1 : 0}); }

    // Cancels the subscriptions and ends the commands under way; called
    // before the session is released.
    void Stop();
    bool Busy() const { return worker_.Busy(); }

private:
    void Send(PlaybackCommand command);
    std::optional<DeviceRecord> SelectedRenderer() const;

    Session& session_;
    MainView& view_;
    BackgroundWorker worker_;
    std::string watchedUuid_;
    // Raised with every change of renderer: a state posted for the one
    // before is not shown.
    unsigned generation_ = 0;
};

}  // namespace vantrel
