#pragma once

#include <atomic>
#include <string>

#include "devices/device_registry.h"
#include "platform/kv_map.h"

namespace vantrel {

// What became of a push; `reason` says why it failed, in the user's words,
// naming the action ("SetAVTransportURI：HTTP 500").
struct PushResult {
    bool ok = false;
    std::string reason;
};

inline constexpr const char* kAvTransportType = "urn:schemas-upnp-org:service:AVTransport:1";

// The base address and control path of the first service of `serviceType`
// in a device record, else of the first later version of that service; a
// record without either gives an empty path (actions then go to the base
// address followed by "/").
struct ServiceAddress {
    std::string baseUrl;
    std::string controlPath;
};
ServiceAddress FindService(const KvMap& record, const std::string& serviceType);

// Makes the renderer of `record` play `mediaAddress`: SetAVTransportURI with
// the address XML-escaped once and empty metadata, then Play. A renderer
// that refuses with 402 is asked again with DIDL-Lite metadata; one that
// refuses with 701 or 705 is sent Stop and asked again. Play is not sent
// when SetAVTransportURI failed. A renderer that switches on
// SetAVTransportURI while playing and refuses Play with 701 (Rygel does)
// counts as playing when it then reports PLAYING.
PushResult PushToRecord(const KvMap& record, const std::string& mediaAddress,
                        const std::atomic<bool>* cancel = nullptr);

// The record of registry number `position`, copied under the shared lock;
// empty when there is none.
KvMap CopyDeviceRecord(DeviceRegistry registry, int position);

// PushToRecord on a copy of registry record `position`.
PushResult PushToRenderer(DeviceRegistry registry, const std::string& mediaAddress, int position,
                          const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
