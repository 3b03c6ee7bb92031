#pragma once

#include <string_view>

namespace vantrel {

// UPnP error codes of SOAP faults, as control points receive them and the
// emulated renderer sends them (UPnP Device Architecture and AVTransport).
enum class UpnpError : int {
    InvalidAction = 401,
    InvalidArgs = 402,
    ActionFailed = 501,
    TransitionNotAvailable = 701,
    TransportLocked = 705,
    SeekModeNotSupported = 710,
    IllegalSeekTarget = 711,
    InvalidInstanceId = 718,
};

// The errorDescription that goes with a code ("Invalid Args").
std::string_view UpnpErrorText(UpnpError error);

}  // namespace vantrel
