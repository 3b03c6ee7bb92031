#pragma once

#include <string>

#include "renderer/service_actions.h"

namespace vantrel {

// The emulated renderer's AVTransport: every cast is captured, and the
// pretended player follows the controller.
extern const ServiceActions kAvTransportActions;

// The property set its subscribers are sent: LastChange of the session.
std::string AvTransportEvent(const RendererSession& session);

// "1:02:03" or "62" as seconds; 0 for anything else.
int SeekSeconds(const std::string& text);

}  // namespace vantrel
