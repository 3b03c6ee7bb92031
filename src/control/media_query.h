#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "devices/device_registry.h"
#include "platform/kv_map.h"

namespace vantrel {

// The children of the first element inside the SOAP Body, as the compact
// JSON {"data":{name:text,...}}; {"data":{}} for no usable answer. The
// elements are read at "s:Envelope/s:Body/@1"; an answer written with other
// prefixes (SOAP-ENV:) is read by local names instead.
std::string ParseActionResponse(std::string_view body);

// Invokes `action` on the first service of `serviceType` of `record` and
// returns ParseActionResponse of the answer.
std::string CallServiceAction(const KvMap& record, const std::string& serviceType,
                              const std::string& action, const std::string& argumentsJson,
                              const std::atomic<bool>* cancel = nullptr);

// The same for registry record `position`, copied under the shared lock.
std::string CallServiceAction(DeviceRegistry registry, const std::string& serviceType,
                              const std::string& action, const std::string& argumentsJson,
                              int position);

// What the renderer of `record` is playing (GetMediaInfo's CurrentURI, with
// entities decoded); empty when it plays nothing or does not answer.
std::string FetchCurrentMedia(const KvMap& record, const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
