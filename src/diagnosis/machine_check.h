#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/diagnosis_report.h"

namespace vantrel {

// One of the program's servers: it takes the first free port of ten.
struct ServerPorts {
    std::string role;  // "fileServer", "renderer"
    int first = 0;
};

// The interface the kernel's main routing table (the text of
// /proc/net/route) sends `destination` (dotted IPv4) out of: the longest
// matching prefix, then the lowest metric; empty when no route matches.
std::string RouteTableInterface(std::string_view table, const std::string& destination);

// Which interface holds each route role, by the interface's name.
void MarkRoutes(std::vector<InterfaceFinding>& interfaces, const std::string& defaultInterface,
                const std::string& multicastInterface);

// The interfaces with their roles: tunnel, default route, multicast route.
std::vector<InterfaceFinding> InspectInterfaces();

// Which of the ten ports from each server's first are taken, by another
// program or (`ownPorts`) by this one, and which a start would take.
std::vector<PortRangeFinding> InspectPorts(const std::vector<ServerPorts>& servers,
                                           const std::set<int>& ownPorts);

}  // namespace vantrel
