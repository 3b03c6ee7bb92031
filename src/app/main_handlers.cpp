/*
 * Turns the main window's events into work. A selected renderer is looked up by its record number
 * and copied out of the registry. Pushes of typed addresses, captured addresses and local files
 * all go through RunPush. RunPush disables the push controls and runs the push on the background
 * worker, where a newer push replaces an older one. It then re-enables the controls, refreshes
 * playback and shows the result. A successful push records the renderer as the user's choice in
 * the renderer cache. The other handlers cover the emulated renderer, fetching current media, the
 * capture list, forwarding and export.
 */
#include "app/main_handlers.h"

#include <fstream>

#include "app/capture_export.h"
#include "app/forwarding.h"
#include "app/messages.h"
#include "control/local_file.h"
#include "control/local_file_push.h"
#include "control/media_query.h"
#include "control/push.h"
#include "renderer/renderer_identity.h"

namespace vantrel {

std::optional<DeviceRecord> MainHandlers::SelectedRenderer() const {
    // The item's value is its record number: it stays right even when an
    // item of an emptied list was dropped before it.
    const int position = view_.SelectedDeviceValue();
    // A negative value means no renderer is selected.
    if (position < 0) return std::nullopt;
    return state_.devices.Copy(position);
}

void MainHandlers::OnRediscoverClicked() {
    view_.ClearDeviceCombo();
    if (rediscover) rediscover();
}

void MainHandlers::OnPushClicked() {
    if (view_.SelectedDeviceValue() < 0) return;  // no renderer: nothing to do
    // A record of an emptied list pushes to nobody, as an empty record did.
    const std::string address = view_.AddressText();
    // Only a non-empty address is reported to the callback, but the push runs either way.
    if (onAddressPushed && !address.empty()) onAddressPushed(address);
    // If the record has left the list, an empty DeviceRecord is pushed to.
    StartPush(SelectedRenderer().value_or(DeviceRecord{}), address);
}

void MainHandlers::StartPush(const DeviceRecord& renderer, const std::string& mediaAddress) {
    // The renderer and address are captured by value, because the push runs on the worker after
    // this call returns.
    RunPush([this, renderer, mediaAddress](const std::atomic<bool>& cancel) {
        const PushResult result = PushToRecord(renderer, mediaAddress, &cancel);
        // The user's own renderer is remembered ahead of strangers.
        if (result.ok) state_.rendererCache.Chose(renderer.uuid, renderer.location);
        return result;
    });
}

void MainHandlers::RunPush(std::function<PushResult(const std::atomic<bool>& cancel)> push) {
    view_.SetPushControlsEnabled(false);
    // A newer push replaces the one under way, whose answer nobody waits for.
    worker_.Run(
        [push = std::move(push)](const std::atomic<bool>& cancel) {
            const PushResult result = push(cancel);
            // The message is either the done text, or the failure prefix followed by the push's
            // reason.
            return result.ok ? std::string(messages::kDone)
                             : std::string(messages::kPushFailedPrefix) + result.reason;
        },
        [this](const std::string& message) {
            view_.SetPushControlsEnabled(true);
            state_.playback.RefreshNow();  // the playback area shows the new media at once
            view_.ShowMessage(message);
        },
        BackgroundWorker::Kind::Replaces);
}

void MainHandlers::OnOpenFileClicked() {
    if (const std::optional<std::string> path = view_.ChooseFile()) PublishLocalFile(*path);
}

void MainHandlers::OnFileDropped(const std::string& paths) {
    // Dropped paths arrive separated by CRLF, so any CRLF means more than one file and nothing is
    // published.
    if (paths.find("\r\n") != std::string::npos) {
        view_.ShowMessage(std::string(messages::kOneFileOnly));
        return;
    }
    PublishLocalFile(paths);
}

void MainHandlers::PublishLocalFile(const std::string& path) {
    // The checks run in this order: a renderer must be selected, the file must be readable and the
    // file server must be running. Each failed check stops here.
    if (view_.SelectedDeviceValue() < 0) return;  // no renderer: nothing at all
    if (!IsReadableFile(path)) {
        view_.ShowMessage(std::string(messages::kFileUnreadable));
        return;
    }
    if (!state_.fileServer.IsRunning()) {
        view_.ShowMessage(std::string(messages::kFileServerFailed));
        return;
    }
    const DeviceRecord renderer = SelectedRenderer().value_or(DeviceRecord{});
    // Published when this push runs, not now: a push still under way keeps
    // serving its own file until it has been replaced.
    RunPush([this, renderer, path](const std::atomic<bool>& cancel) {
        const PushResult result =
            PushLocalFile(renderer, path, state_.fileServer, state_.sinkProtocols, &cancel);
        if (result.ok) state_.rendererCache.Chose(renderer.uuid, renderer.location);
        return result;
    });
}

namespace {

constexpr std::string_view kStartCaption = "启动";
constexpr std::string_view kStopCaption = "停止";

}  // namespace

void MainHandlers::OnStartStopClicked() {
    // The one button toggles the emulated renderer, and its caption shows the action the next
    // click takes.
    if (state_.renderer.IsRunning()) {
        StopRenderer();
        view_.SetStartStopCaption(std::string(kStartCaption));
        return;
    }
    const bool started = state_.renderer.Start(
        std::string(renderer::kFriendlyName),
        [this](const CapturedCast& cast) { return captures_.OnMediaCaptured(cast); });
    if (!started) {
        view_.ShowMessage(std::string(messages::kFileServerFailed));
        return;
    }
    view_.SetStartStopCaption(std::string(kStopCaption));
}

void MainHandlers::StopRenderer() {
    state_.renderer.Stop();
}

void MainHandlers::OnFetchCurrentClicked() {
    const std::optional<DeviceRecord> renderer = SelectedRenderer();
    // The renderer may be empty, and it is handed to FetchCurrentMedia as it is. The name is taken
    // now, so changing the selection later does not change the fetched row's label.
    worker_.Run(
        [renderer](const std::atomic<bool>& cancel) { return FetchCurrentMedia(renderer, &cancel); },
        [this, name = renderer ? renderer->friendlyName : std::string()](const std::string& url) {
            if (!url.empty()) captures_.AddFetched(url, name);
        });
}

void MainHandlers::OnClearClicked() {
    if (view_.Confirm(std::string(messages::kConfirmClear))) captures_.Clear();
}

void MainHandlers::OnCaptureListDoubleClicked() {
    captures_.CopySelected();
}

void MainHandlers::OnCopyAllCapturesClicked() {
    std::string addresses;
    // One address per line, each ending in a newline. An empty list copies nothing and shows no
    // message.
    for (const CaptureRecord& record : captures_.Rows()) addresses += record.url + "\n";
    if (addresses.empty()) return;
    view_.CopyToClipboard(addresses);
    view_.ShowMessage(std::string(messages::kCopied));
}

void MainHandlers::OnPushCaptureClicked() {
    const std::optional<std::string> url = view_.SelectedCaptureUrl();
    if (!url) return;
    if (view_.SelectedDeviceValue() < 0) {
        view_.ShowMessage(std::string(messages::kChooseRendererFirst));
        return;
    }
    StartPush(SelectedRenderer().value_or(DeviceRecord{}), *url);
}

void MainHandlers::OnForwardToggled(bool on) {
    if (!on) {
        StopForwarding(state_, captures_);
        return;
    }
    const std::optional<DeviceRecord> target = SelectedRenderer();
    std::string_view refusal;
    // Forwarding needs a selected renderer, and StartForwarding refuses the emulated renderer
    // itself. Either refusal unchecks the box and explains why.
    if (!target) {
        refusal = messages::kChooseRendererFirst;
    } else if (!StartForwarding(state_, captures_, view_, *target)) {
        refusal = messages::kNotToOurselves;
    }
    if (refusal.empty()) return;
    view_.SetForwardChecked(false);
    view_.ShowMessage(std::string(refusal));
}

void MainHandlers::OnExportCaptures(const std::string& path) {
    // Only ".json" or ".JSON" give JSON, so a name such as "x.Json" is exported as M3U.
    const bool json = path.ends_with(".json") || path.ends_with(".JSON");
    const std::string text =
        json ? CapturesJsonArray(captures_.Rows()) : CapturesM3u(captures_.Rows());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    // The stream is checked after close, so a failure to open, write or close all report that the
    // export failed.
    view_.ShowMessage(std::string(file ? messages::kExported : messages::kExportFailed));
}

}  // namespace vantrel
