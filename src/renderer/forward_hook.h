#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renderer/soap_request.h"

namespace vantrel {

// What the forwarding hook made of a controller's action while the emulated
// renderer passes the cast on to a real renderer.
struct Forwarded {
    enum class Kind {
        Local,     // not forwarded: the emulated renderer answers by itself
        Done,      // the real renderer took it; the emulated one follows suit
        Refused,   // the real renderer refused: the controller gets `error`
        Answered,  // the real renderer's state: the controller gets `values`
    };
    Kind kind = Kind::Local;
    int error = 0;  // a UPnP error code
    std::vector<std::pair<std::string, std::string>> values;
};

// Called on a server thread, before the controller is answered, with the
// service type and the request of every action.
using ForwardHook =
    std::function<Forwarded(std::string_view serviceType, const RendererRequest& request)>;

}  // namespace vantrel
