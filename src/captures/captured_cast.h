#pragma once

#include <functional>
#include <string>

namespace vantrel {

// One cast as a controller sent it with SetAVTransportURI, or the next item
// it sent with SetNextAVTransportURI.
struct CapturedCast {
    std::string mediaAddress;  // CurrentURI, entities decoded
    std::string metadata;      // CurrentURIMetaData, entities decoded once
    std::string controller;    // the controller's address
    std::string userAgent;     // its User-Agent header
    bool next = false;         // SetNextAVTransportURI: the item to play after this one
};

// Receives every cast, on a server thread, before the controller gets its
// answer; false when the cast could not be kept, and the controller is told
// the action failed (so that the app retries or tells its user).
using CaptureSink = std::function<bool(const CapturedCast& cast)>;

}  // namespace vantrel
