#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// How the player process is started.
struct PlayerOptions {
    std::string program = "mpv";
    // False: sound only, no window (--no-video, or no display at all).
    bool video = true;
    // The X11 window to draw the picture in (the window's player window);
    // none: mpv opens a window of its own.
    std::optional<uint64_t> windowId;
    // Always the null audio output (tests, benchmarks). Otherwise the
    // system's output, or the null one where none can be opened (a headless
    // box), so that the position still advances.
    bool nullAudio = false;
    // Read no mpv configuration of the user (tests).
    bool ignoreUserConfig = false;
    // "WxH+X+Y" for a window of its own.
    std::string geometry;
    // More mpv options (tests: a second IPC socket standing for the user's
    // own keys in the player window).
    std::vector<std::string> extraArguments;
    // A player that leaves a command unanswered this long hangs: it is
    // killed, like one that crashed. Generous: a loaded machine starts mpv
    // slowly, and a stream being opened does not hold its answers up.
    std::chrono::milliseconds answerWait{10000};
};

// What the player is doing, as it last said.
struct PlayerState {
    enum class Phase { Idle, Loading, Playing, Paused, Ended, Failed };
    Phase phase = Phase::Idle;
    std::string url;
    std::string title;
    double position = 0;
    std::optional<double> duration;
    int volume = 100;
    bool mute = false;
    double speed = 1;
    // Failed: why, and in the player's words (what it logged, how it ended).
    enum class Trouble { None, NotPlayable, NotStarted, Crashed, Hung, Media };
    Trouble trouble = Trouble::None;
    std::string problem;
    // Counts the addresses loaded, so that a listener tells one load from
    // the next.
    uint64_t load = 0;
};

// mpv as a child process of its own, driven over its JSON IPC on a socket
// pair, its state followed by property observation. Media from the network
// is hostile: whatever the player does (crash, hang, exit), only the child
// goes; the next Load starts a new one. Only http and https addresses are
// played (no local files or mpv's own protocols for a controller to name).
//
// Threads: every call from any thread; the listener runs on the player's
// reader thread, for changes of phase, volume, mute and speed (not of the
// position) and must not call back into the player. The destructor ends the
// process and joins the thread.
class MpvPlayer {
public:
    using Listener = std::function<void(const PlayerState&)>;

    MpvPlayer(PlayerOptions options, Listener listener);
    ~MpvPlayer();
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Plays `url` titled `title` (paused at its start with `paused`), with
    // the subtitle file at the address `subtitle` when given, in place of
    // anything playing, starting the player process when none runs. False,
    // with the state Failed and why, when it cannot.
    bool Load(const std::string& url, const std::string& title, bool paused = false,
              const std::string& subtitle = {});
    void SetPaused(bool paused);
    void TogglePause();
    // Back to idle; the address is kept in the state.
    void Stop();
    void SeekTo(double seconds);
    void SetVolume(int volume);  // 0–100
    void SetMute(bool mute);
    // 0.5–2; a speed outside that is brought within it.
    void SetSpeed(double speed);
    // Draws in this window from the next start of the process.
    void SetWindow(std::optional<uint64_t> windowId);

    PlayerState State() const;
    // The running process, or -1.
    pid_t ProcessId() const;

private:
    struct Process;
    void Send(const std::string& line);
    bool EnsureProcess(std::unique_lock<std::mutex>& lock);
    void EndProcess(std::unique_lock<std::mutex>& lock);
    void Read(Process* process);
    void Handle(Process* process, const std::string& line);
    // The current load failed: Failed, with mpv's words for why.
    void FailLocked(Process& process);
    void Notify();

    mutable std::mutex mutex_;
    PlayerOptions options_;                        // guarded by mutex_
    Listener listener_;                            // set at construction
    PlayerState state_;                            // guarded by mutex_
    std::unique_ptr<Process> process_;             // guarded by mutex_
    std::vector<std::unique_ptr<Process>> ended_;  // guarded by mutex_: to be joined
    std::mutex notifyMutex_;                       // one listener call at a time, in order
};

// The speed a controller or the user asked for, within 0.5–2.
double PlayerSpeedWithin(double speed);

}  // namespace vantrel
