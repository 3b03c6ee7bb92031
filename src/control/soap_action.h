#pragma once

#include <atomic>
#include <string>

#include "platform/http_client.h"

namespace vantrel {

// Posts one UPnP action to baseUrl + controlPath ("/" put in front of a path
// without one; nothing else is joined or resolved) and returns the answer's
// body as received, SOAP faults included; empty when the request failed.
// `argumentsJson` is the compact JSON of a KvMap of argument names and values,
// which become elements in the map's order, unescaped. Blocks the caller for
// the whole exchange.
std::string InvokeAction(const std::string& baseUrl, const std::string& controlPath,
                         const std::string& serviceType, const std::string& action,
                         const std::string& argumentsJson);

// InvokeAction that also tells how the exchange ended, and can be cancelled.
std::string InvokeAction(const std::string& baseUrl, const std::string& controlPath,
                         const std::string& serviceType, const std::string& action,
                         const std::string& argumentsJson, HttpOutcome& outcome,
                         const std::atomic<bool>* cancel = nullptr);

// The envelope InvokeAction sends, without sending it.
std::string BuildSoapEnvelope(const std::string& serviceType, const std::string& action,
                              const std::string& argumentsJson);

}  // namespace vantrel
