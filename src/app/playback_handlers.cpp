/*
 * Connects the selected renderer to the playback monitor. The constructor sends the file server's
 * event notifications to the monitor and lets the monitor find a renderer again by uuid.
 * OnRendererSelected starts watching a newly selected renderer. Its updates are posted to the
 * user-interface thread and shown only while their generation is current. Send runs a command on
 * the worker, then refreshes. Stop takes all of this down.
 */
#include "app/playback_handlers.h"

#include "app/messages.h"
#include "control/rendering_control_client.h"

namespace vantrel {

PlaybackHandlers::PlaybackHandlers(AppState& state, MainView& view)
    : state_(state), view_(view), worker_(view) {
    state_.fileServer.SetEventHandler(
        [this](const ServerRequest& request, ServerResponse& response) {
            return state_.playback.HandleNotify(request, response);
        });
    state_.playback.SetRelocate([this](const std::string& uuid) { return state_.devices.Find(uuid); });
}

std::optional<DeviceRecord> PlaybackHandlers::SelectedRenderer() const {
    const int number = view_.SelectedDeviceValue();
    if (number < 0) return std::nullopt;
    return state_.devices.Copy(number);
}

void PlaybackHandlers::OnRendererSelected() {
    const std::optional<DeviceRecord> renderer = SelectedRenderer();
    const std::string uuid = renderer ? renderer->uuid : std::string();
    // Choosing the same renderer again, or nothing again (an empty uuid), keeps the current watch.
    if (uuid == watchedUuid_) return;
    watchedUuid_ = uuid;
    // Updates from an earlier watch carry an older number and are dropped when they reach the
    // user-interface thread.
    const unsigned generation = ++generation_;
    std::optional<PlaybackState> shown;
    if (renderer) {
        // Until the first update arrives, only whether the renderer has a rendering-control
        // service is shown.
        shown = PlaybackState{};
        shown->hasRenderingControl = FindService(*renderer, kRenderingControlType).found;
    }
    view_.ShowPlayback(DescribePlayback(shown));
    state_.playback.Watch(
        renderer,
        [this](const std::string& rendererUrl) {
            return state_.fileServer.EventCallbackUrl(rendererUrl);
        },
        [this, generation](const PlaybackState& changed) {
            view_.PostToUi([this, generation, changed] {
                if (generation == generation_) view_.ShowPlayback(DescribePlayback(changed));
            });
        });
}

void PlaybackHandlers::OnPageShown(bool pushPage) {
    state_.playback.SetPollingAllowed(pushPage);
}

void PlaybackHandlers::Send(PlaybackCommand command) {
    const std::optional<DeviceRecord> renderer = SelectedRenderer();
    if (!renderer) return;
    worker_.Run(
        [renderer = *renderer, command](const std::atomic<bool>& cancel) {
            const ActionOutcome outcome = RunPlaybackCommand(renderer, command, &cancel);
            return outcome.ok ? std::string() : outcome.reason;
        },
        [this, command](const std::string& reason) {
            // Seek commands use the refresh meant for after a seek, and every other command
            // refreshes at once.
            if (command.kind == PlaybackCommand::Kind::SeekTo ||
                command.kind == PlaybackCommand::Kind::SeekBy) {
                state_.playback.RefreshAfterSeek();
            } else {
                state_.playback.RefreshNow();
            }
            if (!reason.empty())
                view_.ShowMessage(std::string(messages::kControlFailedPrefix) + reason);
        });
}

void PlaybackHandlers::Stop() {
    // The worker is cancelled and joined first, so no command result can refresh a monitor that
    // has been stopped. Clearing watchedUuid_ makes the next selection start a new watch.
    worker_.CancelAndJoin();
    state_.playback.Stop();
    state_.fileServer.SetEventHandler({});
    watchedUuid_.clear();
}

}  // namespace vantrel
