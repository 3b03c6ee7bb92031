#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renderer/soap_request.h"
#include "support/upnp_error.h"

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
    // The real renderer's UPnP error: one of ours, or its own code passed on
    // as it is (the enum holds any code).
    UpnpError error = UpnpError::ActionFailed;
    std::vector<std::pair<std::string, std::string>> values;

    static Forwarded Of(Kind kind) {
        Forwarded forwarded;
        forwarded.kind = kind;
        return forwarded;
    }
    static Forwarded Refusal(UpnpError error) {
        Forwarded forwarded = Of(Kind::Refused);
        forwarded.error = error;
        return forwarded;
    }
    static Forwarded Answer(std::vector<std::pair<std::string, std::string>> values) {
        Forwarded forwarded = Of(Kind::Answered);
        forwarded.values = std::move(values);
        return forwarded;
    }
};

// Called on a server thread, before the controller is answered, with the
// service type and the request of every action.
using ForwardHook =
    std::function<Forwarded(std::string_view serviceType, const RendererRequest& request)>;

}  // namespace vantrel
