#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "renderer/renderer_player.h"

namespace vantrel {

// What the emulated renderer pretends to be doing, so that controllers that
// poll it see a plausible player: apps give up on errors or on STOPPED
// while they think they cast (Macast #92). With a real player attached,
// commands go to it and the state is its own. Thread-safe; handler threads
// change and read it.
class RendererSession {
public:
    void Reset();
    // From now on commands go to `player` and its state is answered (none:
    // the pretended player again).
    void AttachPlayer(std::shared_ptr<RendererPlayer> player);
    // A new address: a playing renderer switches to it and keeps playing.
    void SetUri(const std::string& uri, const std::string& metadata = {});
    // The item to play after the current one (SetNextAVTransportURI);
    // cleared by a new current one.
    void SetNextUri(const std::string& uri, const std::string& metadata);
    // The next item and its metadata; empty when there is none.
    std::pair<std::string, std::string> NextUri() const;
    // "Next": the next item becomes the current one; nothing without one.
    void PlayNext();
    void Play(const std::string& speed = "1");
    void Pause();
    void Stop();
    void Seek(int seconds);
    void SetVolume(int volume);
    void SetMute(bool mute);

    std::string TransportState() const;
    std::string Uri() const;
    // Whole seconds played, advancing while PLAYING.
    int Position() const;
    int Volume() const;
    bool Mute() const;
    // What the renderer is doing now, pretended or real.
    RendererPlayback Current() const;

    // The LastChange documents (unescaped) of AVTransport and RenderingControl.
    std::string AvTransportLastChange() const;
    std::string RenderingControlLastChange() const;

    // 7 gives "0:00:07".
    static std::string TimeText(int seconds);

private:
    int PositionLocked() const;
    std::shared_ptr<RendererPlayer> Player() const;

    mutable std::mutex mutex_;
    std::string state_ = "STOPPED";
    std::string uri_;
    std::string nextUri_;
    std::string nextMetadata_;
    int playedSeconds_ = 0;
    std::chrono::steady_clock::time_point playingSince_;
    int volume_ = 50;
    bool mute_ = false;
    std::shared_ptr<RendererPlayer> player_;
};

}  // namespace vantrel
