#include "app/main_handlers.h"

#include "app/discovery.h"
#include "app/file_publishing.h"
#include "app/messages.h"
#include "control/local_file.h"
#include "control/media_query.h"
#include "control/push.h"
#include "renderer/renderer_documents.h"
#include "renderer/renderer_endpoints.h"

namespace vantrel {

void MainHandlers::OnRediscoverClicked() {
    view_.ClearDeviceCombo();
    if (rediscover) rediscover();
}

void MainHandlers::OnPushClicked() {
    // The item's value is its record number: it stays right even when an
    // item of an emptied list was dropped before it.
    const int position = view_.SelectedDeviceValue();
    if (position < 0) return;  // no renderer: nothing to do
    StartPush(CopyDeviceRecord(RegistryOf(state_), position), view_.AddressText());
}

void MainHandlers::StartPush(const KvMap& record, const std::string& mediaAddress) {
    view_.SetPushControlsEnabled(false);
    const bool started = worker_.Run(
        [record, mediaAddress](const std::atomic<bool>& cancel) {
            const PushResult result = PushToRecord(record, mediaAddress, &cancel);
            return result.ok ? std::string(messages::kDone)
                             : std::string(messages::kPushFailedPrefix) + result.reason;
        },
        [this](const std::string& message) {
            view_.SetPushControlsEnabled(true);
            view_.ShowMessage(message);
        });
    if (!started) view_.SetPushControlsEnabled(true);
}

void MainHandlers::OnOpenFileClicked() {
    if (const std::optional<std::string> path = view_.ChooseFile()) PublishLocalFile(*path);
}

void MainHandlers::OnFileDropped(const std::string& paths) {
    if (paths.find("\r\n") != std::string::npos) {
        view_.ShowMessage(std::string(messages::kOneFileOnly));
        return;
    }
    PublishLocalFile(paths);
}

void MainHandlers::PublishLocalFile(const std::string& path) {
    if (view_.SelectedDeviceValue() < 0) return;  // no renderer: nothing at all
    if (!IsReadableFile(path)) {
        view_.ShowMessage(std::string(messages::kFileUnreadable));
        return;
    }
    if (!state_.fileServer.IsRunning()) {
        view_.ShowMessage(std::string(messages::kFileServerFailed));
        return;
    }
    const KvMap record = CopyDeviceRecord(RegistryOf(state_), view_.SelectedDeviceValue());
    StartPush(record, PublishForRenderer(state_, record, path));
}

namespace {

constexpr std::string_view kStartCaption = "启动";
constexpr std::string_view kStopCaption = "停止";

}  // namespace

void MainHandlers::OnStartStopClicked() {
    if (view_.StartStopCaption() != kStartCaption) {
        StopRenderer();
        view_.SetStartStopCaption(std::string(kStartCaption));
        return;
    }
    const bool started = StartEmulatedRenderer(
        state_, [this](const std::string& url, const std::string& controller) {
            captures_.OnMediaCaptured(url, controller);
        });
    if (!started) {
        view_.ShowMessage(std::string(messages::kFileServerFailed));
        return;
    }
    view_.SetStartStopCaption(std::string(kStopCaption));
}

void MainHandlers::StopRenderer() {
    StopEmulatedRenderer(state_);
}

void MainHandlers::OnFetchCurrentClicked() {
    const KvMap record = CopyDeviceRecord(RegistryOf(state_), view_.SelectedDeviceValue());
    worker_.Run(
        [record](const std::atomic<bool>& cancel) { return FetchCurrentMedia(record, &cancel); },
        [this](const std::string& url) {
            if (!url.empty()) captures_.AddCaptureRow(url);
        });
}

void MainHandlers::OnClearClicked() {
    captures_.Clear();
}

void MainHandlers::OnCaptureListDoubleClicked() {
    captures_.CopySelected();
}

}  // namespace vantrel
