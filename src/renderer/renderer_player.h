#pragma once

#include <string>

namespace vantrel {

// What a real player behind the emulated renderer is doing, in the terms
// its controllers read.
struct RendererPlayback {
    std::string state = "STOPPED";  // PLAYING, PAUSED_PLAYBACK, TRANSITIONING, STOPPED
    std::string status = "OK";      // "ERROR_OCCURRED" once the media failed
    int position = 0;               // seconds
    int duration = 0;               // seconds; 0 while unknown (a live stream)
    int volume = 50;
    bool mute = false;
    std::string speed = "1";  // as TransportPlaySpeed writes it: "1", "2", "1/2"
};

// The seam where the emulated renderer's transport leaves for a real player:
// while one is attached, the controller's commands go to it and its state
// answers their questions. Called on server threads.
class RendererPlayer {
public:
    virtual ~RendererPlayer() = default;
    virtual void SetUri(const std::string& uri, const std::string& metadata) = 0;
    // `speed` as the controller sent it ("1", "2", "1/2").
    virtual void Play(const std::string& speed) = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Seek(int seconds) = 0;
    virtual void SetVolume(int volume) = 0;
    virtual void SetMute(bool mute) = 0;
    virtual RendererPlayback Playback() const = 0;
};

}  // namespace vantrel
