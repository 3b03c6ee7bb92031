#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "captures/capture_record.h"
#include "session/playback_view.h"
#include "session/session_front.h"

namespace vantrel {

// The seam between the program's handlers and the window: everything a
// handler does to a control goes through here, so the handlers' logic runs
// in tests against a recording fake. Implementations may be called from any
// thread; the window's carries calls from other threads over to its own.
// As a session front, ShowMessage is a message box with the caption "信息：",
// an OK button and no icon, and PostToUi runs a task on the window's thread.
class MainView : public SessionFront {
public:
    // The device combo box: item text and value, positions from 0.
    virtual void ClearDeviceCombo() = 0;
    virtual void InsertDeviceItem(int position, const std::string& text, int value) = 0;
    // Changes the text of the item with that value.
    virtual void SetDeviceItemText(int value, const std::string& text) = 0;
    // Removes the item with that value; when it was the current one, no
    // item is current afterwards. Another current item stays current.
    virtual void RemoveDeviceItem(int value) = 0;
    virtual void SelectDevice(int position) = 0;
    // Makes the item with that value current, when there is one.
    virtual void SelectDeviceValue(int value) = 0;
    // The current item's position, or -1 when none is selected.
    virtual int SelectedDeviceIndex() const = 0;
    // The value stored with the current item, or -1 when none is selected.
    virtual int SelectedDeviceValue() const = 0;

    // The address box's text, as typed.
    virtual std::string AddressText() const = 0;
    // Enables "推入" and "打开本地文件", or, while a push runs, disables
    // "打开本地文件" and makes "推入" its cancel button ("正在推送…" shows).
    virtual void SetPushControlsEnabled(bool enabled) = 0;
    // The Open File dialog: the chosen file's full path, or nothing.
    virtual std::optional<std::string> ChooseFile() = 0;

    // The capture table (序号, 标题 shown escaped, 地址, 来源, 时间) shows the
    // rows the session appends; what the controller sent before the address
    // was rewritten, and its User-Agent, show on demand (a tooltip).
    // The "转推" check box, as the handlers leave it.
    virtual void SetForwardChecked(bool checked) = 0;
    // Beside it: the renderer casts are passed on to ("转推到：…"), or why
    // none is; empty while 转推 is off.
    virtual void SetForwardTarget(const std::string& text) = 0;
    // Under "本机播放": which player the phone's position comes from, or
    // empty while neither plays.
    virtual void SetPositionSource(const std::string& text) = 0;
    // How the player here shows its picture in this window (where it draws,
    // whether it can show one at all).
    virtual PlayerOptions PlayerSurface() const = 0;
    virtual void ClearCaptureList() = 0;
    // The address of the selected row, or nothing when no row is selected.
    virtual std::optional<std::string> SelectedCaptureUrl() const = 0;
    // The number of the selected row, or nothing.
    virtual std::optional<int64_t> SelectedCaptureNumber() const = 0;
    virtual void CopyToClipboard(const std::string& text) = 0;

    // The start/stop button's caption: "启动" or "停止".
    virtual std::string StartStopCaption() const = 0;
    virtual void SetStartStopCaption(const std::string& caption) = 0;

    // The push page's playback area for the selected renderer.
    virtual void ShowPlayback(const PlaybackView& playback) = 0;

    // The status line's text about the search for renderers.
    virtual void SetSearchStatus(const std::string& text) = 0;

    // "添加设备…": asks for a renderer's address (its description URL, or
    // IP[:port]); nothing when the user cancels.
    virtual std::optional<std::string> AskDeviceAddress() = 0;

    // Asks a yes-or-no question; true for yes.
    virtual bool Confirm(const std::string& question) = 0;
};

}  // namespace vantrel
