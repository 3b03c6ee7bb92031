#pragma once

#include <string>
#include <vector>

#include "platform/firewall.h"
#include "platform/network_interfaces.h"

namespace vantrel {

// What the diagnosis found, from this machine to the devices that answered.
// The diagnosis fills it; the text and JSON forms and the hints read it.

struct InterfaceFinding {
    NetworkInterface interface;
    bool tunnel = false;          // a VPN or another tunnel
    bool defaultRoute = false;    // the route to the internet leaves here
    bool multicastRoute = false;  // SSDP's group 239.255.255.250 is reached here
};

// Ten candidate ports of one of the program's servers.
struct PortRangeFinding {
    std::string role;  // "fileServer" or "renderer"
    int first = 0;
    int last = 0;
    std::vector<int> taken;  // by another program
    std::vector<int> own;    // by this program itself
    int firstFree = -1;      // the port a start would take; -1 when none is free
};

struct MachineFinding {
    std::vector<InterfaceFinding> interfaces;
    bool ssdpPortBound = false;  // UDP 1900 bound and the SSDP group joined
    std::string ssdpPortError;   // why not, as the system says it
    std::vector<PortRangeFinding> ports;
    FirewallInspection firewall;
    std::string chosenInterface;  // discovery searches there only; empty: everywhere
    // Interfaces that could be searched from ("eth0 10.0.0.2") and came or
    // went while the diagnosis listened: a Wi-Fi joining, a VPN, a cable.
    std::vector<std::string> appeared;
    std::vector<std::string> vanished;
};

// A renderer found before, whose description answers at its address, but
// that neither answered the search nor announced itself: the network does
// not carry its multicast, and adding it by address reaches it.
struct UnheardRenderer {
    std::string location;
    std::string friendlyName;
};

// How fetching a device description went.
struct DescriptionFetch {
    enum class Outcome {
        NotFetched,      // the location is outside the local networks, or none was given
        Ok,              // a description came
        HttpError,       // an answer with a status other than 2xx
        Refused,         // the connection was refused
        Unreachable,     // no route, no answer to connect
        TimedOut,        // connected, but no complete answer in time
        TooLarge,        // the body exceeded the size limit
        NotXml,          // the body is not well-formed XML
        NotDescription,  // XML, but no root/device
        Cancelled,       // the diagnosis was stopped
    };
    Outcome outcome = Outcome::NotFetched;
    int status = 0;        // HTTP status, 0 when none came
    int milliseconds = 0;  // how long the fetch took
    std::string error;     // the system's words for a failed connection
};

// One device of a description: the root or one embedded in it.
struct DescribedDeviceFinding {
    std::string udn;
    std::string friendlyName;
    std::string deviceType;
    std::vector<std::string> services;  // service types
    bool renderer = false;              // offers AVTransport: listed
};

// One description location that answered a search or announced itself.
struct DeviceFinding {
    enum class Verdict {
        Listed,                  // a renderer: the device list shows it
        OwnRenderer,             // this program's own emulated renderer
        NoAvTransport,           // a media server, router, ...: never listed
        DescriptionUnreachable,  // the description could not be fetched
        DescriptionInvalid,      // what came is not a device description
        LocationNotLocal,        // not fetched: outside the local networks
        NoLocation,              // the datagram names no location or uuid
    };
    std::string address;                  // who sent the datagrams
    std::vector<std::string> interfaces;  // where they came in
    std::string server;                   // SERVER header
    std::string location;                 // LOCATION as written
    std::string fetchedLocation;          // where the description was fetched
    bool locationRewritten = false;       // a loopback LOCATION stood for the sender
    bool answeredSearch = false;
    bool announced = false;
    std::vector<std::string> uuids;  // the uuids the datagrams named
    DescriptionFetch fetch;
    std::vector<DescribedDeviceFinding> devices;  // root first
    Verdict verdict = Verdict::DescriptionUnreachable;
    std::vector<std::string> listedAs;  // the names the device list shows

    // The root device's name, else the sender's address.
    std::string DisplayName() const;
};

struct Hint {
    std::string code;  // stable, for scripts: "no-answer", "vpn-only", ...
    std::string text;  // plain Chinese
};

struct DiagnosisReport {
    MachineFinding machine;
    double waitSeconds = 0;
    std::vector<DeviceFinding> devices;
    std::vector<UnheardRenderer> unheard;
    std::vector<Hint> hints;

    // Renderers the device list would show, this program's own not counted.
    int ListedRenderers() const;
};

}  // namespace vantrel
