/*
 * Maps each UpnpError code to the errorDescription text sent with it in a SOAP fault.
 */
#include "support/upnp_error.h"

namespace vantrel {

std::string_view UpnpErrorText(UpnpError error) {
    switch (error) {
        case UpnpError::InvalidAction:
            return "Invalid Action";
        case UpnpError::InvalidArgs:
            return "Invalid Args";
        case UpnpError::ActionFailed:
            return "Action Failed";
        case UpnpError::TransitionNotAvailable:
            return "Transition not available";
        case UpnpError::TransportLocked:
            return "Transport is locked";
        case UpnpError::SeekModeNotSupported:
            return "Seek mode not supported";
        case UpnpError::IllegalSeekTarget:
            return "Illegal seek target";
        case UpnpError::InvalidInstanceId:
            return "Invalid InstanceID";
    }
    // Reached only for a value outside the listed enumerators, such as an int cast to UpnpError,
    // since the switch covers every enumerator.
    return "Error";
}

}  // namespace vantrel
