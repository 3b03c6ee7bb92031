#pragma once

#include <string>

#include "control/service_client.h"
#include "support/failure.h"

namespace vantrel {

// What became of a request to a renderer.
struct ActionOutcome {
    bool ok = false;
    Failure failure;  // why not, when not ok
};

// `failure` of `action` as a value naming the action.
Failure FailureOf(const std::string& action, const ActionFailure& failure);

}  // namespace vantrel
