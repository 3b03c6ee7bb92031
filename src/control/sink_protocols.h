#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_record.h"

namespace vantrel {

// The Sink protocols of each renderer (ConnectionManager GetProtocolInfo),
// asked once per renderer and remembered by its uuid: what it says it can
// play does not change while it runs. Safe to use from any thread.
class SinkProtocolCache {
public:
    // The renderer's Sink list; nothing when it did not answer (it is asked
    // again next time).
    std::optional<std::vector<std::string>> SinkOf(const DeviceRecord& renderer,
                                                   const std::atomic<bool>* cancel = nullptr);

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> sinks_;
};

// Whether a Sink list names `mimeType` ("video/mp4"), or a wildcard type, for
// http-get. An unknown type ("*") is never judged missing.
bool SinkAccepts(const std::vector<std::string>& sink, const std::string& mimeType);

}  // namespace vantrel
