#pragma once

#include <atomic>
#include <string>

#include "control/file_server.h"
#include "control/push.h"
#include "control/sink_protocols.h"

namespace vantrel {

// Serves the file at `path` on `server` and makes `renderer` play it. The
// renderer's Sink list is read first (once per renderer); when the push
// fails and the list lacks the file's type, the failure names the type. The file is
// published only now, so a push that waited its turn never changes the file
// of the one before it. The published address is stored in `address`.
PushResult PushLocalFile(const DeviceRecord& renderer, const std::string& path,
                         FileServer& server, SinkProtocolCache& sinks,
                         const std::atomic<bool>* cancel = nullptr,
                         std::string* address = nullptr);

}  // namespace vantrel
