#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"

namespace vantrel {

// An action's arguments in the order they go out: (name, value), values as
// they are to stand in the XML (the caller escapes them).
using SoapArguments = std::vector<std::pair<std::string, std::string>>;

// Posts one UPnP action to baseUrl joined with controlPath (JoinUrlPath: one
// "/" between them, nothing else resolved) and returns the answer's
// body as received, SOAP faults included; empty when the request failed.
// `outcome` receives how the exchange ended; a raised `cancel` ends it at
// once. Blocks the caller for the whole exchange.
std::string InvokeAction(const std::string& baseUrl, const std::string& controlPath,
                         const std::string& serviceType, const std::string& action,
                         const SoapArguments& arguments, HttpOutcome* outcome = nullptr,
                         const std::atomic<bool>* cancel = nullptr);

// The envelope InvokeAction sends, without sending it.
std::string BuildSoapEnvelope(const std::string& serviceType, const std::string& action,
                              const SoapArguments& arguments);

}  // namespace vantrel
