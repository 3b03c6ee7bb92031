#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "diagnosis/diagnosis_report.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel {

using SearchAnswerHook =
    std::function<void(const std::string& datagram, const std::string& sender)>;

struct ProbeOptions {
    // How long to search and listen; fetches still running then get the
    // HTTP client's own time-outs to end, no more.
    std::chrono::milliseconds wait{5000};
    std::set<std::string> ownUuids;  // this machine's emulated renderers, without "uuid:"
    // Each search answer the interfaces' sockets take, as it comes in, with
    // its sender. Bound to the interface addresses on 1900, those sockets
    // also take the answers to searches the program sends meanwhile (the
    // window's "N"), which its discovery would otherwise never see.
    SearchAnswerHook onSearchAnswer;
};

// Searches for ssdp:all and upnp:rootdevice out of every interface of
// `interfaces` that is up and can multicast (else out of the default one),
// three times within the first two seconds of the wait; takes the answers,
// and the announcements `listener` hears (a socket bound to the SSDP group,
// or nothing), until the wait ends or `cancel` is raised; fetches each
// description as soon as it is named, but only from the networks of
// `interfaces`, never from elsewhere. The findings come back sorted by
// sender and location, each judged (JudgeDescription) once the wait is
// over, with every uuid its datagrams named.
std::vector<DeviceFinding> ProbeNetwork(const std::vector<InterfaceFinding>& interfaces,
                                        UdpMulticastSocket* listener, const ProbeOptions& options,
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
