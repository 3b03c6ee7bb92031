#pragma once

#include <set>
#include <string>
#include <string_view>

namespace vantrel {

// The uuid (without "uuid:") of the emulated renderer serving on `port` of
// the machine `machineId`: the same on every start, so that controllers
// keep knowing it, and another for each port, so that two copies running
// on one machine (the window and `sniff`), or on two machines, are two
// renderers to the phone. Shaped as an RFC 4122 name-based uuid.
std::string RendererUuid(std::string_view machineId, int port);

// The uuids the emulated renderer of this machine can have, one per port it
// may take.
std::set<std::string> ThisMachinesRendererUuids();

}  // namespace vantrel
