#include "media/mpv_player.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <thread>

#include "platform/child_spawn.h"
#include "platform/json_text.h"
#include "platform/text_search.h"
#include "platform/unique_fd.h"

namespace vantrel {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// After "quit", how long the player has to go before it is killed.
constexpr auto kQuitWait = 1s;
// mpv's lines are short; one longer than this (a hostile title in a log
// line) is dropped, not kept growing.
constexpr size_t kMaxLineBytes = 1 << 20;
constexpr size_t kKeptMessages = 3;
// How long a failed load waits for mpv's log lines that say why.
constexpr auto kLogWait = 300ms;
constexpr size_t kMaxMessageBytes = 300;

// Network addresses only: a controller must not make the player open local
// files or mpv's own protocols (lavfi://, edl://, av://).
bool IsPlayableAddress(const std::string& url) {
    const std::string lower = AsciiLower(url.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

// One IPC command line (without its request number yet).
template <typename... Words>
std::string Command(const Words&... words) {
    Json list = Json::array();
    (list.push_back(Json(words)), ...);
    Json command = Json::object();
    command["command"] = std::move(list);
    return command.dump();
}

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

double PlayerSpeedWithin(double speed) {
    if (!std::isfinite(speed)) return 1;
    return speed < 0.5 ? 0.5 : (speed > 2 ? 2 : speed);
}

struct MpvPlayer::Process {
    pid_t pid = -1;
    UniqueFd socket;
    std::thread reader;
    // Set by the owner on the way out: the end that follows is no failure.
    std::atomic<bool> quitting{false};
    std::atomic<bool> killed{false};
    std::atomic<bool> hung{false};                    // killed for not answering
    Clock::time_point quitAt;                         // guarded by the player's mutex_
    int64_t nextRequest = 1;                          // guarded by the player's mutex_
    std::map<int64_t, Clock::time_point> unanswered;  // guarded by the player's mutex_
    int64_t loadRequest = 0;             // guarded: the loadfile of the current address
    int64_t entry = -1;                  // guarded: its playlist entry, once mpv said
    bool paused = false;                 // guarded: mpv's pause property
    std::deque<std::string> messages;    // guarded: mpv's last warnings for this load
    std::optional<std::string> failure;  // guarded: the load failed, not yet told (mpv's word)
    Clock::time_point failedAt;          // guarded

    void Kill() {
        if (!killed.exchange(true)) ::kill(-pid, SIGKILL);
    }
};

MpvPlayer::MpvPlayer(PlayerOptions options, Listener listener)
    : options_(std::move(options)), listener_(std::move(listener)) {}

MpvPlayer::~MpvPlayer() {
    std::unique_lock lock(mutex_);
    EndProcess(lock);
    std::vector<std::unique_ptr<Process>> ended = std::move(ended_);
    lock.unlock();
    for (auto& process : ended)
        if (process->reader.joinable()) process->reader.join();
}

bool MpvPlayer::EnsureProcess(std::unique_lock<std::mutex>& lock) {
    if (process_ && !process_->killed) {
        // A player that died a moment ago may not have been noticed by its
        // reader yet: its end of the socket tells.
        pollfd peer{process_->socket.Get(), POLLRDHUP, 0};
        const bool gone =
            ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR));
        if (!gone) return true;
    }
    // Finished readers are joined here, outside the lock.
    std::vector<std::unique_ptr<Process>> ended = std::move(ended_);
    if (process_) ended.push_back(std::move(process_));
    lock.unlock();
    for (auto& process : ended)
        if (process->reader.joinable()) process->reader.join();
    ended.clear();
    lock.lock();
    if (process_) return true;  // another caller started one meanwhile

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);
    std::vector<std::string> argv = {
        options_.program, "--idle=yes", "--no-terminal", "--input-ipc-client=fd://3",
        // yt-dlp would fetch any address a controller names
        "--ytdl=no", "--keep-open=no", "--volume-max=100",
        "--volume=" + std::to_string(state_.volume), "--mute=" + YesNo(state_.mute),
        "--speed=" + Number(state_.speed), "--audio-fallback-to-null=yes",
        // segments and keys of a playlist come over the network only
        "--demuxer-lavf-o-add=protocol_whitelist=[http,https,tls,tcp,"
        "crypto,httpproxy]",
        "--title=${media-title}"};
    if (options_.ignoreUserConfig) argv.push_back("--no-config");
    if (options_.nullAudio) argv.push_back("--ao=null");
    if (!options_.video) {
        argv.insert(argv.end(), {"--vid=no", "--vo=null", "--force-window=no"});
    } else {
        argv.push_back("--force-window=yes");
        if (options_.windowId) {
            // Our window has the controls and takes the keys and the mouse.
            // Only some outputs draw into another's window; without OpenGL
            // (a virtual machine, Xvfb) the X11 ones still do.
            argv.insert(argv.end(),
                        {"--wid=" + std::to_string(*options_.windowId), "--vo=gpu,xv,x11,",
                         "--input-cursor=no", "--input-vo-keyboard=no", "--osc=no"});
        } else if (!options_.geometry.empty()) {
            argv.push_back("--geometry=" + options_.geometry);
        }
    }
    argv.insert(argv.end(), options_.extraArguments.begin(), options_.extraArguments.end());
    UniqueFd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    const pid_t pid = SpawnChild(argv, devNull.Get(), devNull.Get(), theirs.Get());
    if (pid < 0) return false;
    auto process = std::make_unique<Process>();
    process->pid = pid;
    process->socket = std::move(ours);
    Process* raw = process.get();
    process_ = std::move(process);
    raw->reader = std::thread([this, raw] { Read(raw); });
    for (const char* property : {"pause", "time-pos", "duration", "volume", "mute", "speed"})
        Send(Command("observe_property", 1, property));
    Send(Command("request_log_messages", "warn"));
    return true;
}

