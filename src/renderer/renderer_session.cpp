/*
 * Keeps a pretended player's state under one mutex and passes each transport command on to an
 * attached real player, if there is one. Each command first updates the pretended fields in a
 * short locked block. It then fetches the player through Player() and calls it after the lock is
 * released. Queries go through Current(), which answers from the real player when one is attached
 * and otherwise builds the answer from the pretended fields.
 */
#include "renderer/renderer_session.h"

#include <cstdio>

#include "platform/html_escape.h"

namespace vantrel {

// Leaves any attached player attached. playingSince_ is not reset, because state_ becomes STOPPED
// and Play sets it again before PositionLocked reads it.
void RendererSession::Reset() {
    std::lock_guard lock(mutex_);
    state_ = "STOPPED";
    uri_.clear();
    nextUri_.clear();
    nextMetadata_.clear();
    playedSeconds_ = 0;
    volume_ = 50;
    mute_ = false;
}

// The caller holds mutex_. While PLAYING, the position is the banked seconds plus the whole
// seconds since playingSince_: banked 10, running 3.7 s more, gives 13.
int RendererSession::PositionLocked() const {
    if (state_ != "PLAYING") return playedSeconds_;
    const auto running = std::chrono::steady_clock::now() - playingSince_;
    return playedSeconds_ +
           static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(running).count());
}

void RendererSession::AttachPlayer(std::shared_ptr<RendererPlayer> player) {
    std::lock_guard lock(mutex_);
    player_ = std::move(player);
}

// Hands out a copy of the pointer, so callers can use the player after the lock is released even
// if AttachPlayer replaces it meanwhile.
std::shared_ptr<RendererPlayer> RendererSession::Player() const {
    std::lock_guard lock(mutex_);
    return player_;
}

// The pretended player keeps its own state even while a real one is
// attached, so that detaching leaves a consistent one; the real player is
// called outside the lock (it may take a moment to start).
void RendererSession::SetUri(const std::string& uri, const std::string& metadata) {
    {
        std::lock_guard lock(mutex_);
        uri_ = uri;
        nextUri_.clear();  // a new current item drops the queued one
        nextMetadata_.clear();
        playedSeconds_ = 0;
        playingSince_ = std::chrono::steady_clock::now();
        // A playing renderer stays PLAYING on the new address, with its position restarted at 0
        // above; any other state becomes STOPPED.
        if (state_ != "PLAYING") state_ = "STOPPED";
    }
    if (const auto player = Player()) player->SetUri(uri, metadata);
}

void RendererSession::SetNextUri(const std::string& uri, const std::string& metadata) {
    std::lock_guard lock(mutex_);
    nextUri_ = uri;
    nextMetadata_ = metadata;
}

std::pair<std::string, std::string> RendererSession::NextUri() const {
    std::lock_guard lock(mutex_);
    return {nextUri_, nextMetadata_};
}

void RendererSession::PlayNext() {
    // SetUri clears the queued item, so a second PlayNext without a new SetNextUri does nothing.
    const auto [uri, metadata] = NextUri();
    if (!uri.empty()) SetUri(uri, metadata);
}

void RendererSession::Play(const std::string& speed) {
    {
        std::lock_guard lock(mutex_);
        // A repeated Play while already playing keeps playingSince_, so the running position is
        // not lost.
        if (state_ != "PLAYING") {
            state_ = "PLAYING";
            playingSince_ = std::chrono::steady_clock::now();
        }
    }
    if (const auto player = Player()) player->Play(speed);
}

void RendererSession::Pause() {
    {
        std::lock_guard lock(mutex_);
        // Banks the running seconds before leaving PLAYING, since PositionLocked stops counting
        // once state_ changes; pausing while not playing keeps the banked value.
        playedSeconds_ = PositionLocked();
        state_ = "PAUSED_PLAYBACK";
    }
    if (const auto player = Player()) player->Pause();
}

