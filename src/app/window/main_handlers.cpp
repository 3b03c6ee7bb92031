#include "app/window/main_handlers.h"

#include "session/push_result_text.h"

#include <fstream>
#include <memory>

#include "captures/capture_export.h"
#include "control/media_query.h"
#include "devices/device_order.h"
#include "session/capture_text.h"
#include "session/messages.h"
#include "session/push_input.h"

namespace vantrel {

std::optional<DeviceRecord> MainHandlers::SelectedRenderer() const {
    // The item's value is its record number: it stays right even when an
    // item of an emptied list was dropped before it.
    return session_.Device(view_.SelectedDeviceValue());
}

void MainHandlers::OnRediscoverClicked() {
    view_.ClearDeviceCombo();
    if (rediscover) rediscover();
}

void MainHandlers::OnPushClicked() {
    // While a push runs the button cancels it: a renderer that hangs holds
    // a push for the whole HTTP time-out otherwise.
    if (pushing_) {
        cancelRequested_ = true;
        worker_.CancelReplaceable();
        return;
    }
    if (view_.SelectedDeviceValue() < 0) {
        view_.Tell(messages::kChooseRenderer);
        return;
    }
    // Read as the command line reads it: nothing the renderer cannot fetch
    // is sent (an empty address would wipe what it plays).
    const PushInput input = ReadPushInput(view_.AddressText());
    if (input.kind == PushInput::Kind::Refused) {
        view_.Tell(input.refusal, input.value);
        return;
    }
    if (input.kind == PushInput::Kind::File) {
        PublishLocalFile(input.value, /*remember=*/true);
        return;
    }
    // A record of an emptied list pushes to nobody, as an empty record did.
    StartPush(SelectedRenderer().value_or(DeviceRecord{}), input.value, {}, /*remember=*/true);
}

void MainHandlers::StartPush(const DeviceRecord& renderer, const std::string& mediaAddress,
                             const std::string& title, bool remember) {
    const PushOptions options = PushOptionsFor(mediaAddress);
    RunPush(
        [this, renderer, mediaAddress, title, options](const std::atomic<bool>& cancel) {
            return session_.PushMedia(renderer, {mediaAddress, false, title}, options, &cancel);
        },
        remember ? mediaAddress : std::string());
}

void MainHandlers::RunPush(std::function<MediaPushResult(const std::atomic<bool>& cancel)> push,
                           std::string remembered) {
    view_.SetPushControlsEnabled(false);
    pushing_ = true;
    cancelRequested_ = false;
    // A newer push replaces the one under way, whose answer nobody waits for.
    auto result = std::make_shared<MediaPushResult>();
    worker_.Run(
        [push = std::move(push), result](const std::atomic<bool>& cancel) {
            *result = push(cancel);
            return std::string();
        },
        [this, remembered = std::move(remembered), result](const std::string&) {
            const bool cancelled = cancelRequested_;
            pushing_ = false;
            cancelRequested_ = false;
            view_.SetPushControlsEnabled(true);
            session_.RefreshPlayback();  // the playback area shows the new media at once
            if (cancelled) {
                view_.Tell(messages::kPushCancelled);
            } else if (!result->ok) {
                view_.ShowFailure(result->failure, FailedTask::Push);
            } else {
                // Only what played is offered again among the recent addresses.
                if (onAddressPushed && !remembered.empty()) onAddressPushed(remembered);
                view_.ShowMessage(PushDoneText(*result, view_.Speaks()));
            }
        },
        BackgroundWorker::Kind::Replaces);
}

void MainHandlers::OnOpenFileClicked() {
    if (const std::optional<std::string> path = view_.ChooseFile()) PublishLocalFile(*path);
}

void MainHandlers::OnFileDropped(const std::string& paths) {
    if (paths.find("\r\n") != std::string::npos) {
        view_.Tell(messages::kOneFileOnly);
        return;
    }
    PublishLocalFile(paths);
}

void MainHandlers::PublishLocalFile(const std::string& path, bool remember) {
    if (view_.SelectedDeviceValue() < 0) {
        view_.Tell(messages::kChooseRenderer);
        return;
    }
    if (const PushInput file = LocalFileInput(path); file.kind == PushInput::Kind::Refused) {
        view_.Tell(file.refusal, file.value);
        return;
    }
    if (!session_.Files().IsRunning()) {
        view_.Tell(messages::kFileServerFailed);
        return;
    }
    const DeviceRecord renderer = SelectedRenderer().value_or(DeviceRecord{});
    // Published when this push runs, not now: a push still under way keeps
    // serving its own file until it has been replaced.
    const PushOptions options = PushOptionsFor(path);
    RunPush(
        [this, renderer, path, options](const std::atomic<bool>& cancel) {
            return session_.PushMedia(renderer, {path, true, {}}, options, &cancel);
        },
        remember ? path : std::string());
}

namespace {

constexpr std::string_view kStartCaption = "启动";
constexpr std::string_view kStopCaption = "停止";

}  // namespace

void MainHandlers::OnStartStopClicked() {
    if (session_.IsSniffing()) {
        StopRenderer();
        view_.SetStartStopCaption(std::string(kStartCaption));
        return;
    }
    if (!session_.StartSniffing()) {
        view_.Tell(messages::kFileServerFailed);
        return;
    }
    view_.SetStartStopCaption(std::string(kStopCaption));
}

void MainHandlers::StopRenderer() {
    session_.StopSniffing();
}

void MainHandlers::OnFetchCurrentClicked() {
    const std::optional<DeviceRecord> renderer = SelectedRenderer();
    worker_.Run(
        [renderer](const std::atomic<bool>& cancel) {
            return FetchCurrentMedia(renderer, &cancel);
        },
        [this, name = renderer ? renderer->friendlyName : std::string()](const std::string& url) {
            if (!url.empty()) session_.Captures().AddFetched(url, name);
        });
}

void MainHandlers::OnClearClicked() {
    if (!view_.Confirm(std::string(messages::kConfirmClear.chinese))) return;
    session_.Captures().Clear();
    view_.ClearCaptureList();
}

void MainHandlers::OnCaptureListDoubleClicked() {
    const std::optional<std::string> url = view_.SelectedCaptureUrl();
    if (!url) return;
    view_.CopyToClipboard(*url);
    view_.Tell(messages::kCopied);
}

void MainHandlers::OnCopyAllCapturesClicked() {
    std::string addresses;
    for (const CaptureRecord& record : Captures().Rows()) addresses += record.url + "\n";
    if (addresses.empty()) return;
    view_.CopyToClipboard(addresses);
    view_.Tell(messages::kCopied);
}

std::optional<CaptureRecord> MainHandlers::SelectedCapture() const {
    const std::optional<int64_t> number = view_.SelectedCaptureNumber();
    if (!number) return std::nullopt;
    for (const CaptureRecord& row : session_.Captures().Rows())
        if (row.number == *number) return row;
    return std::nullopt;
}

void MainHandlers::OnCopyInnerAddressClicked() {
    const std::optional<CaptureRecord> capture = SelectedCapture();
    if (!capture || capture->innerUrl.empty()) return;
    view_.CopyToClipboard(capture->innerUrl);
    view_.Tell(messages::kCopied);
}

void MainHandlers::OnCopySubtitleClicked() {
    const std::optional<CaptureRecord> capture = SelectedCapture();
    if (!capture || capture->subtitle.empty()) return;
    view_.CopyToClipboard(capture->subtitle);
    view_.Tell(messages::kCopied);
}

void MainHandlers::OnCheckCaptureClicked() {
    const std::optional<CaptureRecord> capture = SelectedCapture();
    if (!capture || (capture->url.empty() && capture->innerUrl.empty())) return;
    AddressCheck checking;
    checking.verdict = AddressCheck::Verdict::Checking;
    session_.Captures().OnChecked(capture->number, checking,
                                  AddressCheckText(checking, view_.Speaks()));
    const std::vector<std::string> headers =
        PushOptionsFor(capture->innerUrl.empty() ? capture->url : capture->innerUrl).headers;
    worker_.Run(
        [this, capture = *capture, headers](const std::atomic<bool>& cancel) {
            session_.CheckCapture(capture, headers, &cancel);
            return std::string();
        },
        [](const std::string&) {});
}

void MainHandlers::OnPushCaptureClicked() {
    const std::optional<std::string> url = view_.SelectedCaptureUrl();
    if (!url) return;
    if (view_.SelectedDeviceValue() < 0) {
        view_.Tell(messages::kChooseRendererFirst);
        return;
    }
    // The phone app's own title goes with it, as when it is passed on.
    std::string title;
    for (const CaptureRecord& record : Captures().Rows())
        if (record.url == *url) title = record.title;
    StartPush(SelectedRenderer().value_or(DeviceRecord{}), *url, title);
}

void MainHandlers::OnPlayHereToggled(bool on) {
    if (on) {
        session_.StartPlayingHere(view_.PlayerSurface());
        session_.Here()->Player().SetSpeed(playerSpeed_);
    } else {
        session_.StopPlayingHere();
    }
    ShowPositionSource();
}

void MainHandlers::OnOpenCaptureInPlayer() {
    const std::optional<std::string> url = view_.SelectedCaptureUrl();
    if (!url || url->empty()) return;
    std::string title;
    std::string subtitle;
    for (const CaptureRecord& row : Captures().Rows()) {
        if (row.url != *url) continue;
        if (!row.title.empty()) title = row.title;
        subtitle = row.subtitle;
    }
    // Started here when nothing plays yet; a failure reaches the status line.
    session_.OpenInPlayer(*url, title, view_.PlayerSurface(), subtitle);
    session_.Here()->Player().SetSpeed(playerSpeed_);
}

void MainHandlers::OnRecordCaptureClicked(bool inner) {
    std::optional<CaptureRecord> capture = SelectedCapture();
    if (!capture) return;
    if (inner) capture->url = capture->innerUrl;
    if (capture->url.empty()) return;
    session_.RecordCapture(*capture, PushOptionsFor(capture->url).headers);
}

void MainHandlers::OnStopRecordingClicked() {
    if (const std::optional<int64_t> number = view_.SelectedCaptureNumber())
        session_.StopRecording(*number);
}

void MainHandlers::OnAutoRecordToggled(bool on) {
    // The headers kept for each server, as they stand now (a copy: the
    // casts arrive on server threads).
    const PushOptionsLookup lookup = pushOptions ? pushOptions() : PushOptionsLookup();
    session_.RecordEveryCast(on, [lookup](const std::string& address) {
        return lookup ? lookup(address).headers : std::vector<std::string>{};
    });
}

void MainHandlers::SetPlayerSpeed(double speed) {
    playerSpeed_ = PlayerSpeedWithin(speed);
    if (const auto here = session_.Here()) here->Player().SetSpeed(playerSpeed_);
}

void MainHandlers::ShowPositionSource() {
    // While forwarding, the TV answers the phone's questions: its position is
    // the one the phone shows, even with the player here playing along.
    const Words* source = session_.ForwardTarget()   ? &messages::kPositionFromTv
                          : session_.IsPlayingHere() ? &messages::kPositionFromHere
                                                     : nullptr;
    std::string text = source ? std::string(source->chinese) : std::string();
    if (text == positionSource_) return;
    positionSource_ = text;
    view_.SetPositionSource(text);
}

void MainHandlers::OnForwardToggled(bool on) {
    forwarding_ = false;
    if (!on) {
        session_.StopForwarding();
        view_.SetForwardTarget({});
        ShowPositionSource();
        return;
    }
    const std::optional<DeviceRecord> target = SelectedRenderer();
    std::optional<Words> refusal;
    if (!target) {
        refusal = messages::kChooseRendererFirst;
    } else if (!session_.StartForwarding(*target,
                                         pushOptions ? pushOptions() : PushOptionsLookup())) {
        refusal = messages::kNotToOurselves;
    }
    if (!refusal) {
        forwarding_ = true;
        view_.SetForwardTarget(ForwardTargetName(*target));
        ShowPositionSource();
        return;
    }
    view_.SetForwardChecked(false);
    view_.Tell(*refusal);
}

std::string MainHandlers::ForwardTargetName(const DeviceRecord& target) const {
    // Named as the device box names it: with its address beside a name
    // another renderer there shares.
    return std::string(messages::kForwardingTo.chinese) +
           DistinctName(target, session_.Renderers());
}

void MainHandlers::OnRendererSelected() {
    if (forwarding_) ForwardToSelected();
}

void MainHandlers::ForwardToSelected() {
    const std::optional<DeviceRecord> target = SelectedRenderer();
    const std::optional<DeviceRecord> forwardedTo = session_.ForwardTarget();
    if (target && forwardedTo && forwardedTo->uuid == target->uuid)
        return;  // the same renderer, in another place of the list
    // While none is selected (the list is searched anew) casts are only
    // listed; the next renderer chosen gets the casts from then on.
    if (!target ||
        !session_.StartForwarding(*target, pushOptions ? pushOptions() : PushOptionsLookup())) {
        session_.StopForwarding();
        view_.SetForwardTarget(std::string(messages::kForwardingToNone.chinese));
        ShowPositionSource();
        return;
    }
    view_.SetForwardTarget(ForwardTargetName(*target));
    ShowPositionSource();
}

void MainHandlers::OnExportCaptures(const std::string& path) {
    const bool json = path.ends_with(".json") || path.ends_with(".JSON");
    const std::string text =
        json ? CapturesJsonArray(Captures().Rows()) : CapturesM3u(Captures().Rows());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    view_.Tell(file ? messages::kExported : messages::kExportFailed);
}

void MainHandlers::OnAddDeviceClicked() {
    const std::optional<std::string> typed = view_.AskDeviceAddress();
    if (!typed || typed->find_first_not_of(' ') == std::string::npos) return;
    // Filled by the worker, read on this thread once it is done.
    auto problem = std::make_shared<Words>();
    worker_.Run(
        [this, typed = *typed, problem](const std::atomic<bool>& cancel) {
            const Session::AddedRenderer added = session_.AddRenderer(typed, &cancel);
            if (!added.record) {
                *problem = added.problem;
                return std::string();
            }
            return added.record->uuid;
        },
        [this, typed = *typed, problem](const std::string& uuid) {
            if (uuid.empty()) {
                if (!problem->chinese.empty()) view_.Tell(*problem, typed);
                return;
            }
            if (onDeviceAdded) onDeviceAdded(uuid);
        });
}

void MainHandlers::OnInterfaceChosen(const std::string& name) {
    if (name == session_.ChosenInterface()) return;
    const bool discovering = session_.IsDiscovering();
    session_.SwitchInterface(name);
    if (discovering && rediscover) rediscover();
}

}  // namespace vantrel
