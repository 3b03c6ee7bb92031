#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/window/background_worker.h"
#include "app/window/main_view.h"
#include "control/push.h"
#include "devices/device_record.h"
#include "session/session.h"

namespace vantrel {

// What the window's controls do. One method per event; the window calls them
// on the user-interface thread and knows nothing of what they do. Network
// work runs on the worker; its messages come back to the window's thread.
class MainHandlers {
public:
    MainHandlers(Session& session, MainView& view)
        : session_(session), view_(view), worker_(view) {}

    // "N": empty the device combo box, then search again.
    void OnRediscoverClicked();
    // "推入": push the address box's text to the selected renderer, read as
    // the command line reads it (a local path is published, "host:port/…"
    // gets "http://"); what cannot be pushed is refused with its reason
    // before anything is sent. While a push runs, "推入" cancels it ("已取消推送").
    void OnPushClicked();
    // "打开本地文件": choose a file, publish it and push it.
    void OnOpenFileClicked();
    // Files dropped on the window, "\r\n" between two paths: one is published.
    void OnFileDropped(const std::string& paths);
    // Serves `path` at "/1" on the file server and pushes its address to the
    // selected renderer; `remember`: offered among the recent addresses
    // once it played.
    void PublishLocalFile(const std::string& path, bool remember = false);
    // "启动"/"停止": start or stop the emulated renderer.
    void OnStartStopClicked();
    // "主动获取": list what the selected renderer is playing; after a push or
    // query under way, in turn.
    void OnFetchCurrentClicked();
    // "清空": after a confirmation, empty the capture list and the history,
    // and restart the numbering.
    void OnClearClicked();
    // Double-click on the capture list, or its menu's "复制地址": copy the
    // selected address.
    void OnCaptureListDoubleClicked();
    // The capture list's menu: "复制全部" copies every address, one per line.
    void OnCopyAllCapturesClicked();
    // "复制真实地址", "复制字幕地址": the selected capture's real address
    // inside a wrapped one, its subtitle's address.
    void OnCopyInnerAddressClicked();
    void OnCopySubtitleClicked();
    // "检查地址": the selected capture's address checked off the window's
    // thread; its row says "检查中…" meanwhile, then how it was found.
    void OnCheckCaptureClicked();
    // "推送到当前设备": push the selected capture to the renderer chosen on
    // the push page.
    void OnPushCaptureClicked();
    // "导出" to `path`: an M3U playlist, or JSON for a path ending in ".json".
    void OnExportCaptures(const std::string& path);
    // "转推" checked or cleared: pass every cast on to the renderer chosen
    // on the push page, or stop.
    void OnForwardToggled(bool on);
    // "本机播放" checked or cleared: every cast plays here too, or no longer.
    void OnPlayHereToggled(bool on);
    // The capture menu's "在播放器中打开": the selected address plays in the
    // player here, whatever 本机播放 says.
    void OnOpenCaptureInPlayer();
    // The capture menu's "录制/下载": the selected capture is recorded into
    // the videos folder, with the request headers kept for its server.
    // `inner`: "录制真实地址", the real address inside a wrapped one.
    void OnRecordCaptureClicked(bool inner = false);
    // "停止录制": the selected capture's recording stops, keeping what came.
    void OnStopRecordingClicked();
    // "自动录制新投屏" checked or cleared: every new cast is recorded too.
    void OnAutoRecordToggled(bool on);
    // The player's speed, chosen in its window or remembered: 0.5–2.
    void SetPlayerSpeed(double speed);
    double PlayerSpeed() const { return playerSpeed_; }
    // The push page's renderer changed: 转推, when checked, follows it.
    void OnRendererSelected();
    // "添加设备…": asks for a renderer's address and adds the renderer found
    // there (listed, marked and remembered); says why when there is none.
    void OnAddDeviceClicked();
    // "网络接口": discovery starts over on the interface of that name (empty:
    // every one).
    void OnInterfaceChosen(const std::string& name);

    // Stops the emulated renderer; its server waits for requests in progress.
    void StopRenderer();
    CaptureList& Captures() { return session_.Captures(); }

    // Ends network work in progress; called before the state is released.
    void CancelWork() { worker_.CancelAndJoin(); }
    bool Busy() const { return worker_.Busy(); }

    // Set when the device box exists: empties the registry and searches.
    std::function<void()> rediscover;
    // Told the uuid of each renderer the user added, once it is listed.
    std::function<void(const std::string& uuid)> onDeviceAdded;
    // Told every address "推入" pushed successfully, for the recent addresses.
    std::function<void(const std::string& address)> onAddressPushed;
    // The push options the user has chosen, as they stand now: for an
    // address, the relay step and the headers kept for its host. The lookup
    // holds copies, so that 转推's thread may use it. Unset: chosen per
    // renderer, no headers.
    using PushOptionsLookup = std::function<PushOptions(const std::string& address)>;
    std::function<PushOptionsLookup()> pushOptions;

private:
    PushOptions PushOptionsFor(const std::string& address) const {
        return pushOptions ? pushOptions()(address) : PushOptions{};
    }

    void StartPush(const DeviceRecord& renderer, const std::string& mediaAddress,
                   const std::string& title = {}, bool remember = false);
    // Runs `push` on the worker; `remembered`, when the push succeeded, goes
    // to onAddressPushed.
    void RunPush(std::function<MediaPushResult(const std::atomic<bool>& cancel)> push,
                 std::string remembered = {});
    // The renderer selected in the device box, if any.
    std::optional<DeviceRecord> SelectedRenderer() const;
    // The capture of the selected row.
    std::optional<CaptureRecord> SelectedCapture() const;
    // Passes casts on to the selected renderer, or to none while none is.
    void ForwardToSelected();
    // "转推到：" and the target's name as the device box shows it.
    std::string ForwardTargetName(const DeviceRecord& target) const;
    // Says which player answers the phone's questions on position.
    void ShowPositionSource();

    Session& session_;
    MainView& view_;
    BackgroundWorker worker_;
    bool forwarding_ = false;       // 转推 is checked
    bool pushing_ = false;          // a push runs: "推入" cancels it
    bool cancelRequested_ = false;  // the user cancelled the push under way
    double playerSpeed_ = 1;
    std::string positionSource_;  // what the window says of it
};

}  // namespace vantrel
