#pragma once

#include <string>

#include "app/app_state.h"
#include "platform/kv_map.h"

namespace vantrel {

// Serves `path` at "/1" of the file server from now on and returns the
// address at which the renderer of `record` can fetch it: our address on the
// renderer's network, the file server's port, and a time stamp.
std::string PublishForRenderer(AppState& state, const KvMap& record, const std::string& path);

}  // namespace vantrel
