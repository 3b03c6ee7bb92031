/*
 * Turns a renderer request's ActionFailure into a Failure that names the action, with exactly one
 * kind: how the HTTP exchange ended comes first, then the volume range check, then a SOAP fault,
 * and only then the bare HTTP status.
 */
#include "control/action_failure.h"

namespace vantrel {

Failure FailureOf(const std::string& action, const ActionFailure& failure) {
    Failure value;
    value.action = action;
    using Ended = HttpOutcome::Failure;
    // Any ending but None means there is no answer to judge; Unreachable and Other both become
    // Unreachable.
    switch (failure.ended) {
        case Ended::None:
            break;
        case Ended::TimedOut:
            value.kind = Failure::Kind::TimedOut;
            return value;
        case Ended::Cancelled:
            value.kind = Failure::Kind::Cancelled;
            return value;
        case Ended::TooLarge:
            value.kind = Failure::Kind::AnswerTooLarge;
            return value;
        case Ended::Unreachable:
        case Ended::Other:
            value.kind = Failure::Kind::Unreachable;
            return value;
    }
    if (failure.volumeOutOfRange) {
        value.kind = Failure::Kind::VolumeOutOfRange;
    } else if (failure.fault) {
        value.kind = Failure::Kind::Refused;
        value.code = failure.fault->code;
        value.text = failure.fault->description;
    } else {
        value.kind = Failure::Kind::HttpStatus;
        value.code = failure.httpStatus;
    }
    return value;
}

}  // namespace vantrel
