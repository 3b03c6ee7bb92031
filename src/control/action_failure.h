#pragma once

#include <string>

#include "control/service_client.h"

namespace vantrel {

// What became of a request to a renderer; `reason` says why it failed, in
// the user's words, naming the action ("SetAVTransportURI：HTTP 500").
struct ActionOutcome {
    bool ok = false;
    std::string reason;
    int error = 0;  // the renderer's UPnP error code, when it refused with one
};

// Why `action` failed, in the user's words and naming the action:
// "SetAVTransportURI：HTTP 500", "Play：UPnP错误 701 Transition not available",
// "Stop：设备未在规定时间内应答".
std::string FailureReason(const std::string& action, const ActionFailure& failure);

}  // namespace vantrel