void MpvPlayer::EndProcess(std::unique_lock<std::mutex>& lock) {
    if (!process_) return;
    std::unique_ptr<Process> process = std::move(process_);
    process->quitting = true;
    process->quitAt = Clock::now();
    const std::string quit = "{\"command\":[\"quit\"]}\n";
    ::send(process->socket.Get(), quit.data(), quit.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    lock.unlock();
    if (process->reader.joinable()) process->reader.join();
    lock.lock();
}

void MpvPlayer::Send(const std::string& line) {
    if (!process_ || process_->killed) return;
    Process& process = *process_;
    const int64_t id = process.nextRequest++;
    std::string text = line;
    // Each command carries its number, so that its answer can be matched.
    text.insert(text.size() - 1, ",\"request_id\":" + std::to_string(id));
    text += '\n';
    process.unanswered[id] = Clock::now();
    const ssize_t sent =
        ::send(process.socket.Get(), text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full socket means the player no longer reads: it hangs. A socket
    // whose other end is gone is a player that ended: its reader says so.
    if (sent != static_cast<ssize_t>(text.size()) &&
        !(sent < 0 && (errno == EPIPE || errno == ECONNRESET))) {
        process.hung = true;
        process.Kill();
    }
}

bool MpvPlayer::Load(const std::string& url, const std::string& title, bool paused,
                     const std::string& subtitle) {
    std::unique_lock lock(mutex_);
    state_.url = url;
    state_.title = title;
    state_.position = 0;
    state_.duration.reset();
    state_.problem.clear();
    state_.trouble = PlayerState::Trouble::None;
    ++state_.load;
    bool started = false;
    if (!IsPlayableAddress(url)) {
        state_.trouble = PlayerState::Trouble::NotPlayable;
    } else if (!EnsureProcess(lock)) {
        state_.trouble = PlayerState::Trouble::NotStarted;
    } else {
        started = true;
    }
    if (!started) {
        state_.phase = PlayerState::Phase::Failed;
        lock.unlock();
        Notify();
        return false;
    }
    state_.phase = PlayerState::Phase::Loading;
    process_->entry = -1;
    process_->messages.clear();
    process_->failure.reset();
    // process_->paused follows mpv's own notifications only: a pause set and
    // cleared in quick succession is never notified at all.
    Send(Command("set_property", "force-media-title", title.empty() ? url : title));
    Send(Command("set_property", "pause", paused));
    // The cast's own subtitle with the file it belongs to. "append" adds one
    // item as it is: a list "set" would split the address at its colons.
    Send(Command("change-list", "sub-files", "clr", ""));
    if (!subtitle.empty() && IsPlayableAddress(subtitle))
        Send(Command("change-list", "sub-files", "append", subtitle));
    process_->loadRequest = process_->nextRequest;
    Send(Command("loadfile", url, "replace"));
    lock.unlock();
    Notify();
    return true;
}

void MpvPlayer::SetPaused(bool paused) {
    std::unique_lock lock(mutex_);
    Send(Command("set_property", "pause", paused));
}

void MpvPlayer::TogglePause() {
    std::unique_lock lock(mutex_);
    Send(Command("cycle", "pause"));
}

void MpvPlayer::Stop() {
    std::unique_lock lock(mutex_);
    Send(Command("stop"));
    const bool changed = state_.phase != PlayerState::Phase::Idle;
    state_.phase = PlayerState::Phase::Idle;
    state_.position = 0;
    lock.unlock();
    if (changed) Notify();
}

void MpvPlayer::SeekTo(double seconds) {
    std::unique_lock lock(mutex_);
    if (seconds < 0) seconds = 0;
    Send(Command("seek", seconds, "absolute"));
    state_.position = seconds;  // answered at once; the player's own position follows
}

void MpvPlayer::SetVolume(int volume) {
    std::unique_lock lock(mutex_);
    volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    Send(Command("set_property", "volume", volume));
    state_.volume = volume;
}

void MpvPlayer::SetMute(bool mute) {
    std::unique_lock lock(mutex_);
    Send(Command("set_property", "mute", mute));
    state_.mute = mute;
}

void MpvPlayer::SetSpeed(double speed) {
    std::unique_lock lock(mutex_);
    speed = PlayerSpeedWithin(speed);
    Send(Command("set_property", "speed", speed));
    state_.speed = speed;
}

void MpvPlayer::SetWindow(std::optional<uint64_t> windowId) {
    std::lock_guard lock(mutex_);
    options_.windowId = windowId;
}

PlayerState MpvPlayer::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

pid_t MpvPlayer::ProcessId() const {
    std::lock_guard lock(mutex_);
    return process_ && !process_->killed ? process_->pid : -1;
}

void MpvPlayer::Notify() {
    if (!listener_) return;
    std::lock_guard order(notifyMutex_);
    listener_(State());
}

void MpvPlayer::Read(Process* process) {
    std::string pending;
    char buffer[65536];
    bool open = true;
    while (open) {
        pollfd waiter{process->socket.Get(), POLLIN, 0};
        const int ready = ::poll(&waiter, 1, 200);
        if (ready > 0) {
            const ssize_t n = ::recv(process->socket.Get(), buffer, sizeof buffer, 0);
            if (n > 0) {
                pending.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                open = false;
            }
        } else if (ready < 0 && errno != EINTR) {
            open = false;
        }
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            Handle(process, pending.substr(start, end - start));
        pending.erase(0, start);
        if (pending.size() > kMaxLineBytes) pending.clear();

        std::unique_lock lock(mutex_);
        const auto now = Clock::now();
        if (process->failure && process_.get() == process && now - process->failedAt > kLogWait) {
            FailLocked(*process);
            lock.unlock();
            Notify();
            lock.lock();
        }
        const bool overdue = !process->unanswered.empty() &&
                             now - process->unanswered.begin()->second > options_.answerWait;
        if (overdue) process->hung = true;
        if (overdue || (process->quitting && now - process->quitAt > kQuitWait)) process->Kill();
    }
    int status = 0;
    // The socket closed: the player is going. Give it a moment, then make sure.
    for (int waited = 0; ::waitpid(process->pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 20) process->Kill();
        if (waited >= 20) {
            while (::waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    // Kill the rest of its group too (a helper it started).
    if (!process->killed.exchange(true)) ::kill(-process->pid, SIGKILL);

    std::unique_lock lock(mutex_);
    if (process->quitting || process_.get() != process) return;
    state_.phase = PlayerState::Phase::Failed;
    state_.trouble = process->hung ? PlayerState::Trouble::Hung : PlayerState::Trouble::Crashed;
    state_.problem = WaitStatusText(status);
    // Joined by the next start or the destructor.
    ended_.push_back(std::move(process_));
    lock.unlock();
    Notify();
}

void MpvPlayer::FailLocked(Process& process) {
    state_.phase = PlayerState::Phase::Failed;
    state_.trouble = PlayerState::Trouble::Media;
    std::string why;
    for (const std::string& said : process.messages) why += (why.empty() ? "" : "; ") + said;
    state_.problem = why.empty() ? *process.failure : why;
    process.failure.reset();
}

void MpvPlayer::Handle(Process* process, const std::string& line) {
    const Json message = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return;
    std::unique_lock lock(mutex_);
    if (process_.get() != process) return;  // an old player's last words
    const PlayerState before = state_;
    using Phase = PlayerState::Phase;
    const auto text = [&message](const char* key) -> std::string {
        const auto it = message.find(key);
        return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto integer = [&message](const char* key) -> std::optional<int64_t> {
        const auto it = message.find(key);
        if (it == message.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<int64_t>();
    };
    if (const auto id = integer("request_id"); id && message.contains("error")) {
        const int64_t request = *id;
        process->unanswered.erase(request);
        const auto data = message.find("data");
        if (request == process->loadRequest && data != message.end() && data->is_object()) {
            const auto entry = data->find("playlist_entry_id");
            if (entry != data->end() && entry->is_number_integer())
                process->entry = entry->get<int64_t>();
        }
        return;
    }
    const std::string event = text("event");
    const bool current = process->entry >= 0;
    if (event == "property-change") {
        const std::string name = text("name");
        const auto data = message.find("data");
        const bool hasData = data != message.end();
        if (name == "pause" && hasData && data->is_boolean()) {
            process->paused = data->get<bool>();
            if (state_.phase == Phase::Playing || state_.phase == Phase::Paused)
                state_.phase = process->paused ? Phase::Paused : Phase::Playing;
        } else if (name == "time-pos" && hasData && data->is_number()) {
            if (current && state_.phase != Phase::Idle) state_.position = data->get<double>();
        } else if (name == "duration") {
            if (current) {
                state_.duration = hasData && data->is_number()
                                      ? std::optional<double>(data->get<double>())
                                      : std::nullopt;
            }
        } else if (name == "volume" && hasData && data->is_number()) {
            state_.volume = static_cast<int>(std::lround(data->get<double>()));
        } else if (name == "mute" && hasData && data->is_boolean()) {
            state_.mute = data->get<bool>();
        } else if (name == "speed" && hasData && data->is_number()) {
            state_.speed = data->get<double>();
        }
    } else if ((event == "file-loaded" || event == "playback-restart") && current) {
        if (state_.phase == Phase::Loading)
            state_.phase = process->paused ? Phase::Paused : Phase::Playing;
    } else if (event == "end-file" && current &&
               integer("playlist_entry_id").value_or(-1) == process->entry) {
        const std::string reason = text("reason");
        if (reason == "eof") {
            state_.phase = Phase::Ended;
        } else if (reason == "error") {
            // mpv's log lines may come just after the end ("http: HTTP error
            // 404"): the failure is told once they are in, or a moment later
            // with mpv's own short word ("loading failed").
            process->failure = text("file_error");
            process->failedAt = Clock::now();
        }
    } else if (event == "log-message") {
        std::string said = text("text");
        while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
        if (said.size() > kMaxMessageBytes) said.resize(kMaxMessageBytes);
        // The outputs' complaints (an X server without Xvideo, a missing
        // sound card) are mpv trying its fallbacks, not why a media failed;
        // a demuxer repeats itself.
        const std::string prefix = text("prefix");
        const bool output = prefix.starts_with("vo") || prefix.starts_with("ao");
        if (!said.empty() && !output &&
            std::find(process->messages.begin(), process->messages.end(), said) ==
                process->messages.end()) {
            process->messages.push_back(said);
            if (process->messages.size() > kKeptMessages) process->messages.pop_front();
        }
    }
    if (process->failure && !process->messages.empty()) FailLocked(*process);
    const bool changed = before.phase != state_.phase || before.volume != state_.volume ||
                         before.mute != state_.mute || before.speed != state_.speed ||
                         before.duration != state_.duration;
    lock.unlock();
    if (changed) Notify();
}

}  // namespace vantrel