void RendererSession::Stop() {
    {
        std::lock_guard lock(mutex_);
        playedSeconds_ = 0;
        state_ = "STOPPED";
    }
    if (const auto player = Player()) player->Stop();
}

void RendererSession::Seek(int seconds) {
    {
        std::lock_guard lock(mutex_);
        playedSeconds_ = seconds < 0 ? 0 : seconds;
        // Restarting the clock makes a playing position count on from the seek target.
        playingSince_ = std::chrono::steady_clock::now();
    }
    if (const auto player = Player()) player->Seek(seconds < 0 ? 0 : seconds);
}

void RendererSession::SetVolume(int volume) {
    // Clamped before both the pretended state and the real player see it: 130 becomes 100, -4
    // becomes 0.
    volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    {
        std::lock_guard lock(mutex_);
        volume_ = volume;
    }
    if (const auto player = Player()) player->SetVolume(volume);
}

void RendererSession::SetMute(bool mute) {
    {
        std::lock_guard lock(mutex_);
        mute_ = mute;
    }
    if (const auto player = Player()) player->SetMute(mute);
}

RendererPlayback RendererSession::Current() const {
    // Player() takes mutex_ itself, so it must run before the lock below. With a player attached,
    // its Playback is answered whole and the pretended fields are ignored.
    if (const auto player = Player()) return player->Playback();
    std::lock_guard lock(mutex_);
    RendererPlayback pretended;
    pretended.state = state_;
    pretended.position = PositionLocked();
    pretended.volume = volume_;
    pretended.mute = mute_;
    return pretended;
}

std::string RendererSession::TransportState() const {
    return Current().state;
}

// Always the session's own address, even with a real player attached.
std::string RendererSession::Uri() const {
    std::lock_guard lock(mutex_);
    return uri_;
}

int RendererSession::Position() const {
    return Current().position;
}

int RendererSession::Volume() const {
    return Current().volume;
}

bool RendererSession::Mute() const {
    return Current().mute;
}

// Hours are not wrapped: 3725 gives "1:02:05", and 90000 gives "25:00:00".
std::string RendererSession::TimeText(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string RendererSession::AvTransportLastChange() const {
    const RendererPlayback now = Current();
    // The addresses are escaped because they end up inside attribute values.
    const std::string uri = HtmlspecialcharsEncode(Uri());
    const std::string next = HtmlspecialcharsEncode(NextUri().first);
    // The pretended player leaves duration at 0, which gives "0:00:00".
    const std::string duration = TimeText(now.duration);
    return "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"0\">"
           "<TransportState val=\"" +
           now.state + "\"/><TransportStatus val=\"" + now.status +
           "\"/>"
           "<PlaybackStorageMedium val=\"NETWORK\"/><CurrentPlayMode val=\"NORMAL\"/>"
           "<TransportPlaySpeed val=\"" +
           now.speed + "\"/><NumberOfTracks val=\"" + std::string(uri.empty() ? "0" : "1") +
           "\"/><AVTransportURI val=\"" + uri + "\"/><CurrentTrackURI val=\"" + uri +
           "\"/><NextAVTransportURI val=\"" + (next.empty() ? "NOT_IMPLEMENTED" : next) +
           "\"/><CurrentMediaDuration val=\"" + duration + "\"/><CurrentTrackDuration val=\"" +
           duration +
           "\"/>"
           "<CurrentTransportActions val=\"Play,Pause,Stop,Seek\"/></InstanceID></Event>";
}

std::string RendererSession::RenderingControlLastChange() const {
    const RendererPlayback now = Current();
    return "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/RCS/\"><InstanceID val=\"0\">"
           "<Volume channel=\"Master\" val=\"" +
           std::to_string(now.volume) + "\"/><Mute channel=\"Master\" val=\"" +
           (now.mute ? "1" : "0") +
           "\"/><PresetNameList val=\"FactoryDefaults\"/></InstanceID></Event>";
}

}  // namespace vantrel
