#pragma once

#include <atomic>
#include <string>

#include "captures/didl_lite.h"
#include "control/action_failure.h"
#include "devices/device_record.h"

namespace vantrel {

// What became of a push.
using PushResult = ActionOutcome;

// Makes `renderer` play `mediaAddress`: SetAVTransportURI with the address
// XML-escaped once and DIDL-Lite metadata (title, class, protocolInfo), then
// Play. A renderer that refuses with 701 or 705 is sent Stop and asked
// again; one that still refuses is asked once more without metadata, which
// some TVs take alone. Play is not sent when SetAVTransportURI failed. A
// renderer that switches on SetAVTransportURI while playing and refuses
// Play with 701 (Rygel does) counts as playing when it then reports PLAYING.
// `localPath`, for an address of our file server, names the file it serves:
// the metadata carries its name and type. `title`, when given, is the title
// (a phone app's own, when a cast is passed on).
// `facts`, when the media was probed, go into the metadata's res element.
PushResult PushToRecord(const DeviceRecord& renderer, const std::string& mediaAddress,
                        const std::atomic<bool>* cancel = nullptr,
                        const std::string& localPath = {}, const std::string& title = {},
                        const ResourceFacts* facts = nullptr);

}  // namespace vantrel
