#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "devices/device_record.h"

namespace vantrel {

// What `renderer` is playing (GetMediaInfo's CurrentURI, with entities
// decoded); empty when it plays nothing or does not answer. Without a
// renderer nothing is sent.
std::string FetchCurrentMedia(const std::optional<DeviceRecord>& renderer,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
