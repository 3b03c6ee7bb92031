#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "diagnosis/diagnosis_report.h"
#include "ssdp/ssdp_engine.h"

namespace vantrel {

struct ProbeOptions {
    // How long to search and listen; fetches still running then get the
    // HTTP client's own time-outs to end, no more.
    std::chrono::milliseconds wait{5000};
    std::set<std::string> ownUuids;  // this machine's emulated renderers, without "uuid:"
};

// Has `discovery` search for ssdp:all and upnp:rootdevice out of every
// interface that can multicast, three times within the first two seconds
// of the wait; takes the answers and announcements discovery hears, until
// the wait ends or `cancel` is raised (nothing while discovery does not
// run: it could not bind UDP 1900); fetches each
// description as soon as it is named, but only from the networks of
// `interfaces`, never from elsewhere. The findings come back sorted by
// sender and location, each judged (JudgeDescription) once the wait is
// over, with every uuid its datagrams named.
std::vector<DeviceFinding> ProbeNetwork(const std::vector<InterfaceFinding>& interfaces,
                                        SsdpEngine* discovery, const ProbeOptions& options,
                                        const std::atomic<bool>* cancel = nullptr);

// The interface among `interfaces` whose network holds `sender`; else the
// one the kernel would reach it from (`routeSource` names that address);
// else empty text.
std::string InterfaceFor(const std::vector<InterfaceFinding>& interfaces, const std::string& sender,
                         const std::string& routeSource);

// Whether a description at `url` may be fetched: its host is a dotted IPv4
// address in the network of an interface that is up.
bool IsOnLocalNetwork(const std::vector<InterfaceFinding>& interfaces, const std::string& url);

}  // namespace vantrel
