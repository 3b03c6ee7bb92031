#pragma once

#include <string>

#include "renderer/service_actions.h"

namespace vantrel {

// The emulated renderer's ConnectionManager: one input connection that
// plays every type of kSinkProtocolInfo.
extern const ServiceActions kConnectionManagerActions;

// The property set its subscribers are sent.
std::string ConnectionManagerEvent();

}  // namespace vantrel
