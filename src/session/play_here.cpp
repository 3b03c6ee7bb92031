/*
 * Runs a local MpvPlayer as the emulated renderer's transport, so that controller commands become
 * player calls and the player's state changes come back as renderer playback. Commands (SetUri,
 * Play, Pause, Stop, Seek, volume, mute) update the guarded fields under mutex_ and then call the
 * player; the player's callback enters OnPlayerChanged, which maps its state through PlaybackOf,
 * compares it with published_ and fires the hooks. SetUri arms a paused load that reports STOPPED
 * until Play clears armed_. Pause and Play record wantPaused_ so the reported state follows the
 * command until the player confirms it. The lock is never held across a call into the player,
 * whose callback takes the lock itself.
 */
#include "session/play_here.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "captures/didl_lite.h"

namespace vantrel {
namespace {

using Phase = PlayerState::Phase;

// Idle, Ended and Failed are not under way; Play then reloads the last address instead of
// unpausing.
bool IsUnderWay(Phase phase) {
    return phase == Phase::Loading || phase == Phase::Playing || phase == Phase::Paused;
}

std::optional<double> ReadDecimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole view must parse: an empty view, "1.5x" or a leading "+" gives nothing, because
    // from_chars fails or stops before the end.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string SpeedText(double speed) {
    for (const int denominator : {1, 2, 4}) {
        const double numerator = speed * denominator;
        // The tolerance absorbs floating-point error in the product, so a speed near 1.5 still
        // reads as 3/2.
        if (std::fabs(numerator - std::round(numerator)) < 1e-9) {
            const long whole = std::lround(numerator);
            return denominator == 1 ? std::to_string(whole)
                                    : std::to_string(whole) + "/" + std::to_string(denominator);
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", speed);
    return text;
}

std::optional<double> ReadSpeed(const std::string& text) {
    std::optional<double> speed;
    // Splits at the first slash only: "1/2" gives 0.5, while "1/2/3" leaves "2/3" as the bottom,
    // which does not parse, so nothing is returned.
    if (const size_t slash = text.find('/'); slash != std::string::npos) {
        const auto top = ReadDecimal(std::string_view(text).substr(0, slash));
        const auto bottom = ReadDecimal(std::string_view(text).substr(slash + 1));
        if (top && bottom && *bottom != 0) speed = *top / *bottom;
    } else {
        speed = ReadDecimal(text);
    }
    // from_chars can read "inf" and "nan", so a non-finite value is refused here along with zero,
    // negative and unreadable speeds.
    if (!speed || !std::isfinite(*speed) || *speed <= 0) return std::nullopt;
    return speed;
}

PlayHere::PlayHere(PlayerOptions options, Hooks hooks) : hooks_(std::move(hooks)) {
    // The callback captures this, so OnPlayerChanged can run on the player's thread from here on.
    player_ = std::make_unique<MpvPlayer>(
        std::move(options), [this](const PlayerState& state) { OnPlayerChanged(state); });
}

PlayHere::~PlayHere() {
    player_.reset();  // ends the process and its thread before the members it calls go
}

void PlayHere::NoteCapture(int64_t number, const std::string& url) {
    std::lock_guard lock(mutex_);
    // The map is emptied whole once it holds more than 256 addresses, so it never holds more than
    // 257; noting a known address again keeps the later number.
    if (captures_.size() > 256) captures_.clear();  // only the latest casts matter
    captures_[url] = number;
}

void PlayHere::SetUri(const std::string& uri, const std::string& metadata) {
    // An empty address clears armed_ and any pending wish through Stop instead of loading.
    if (uri.empty()) {  // clears the transport
        Stop();
        return;
    }
    const DidlLiteItem item = ReadDidlLite(metadata);
    const std::string title = item.title.empty() ? TitleOf(uri) : item.title;
    // The player's state is read before taking the lock.
    const PlayerState now = player_->State();
    bool keepPlaying = false;
    {
        std::lock_guard lock(mutex_);
        // A cast while another plays replaces it and plays on, as TVs do.
        keepPlaying = !armed_ && (now.phase == Phase::Loading || now.phase == Phase::Playing);
        armed_ = !keepPlaying;
        title_ = title;
        subtitle_ = item.subtitle;
        // A pending Pause or Play belonged to the previous item.
        wantPaused_.reset();
    }
    player_->Load(uri, title, /*paused=*/!keepPlaying, item.subtitle);
}

void PlayHere::Play(const std::string& speed) {
    const std::optional<double> asked = ReadSpeed(speed);
    const PlayerState now = player_->State();
    std::string title;
    std::string subtitle;
    bool newSpeed = false;
    {
        std::lock_guard lock(mutex_);
        // Every Play carries a Speed, mostly "1": only a change is the
        // controller's wish, so that the user's own speed stays otherwise.
        newSpeed = asked && speed != controllerSpeed_;
        if (newSpeed) controllerSpeed_ = speed;
        armed_ = false;
        wantPaused_ = false;
        title = title_;
        subtitle = subtitle_;
    }
    if (newSpeed) player_->SetSpeed(*asked);
    // When the session is not under way and an address is known, it is reloaded unpaused with the
    // stored title and subtitle.
    if (!IsUnderWay(now.phase) && !now.url.empty()) {
        // After Stop, the end or a failure.
        player_->Load(now.url, title, /*paused=*/false, subtitle);
    } else {
        player_->SetPaused(false);
    }
    // Reports at once, so controllers see PLAYING from wantPaused_ without waiting for the
    // player's own change.
    OnPlayerChanged(player_->State());
}

void PlayHere::Pause() {
    {
        std::lock_guard lock(mutex_);
        // While armed, the item is already paused and reported STOPPED, so Pause changes nothing.
        if (armed_) return;
        wantPaused_ = true;
    }
    player_->SetPaused(true);
    OnPlayerChanged(player_->State());
}

void PlayHere::Stop() {
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
        wantPaused_.reset();
    }
    player_->Stop();
}

void PlayHere::Seek(int seconds) {
    player_->SeekTo(seconds);
}

void PlayHere::SetVolume(int volume) {
    player_->SetVolume(volume);
}

void PlayHere::SetMute(bool mute) {
    player_->SetMute(mute);
}

RendererPlayback PlayHere::Playback() const {
    // State is taken before locking; PlaybackOf needs mutex_ held to read armed_ and wantPaused_.
    const PlayerState state = player_->State();
    std::lock_guard lock(mutex_);
    return PlaybackOf(state);
}

// The caller holds mutex_. Duration is rounded (12.6 s gives 13, none gives 0); position is
// truncated by the cast (12.9 gives 12).
RendererPlayback PlayHere::PlaybackOf(const PlayerState& state) const {
    RendererPlayback playback;
    playback.volume = state.volume;
    playback.mute = state.mute;
    playback.speed = SpeedText(state.speed);
    playback.duration = state.duration ? static_cast<int>(std::lround(*state.duration)) : 0;
    switch (state.phase) {
        case Phase::Idle:
        case Phase::Ended:
            playback.state = "STOPPED";
            break;
        case Phase::Failed:
            playback.state = "STOPPED";
            playback.status = "ERROR_OCCURRED";
            break;
        case Phase::Loading:
            // An armed load is reported STOPPED; a cast that keeps playing is TRANSITIONING.
            playback.state = armed_ ? "STOPPED" : "TRANSITIONING";
            break;
        case Phase::Playing:
        case Phase::Paused: {
            // Until the player confirms a command, the controller is told
            // what it asked for: an event sent right after Pause must not
            // say PLAYING.
            const bool paused = wantPaused_.value_or(state.phase == Phase::Paused);
            playback.state = armed_ ? "STOPPED" : (paused ? "PAUSED_PLAYBACK" : "PLAYING");
            playback.position = armed_ ? 0 : static_cast<int>(state.position);
            break;
        }
    }
    return playback;
}

void PlayHere::OnPlayerChanged(const PlayerState& state) {
    bool transport = false;
    bool rendering = false;
    int64_t capture = 0;
    {
        std::lock_guard lock(mutex_);
        // The player confirmed, or went its own way (the user in its window).
        if (wantPaused_ &&
            (!IsUnderWay(state.phase) || (state.phase == Phase::Paused) == *wantPaused_)) {
            wantPaused_.reset();
        }
        const RendererPlayback now = PlaybackOf(state);
        // Position is not compared, so playback progress alone never fires the changed hook.
        transport = now.state != published_.state || now.status != published_.status ||
                    now.duration != published_.duration || now.speed != published_.speed;
        rendering = now.volume != published_.volume || now.mute != published_.mute;
        published_ = now;
        // capture stays 0 when the address was never noted.
        if (const auto it = captures_.find(state.url); it != captures_.end()) capture = it->second;
    }
    // Hooks run after the lock is released, so a hook may call Playback() without locking mutex_
    // twice; reported fires on every callback, changed only on a difference.
    if ((transport || rendering) && hooks_.changed) hooks_.changed(transport, rendering);
    if (hooks_.reported) hooks_.reported(state, capture);
}

}  // namespace vantrel
