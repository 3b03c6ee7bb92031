#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "captures/captured_cast.h"
#include "renderer/renderer_session.h"
#include "renderer/soap_request.h"
#include "support/upnp_error.h"

namespace vantrel {

// What an action handler works with.
struct ActionContext {
    const RendererRequest& request;
    const std::string& controller;  // the controller's address
    RendererSession& session;
    const CaptureSink& capture;
    std::string_view userAgent = {};  // the controller's User-Agent header
};

// A handler's answer: the SOAP body, sent as text/xml with `status`; with
// `stateChanged` the service's subscribers are sent the new state.
struct ActionReply {
    std::string body;
    int status = 200;
    bool stateChanged = false;
};

using ActionHandler = ActionReply (*)(const ActionContext& context);

struct ActionEntry {
    std::string_view name;
    ActionHandler handler;
};

// The actions of one service of the emulated renderer, each with its handler.
struct ServiceActions {
    std::string_view serviceType;
    std::span<const ActionEntry> actions;
};

// Runs the handler of the action `context.request` names; nothing when the
// service has no such action (the caller gives the catch-all answer).
std::optional<ActionReply> Dispatch(const ServiceActions& service, const ActionContext& context);

// The service's answer to the action of `context`, with `values` (escaped
// here) as its output arguments.
ActionReply Reply(std::string_view serviceType, const ActionContext& context,
                  const std::vector<std::pair<std::string, std::string>>& values = {},
                  bool stateChanged = false);

// A UPnP error answer of the service, sent with HTTP status 500.
ActionReply FaultReply(UpnpError error);

}  // namespace vantrel
