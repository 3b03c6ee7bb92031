#pragma once

#include <string>

#include "renderer/service_actions.h"

namespace vantrel {

// The emulated renderer's RenderingControl: the Master volume and mute of
// the pretended player.
extern const ServiceActions kRenderingControlActions;

// The property set its subscribers are sent: LastChange of the session.
std::string RenderingControlEvent(const RendererSession& session);

}  // namespace vantrel
