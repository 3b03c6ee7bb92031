/*
 * Turns a machine id and port into a stable name-based uuid, and lists the uuids for every port
 * the renderer may take.
 */
#include "renderer/renderer_udn.h"

#include "platform/port_search.h"
#include "platform/machine_identity.h"
#include "renderer/renderer_identity.h"

namespace vantrel {

std::string RendererUuid(std::string_view machineId, int port) {
    std::array<uint8_t, 16> bytes =
        MachineSpecificBytes(machineId, "vantrel emulated renderer " + std::to_string(port));
    // These two lines set the version nibble to 5 and the top variant bits of byte 8 to 10, the
    // layout RFC 4122 gives.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x50);  // version 5: name-based, SHA
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string uuid;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups of hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
        uuid += kHex[bytes[i] >> 4];
        uuid += kHex[bytes[i] & 0x0f];
    }
    return uuid;
}

std::set<std::string> ThisMachinesRendererUuids() {
    const std::string machineId = MachineId();
    std::set<std::string> uuids;
    for (int port = renderer::kFirstPort; port < renderer::kFirstPort + kPortCandidates; ++port)
        uuids.insert(RendererUuid(machineId, port));
    return uuids;
}

}  // namespace vantrel
