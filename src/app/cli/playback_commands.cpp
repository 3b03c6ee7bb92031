/*
 * Runs the status and playback-control commands. Each one first finds the renderer through
 * CliSession::FindRenderer and returns the status that call leaves when none is found. Status
 * either queries once and prints StatusText, or with --follow watches the renderer and prints
 * every change through the view's task queue until a stop signal. Control sends
 * CommandLine::playback through the session core, or, for volume without a value, reads the volume
 * and mute from RenderingControl.
 */
#include "app/cli/playback_commands.h"

#include "app/cli/cli_session.h"
#include "app/cli/cli_words.h"
#include "captures/display_text.h"
#include "control/action_failure.h"
#include "control/av_transport_client.h"
#include "control/playback_query.h"
#include "control/rendering_control_client.h"
#include "media/relayed_position.h"
#include "platform/json_text.h"
#include "session/messages.h"
#include "session/playback_view.h"

namespace vantrel {
namespace {

// Gives the volume number with the muted word appended only when mute is known to be true, and a
// dash when the renderer gave no volume.
std::string VolumeText(const PlaybackState& state, Language language) {
    if (!state.volume) return "—";
    return std::to_string(*state.volume) +
           (state.mute.value_or(false) ? std::string(cli_words::kMuted.In(language)) : "");
}

// Text: one line per member; JSON: one object per state.
std::string StatusText(const PlaybackState& state, bool json, Language language) {
    if (json) {
        // An unreachable renderer is shown as the state "UNREACHABLE"; the volume and mute keys
        // appear only when the renderer reported them.
        Json object = {{"state", state.reachable ? state.transportState : "UNREACHABLE"},
                       {"address", state.uri},
                       {"title", state.title},
                       {"position", state.position},
                       {"duration", state.duration}};
        if (state.volume) object["volume"] = *state.volume;
        if (state.mute) object["mute"] = *state.mute;
        return JsonText(object);
    }
    // Every value is the renderer's: its control characters are shown escaped.
    std::string stateText = TransportStateText(state, language);
    // The raw transport state is added in brackets only when the localized text differs from it,
    // so an untranslated state is not printed twice.
    if (state.reachable && !state.transportState.empty() && stateText != state.transportState)
        stateText += Bracketed(state.transportState, language);
    const auto line = [language](const Words& label, const std::string& value) {
        return std::string(label.In(language)) + value;
    };
    return line(cli_words::kState, DisplayableTitle(stateText)) + "\n" +
           line(cli_words::kAddress, DisplayableTitle(state.uri)) + "\n" +
           line(cli_words::kTitle, DisplayableTitle(state.title)) + "\n" +
           line(cli_words::kPosition,
                (state.position.empty() ? "—" : DisplayableTitle(state.position)) + " / " +
                    (state.duration.empty() ? "—" : DisplayableTitle(state.duration))) +
           "\n" + line(cli_words::kVolume, VolumeText(state, language));
}

int FollowStatus(CliSession& session, const DeviceRecord& renderer, bool json) {
    // Events come to the file server; without it the renderer is polled.
    session.Core().ServeFiles();
    bool first = true;
    // The change callback builds the text, and the posted task prints it, so output comes only
    // from the main thread inside Wait. first lives in this frame and is captured by reference: it
    // puts a blank line between text blocks, and JSON lines get no separator.
    session.Core().Watch(renderer, [&session, &first, json](const PlaybackState& changed) {
        const std::string text = StatusText(changed, json, session.View().Speaks());
        session.View().PostToUi([text, &first, json] {
            if (!first && !json) PrintLine(stdout, "");
            first = false;
            PrintLine(stdout, text);
        });
    });
    // A year-long timeout and no done predicate: in practice this waits until Ctrl-C or SIGTERM.
    session.View().Wait(std::chrono::hours(24 * 365));
    session.Core().StopWatching();  // cancels the subscriptions
    return kExitDone;
}

int PrintVolume(const DeviceRecord& renderer, ConsoleView& view) {
    // Checking for the service first reports NoVolumeControl instead of a failed GetVolume action.
    if (!FindService(renderer, kRenderingControlType).found) {
        view.ShowFailure({Failure::Kind::NoVolumeControl, "GetVolume"}, FailedTask::None);
        return kExitFailed;
    }
    const RenderingControlClient rendering(renderer);
    const ActionResult<int> volume = rendering.GetVolume();
    if (!volume) {
        view.ShowFailure(FailureOf("GetVolume", volume.Failure()), FailedTask::None);
        return kExitFailed;
    }
    const ActionResult<bool> mute = rendering.GetMute();
    // A failed GetMute is not an error: the volume is printed without " mute", for example "35"
    // instead of "35 mute".
    PrintLine(stdout, std::to_string(volume.Value()) + (mute && mute.Value() ? " mute" : ""));
    return kExitDone;
}

}  // namespace

int PlaybackStatus(const CommandLine& command) {
    CliSession session(command.json, command.interfaceName);
    // Returned when no renderer is found; FindRenderer receives it by reference and can set it.
    int status = kExitFailed;
    const std::optional<DeviceRecord> renderer =
        session.FindRenderer(command.device, command.waitSeconds, status);
    if (!renderer) return status;
    if (command.follow) return FollowStatus(session, *renderer, command.json);
    PlaybackState state;
    QueryPlayback(*renderer, PlaybackQuery::Everything, state);
    if (!state.reachable) {
        session.View().ShowFailure({Failure::Kind::Unreachable, "GetTransportInfo"},
                                   FailedTask::None);
        return kExitFailed;
    }
    if (state.transportState.empty()) {
        // It answered, but refused (716 and the like): there is no state to show.
        const ActionResult<TransportInfo> info = AvTransportClient(*renderer).GetTransportInfo();
        if (!info) {
            session.View().ShowFailure(FailureOf("GetTransportInfo", info.Failure()),
                                       FailedTask::None);
            return kExitFailed;
        }
        state.transportState = info->state;
    }
    ToMediaPosition(state);
    PrintLine(stdout, StatusText(state, command.json, session.View().Speaks()));
    return kExitDone;
}

int PlaybackControl(const CommandLine& command) {
    // No JSON view here: control commands print only failures, or the volume line.
    CliSession session(false, command.interfaceName);
    int status = kExitFailed;
    const std::optional<DeviceRecord> renderer =
        session.FindRenderer(command.device, command.waitSeconds, status);
    if (!renderer) return status;
    if (command.printVolume) return PrintVolume(*renderer, session.View());
    // A failure is shown with FailedTask::Control so that its text names the control command;
    // success prints nothing.
    const ActionOutcome outcome = session.Core().Control(*renderer, command.playback);
    if (!outcome.ok) {
        session.View().ShowFailure(outcome.failure, FailedTask::Control);
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace vantrel
