#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "captures/capture_record.h"
#include "media/mpv_player.h"
#include "session/failure_text.h"
#include "support/failure.h"
#include "support/words.h"

namespace vantrel {

// What the session needs of the front that shows it (the window or the
// command line). Callable from any thread; a front carries what it shows
// over to its own thread.
class SessionFront {
public:
    virtual ~SessionFront() = default;

    // Runs `task` on the front's thread later, in posting order; never waits.
    virtual void PostToUi(std::function<void()> task) = 0;
    // Runs `task` on the front's thread once `delay` has passed.
    virtual void PostToUiAfter(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    // The language the front shows, for details the session words itself.
    virtual Language Speaks() const = 0;
    // Tells the user something the program says (messages.h) in the front's
    // language, followed by `detail` (a path, the system's reason) when given.
    virtual void Tell(const Words& message, const std::string& detail) = 0;
    void Tell(const Words& message) { Tell(message, {}); }
    // Tells the user a text already in words (the system's own, a composed line).
    virtual void ShowMessage(const std::string& text) = 0;
    // Tells the user that `task` failed and why, in the front's language
    // (FailureText).
    virtual void ShowFailure(const Failure& failure, FailedTask task) = 0;

    // A capture, numbered and kept: the address a controller cast (or that
    // "主动获取" read), its title, the phone that sent it and when.
    virtual void AppendCaptureRow(const CaptureRecord& record) = 0;
    // How passing capture `number` on went ("完成", "推送失败：…").
    virtual void SetCaptureOutcome(int64_t number, const std::string& outcome) = 0;
    // Capture `number`'s recording: `text` says how it goes ("录制中：…",
    // "已录制：…"), `recording` what the history keeps of it.
    virtual void ShowRecording(int64_t /*number*/, const std::string& /*text*/,
                               const CaptureRecording& /*recording*/) {}
    // The player here ("本机播放") changed: started, paused, ended, failed.
    virtual void ShowPlayerState(const PlayerState& /*state*/) {}
    // How capture `number`'s address was found ("可访问（200）"), or that
    // it is being checked; `text` is in the front's language.
    virtual void ShowAddressCheck(int64_t /*number*/, const std::string& /*text*/,
                                  const AddressCheck& /*check*/) {}
};

}  // namespace vantrel
