#pragma once

#include <cstdint>
#include <string>

#include "captures/address_check.h"

namespace vantrel {

// One capture of the sniff page: a cast to the emulated renderer, or what
// "主动获取" read from a real renderer.
// A capture's recording as the history keeps it.
struct CaptureRecording {
    // "" none; "recording", "complete", "stopped", "failed", "diskfull";
    // "interrupted": the program ended while it recorded.
    std::string state;
    std::string path;     // the file kept, once there is one
    double seconds = 0;   // of media recorded
    std::string problem;  // failed: why

    bool operator==(const CaptureRecording&) const = default;
};

struct CaptureRecord {
    int64_t number = 0;          // the row's number; continues across runs
    std::string url;             // as shown: a loopback host replaced by the controller's
    std::string original;        // as the controller sent it, when `url` was rewritten
    std::string title;           // dc:title of the metadata, as sent (shown escaped)
    std::string upnpClass;       // "object.item.videoItem"
    std::string mimeType;        // "video/mp4"
    std::string source;          // the controller's address, or the renderer asked
    std::string userAgent;       // the controller's User-Agent
    int64_t timeMs = 0;          // when it arrived, in milliseconds since the epoch
    std::string forwardOutcome;  // how "转推" went ("完成", "推送失败：…"), once it did
    CaptureRecording recording;  // its recording, once one was started
    std::string subtitle;        // the cast's own subtitle address, when it sent one
    std::string innerUrl;        // the real address inside a wrapped (phone proxy) one
    bool next = false;           // sent with SetNextAVTransportURI: what plays after
    AddressCheck check;          // how "检查地址" last found its address

    bool operator==(const CaptureRecord&) const = default;
};

// The local time of a capture as rows show it: "2026-12-13 14:05:09".
std::string CaptureTimeText(int64_t timeMs);
// The local time of `timeMs` written by strftime's `format`.
std::string LocalTimeText(int64_t timeMs, const char* format);

}  // namespace vantrel
