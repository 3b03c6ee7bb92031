/*
 * Watches the renderer selected in the device box and sends it playback commands.
 * OnRendererSelected shows a first state at once; later states come from the session on other
 * threads and are posted to the window's thread, where the generation counter drops any that
 * belong to a renderer selected earlier. Send runs each command on the worker and hands its result
 * through a shared outcome to the completion, which shows only failures. Stop ends the worker,
 * then the watch, and forgets the uuid so the next selection is watched again.
 */
#include "app/window/playback_handlers.h"

#include <memory>

#include "control/rendering_control_client.h"
#include "session/messages.h"

namespace vantrel {

std::optional<DeviceRecord> PlaybackHandlers::SelectedRenderer() const {
    return session_.Device(view_.SelectedDeviceValue());
}

void PlaybackHandlers::OnRendererSelected() {
    const std::optional<DeviceRecord> renderer = SelectedRenderer();
    const std::string uuid = renderer ? renderer->uuid : std::string();
    // Reselecting the same renderer, or going from none to none, changes nothing and keeps the
    // watch running.
    if (uuid == watchedUuid_) return;
    watchedUuid_ = uuid;
    const unsigned generation = ++generation_;
    std::optional<PlaybackState> shown;
    // With no renderer, `shown` stays empty.
    if (renderer) {
        shown = PlaybackState{};
        shown->hasRenderingControl = FindService(*renderer, kRenderingControlType).found;
    }
    view_.ShowPlayback(DescribePlayback(shown));
    session_.Watch(renderer, [this, generation](const PlaybackState& changed) {
        view_.PostToUi([this, generation, changed] {
            if (generation == generation_) view_.ShowPlayback(DescribePlayback(changed));
        });
    });
}

void PlaybackHandlers::OnPageShown(bool pushPage) {
    session_.AllowPolling(pushPage);
}

void PlaybackHandlers::Send(PlaybackCommand command) {
    const std::optional<DeviceRecord> renderer = SelectedRenderer();
    if (!renderer) return;
    // The outcome is shared because the work fills it on the worker and the completion reads it
    // later.
    auto outcome = std::make_shared<ActionOutcome>();
    worker_.Run(
        [this, renderer = *renderer, command, outcome](const std::atomic<bool>& cancel) {
            *outcome = session_.Control(renderer, command, &cancel);
            // The string is unused.
            return std::string();
        },
        [this, outcome](const std::string&) {
            if (!outcome->ok) view_.ShowFailure(outcome->failure, FailedTask::Control);
        });
}

void PlaybackHandlers::Stop() {
    worker_.CancelAndJoin();
    session_.StopWatching();
    watchedUuid_.clear();
}

}  // namespace vantrel
