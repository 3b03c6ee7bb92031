#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "control/soap_action.h"
#include "devices/device_record.h"
#include "platform/http_client.h"
#include "support/soap_message.h"
#include "support/upnp_error.h"

namespace vantrel {

// Why an action failed: how the request ended, else the UPnP error of a SOAP
// fault, else the HTTP status of an answer that was not 200.
struct ActionFailure {
    HttpOutcome::Failure ended = HttpOutcome::Failure::None;
    int httpStatus = 0;
    std::optional<SoapFault> fault;  // the UPnP error code and text
    // The answer came, but its volume is none a renderer can have.
    bool volumeOutOfRange = false;

    bool Is(UpnpError error) const { return fault && fault->code == static_cast<int>(error); }
};

// The value of an action that succeeded, or why it failed.
template <typename T>
class ActionResult {
public:
    ActionResult(T value) : value_(std::move(value)) {}  // NOLINT: a result is its value
    ActionResult(ActionFailure failure) : failure_(std::move(failure)) {}  // NOLINT

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }
    const T& Value() const { return *value_; }
    const T* operator->() const { return &*value_; }
    const ActionFailure& Failure() const { return failure_; }

private:
    std::optional<T> value_;
    ActionFailure failure_;
};

// What an action without output values gives back.
struct ActionDone {};

// One service of one device, reached at its control URL: posts actions and
// judges their answers. An HTTP 200 answer that is no SOAP fault succeeded.
// The clients of each service build on it. Every call blocks its thread
// until the answer; a raised `cancel` ends it at once.
class ServiceClient {
public:
    ServiceClient(ServiceAddress address, std::string serviceType,
                  const std::atomic<bool>* cancel = nullptr)
        : address_(std::move(address)), serviceType_(std::move(serviceType)), cancel_(cancel) {}

    // Posts `action`; argument values are XML-escaped here. The answer's
    // message, or why the action failed.
    ActionResult<SoapMessage> Call(const std::string& action, const SoapArguments& arguments) const;

private:
    ServiceAddress address_;
    std::string serviceType_;
    const std::atomic<bool>* cancel_;
};

// The message of an answer reduced to "done".
ActionResult<ActionDone> Done(const ActionResult<SoapMessage>& answer);

}  // namespace vantrel
