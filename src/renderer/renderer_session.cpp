#include "renderer/renderer_session.h"

#include <cstdio>

#include "platform/html_escape.h"

namespace vantrel {

void RendererSession::Reset() {
    std::lock_guard lock(mutex_);
    state_ = "STOPPED";
    uri_.clear();
    playedSeconds_ = 0;
    volume_ = 50;
    mute_ = false;
}

int RendererSession::PositionLocked() const {
    if (state_ != "PLAYING") return playedSeconds_;
    const auto running = std::chrono::steady_clock::now() - playingSince_;
    return playedSeconds_ +
           static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(running).count());
}

void RendererSession::SetUri(const std::string& uri) {
    std::lock_guard lock(mutex_);
    uri_ = uri;
    playedSeconds_ = 0;
    playingSince_ = std::chrono::steady_clock::now();
    if (state_ != "PLAYING") state_ = "STOPPED";
}

void RendererSession::Play() {
    std::lock_guard lock(mutex_);
    if (state_ == "PLAYING") return;
    state_ = "PLAYING";
    playingSince_ = std::chrono::steady_clock::now();
}

void RendererSession::Pause() {
    std::lock_guard lock(mutex_);
    playedSeconds_ = PositionLocked();
    state_ = "PAUSED_PLAYBACK";
}

void RendererSession::Stop() {
    std::lock_guard lock(mutex_);
    playedSeconds_ = 0;
    state_ = "STOPPED";
}

void RendererSession::Seek(int seconds) {
    std::lock_guard lock(mutex_);
    playedSeconds_ = seconds < 0 ? 0 : seconds;
    playingSince_ = std::chrono::steady_clock::now();
}

void RendererSession::SetVolume(int volume) {
    std::lock_guard lock(mutex_);
    volume_ = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
}

void RendererSession::SetMute(bool mute) {
    std::lock_guard lock(mutex_);
    mute_ = mute;
}

std::string RendererSession::TransportState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::string RendererSession::Uri() const {
    std::lock_guard lock(mutex_);
    return uri_;
}

int RendererSession::Position() const {
    std::lock_guard lock(mutex_);
    return PositionLocked();
}

int RendererSession::Volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

bool RendererSession::Mute() const {
    std::lock_guard lock(mutex_);
    return mute_;
}

std::string RendererSession::TimeText(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string RendererSession::AvTransportLastChange() const {
    std::lock_guard lock(mutex_);
    const std::string uri = HtmlspecialcharsEncode(uri_);
    return "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"0\">"
           "<TransportState val=\"" +
           state_ +
           "\"/><TransportStatus val=\"OK\"/>"
           "<PlaybackStorageMedium val=\"NETWORK\"/><CurrentPlayMode val=\"NORMAL\"/>"
           "<TransportPlaySpeed val=\"1\"/><NumberOfTracks val=\"" +
           std::string(uri_.empty() ? "0" : "1") + "\"/><AVTransportURI val=\"" + uri +
           "\"/><CurrentTrackURI val=\"" + uri +
           "\"/><CurrentMediaDuration val=\"0:00:00\"/><CurrentTrackDuration val=\"0:00:00\"/>"
           "<CurrentTransportActions val=\"Play,Pause,Stop,Seek\"/></InstanceID></Event>";
}

std::string RendererSession::RenderingControlLastChange() const {
    std::lock_guard lock(mutex_);
    return "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/RCS/\"><InstanceID val=\"0\">"
           "<Volume channel=\"Master\" val=\"" +
           std::to_string(volume_) + "\"/><Mute channel=\"Master\" val=\"" + (mute_ ? "1" : "0") +
           "\"/><PresetNameList val=\"FactoryDefaults\"/></InstanceID></Event>";
}

}  // namespace vantrel
