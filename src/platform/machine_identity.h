#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// This machine's identifier: /etc/machine-id (or D-Bus's copy of it), else
// the host name; empty when none can be read.
std::string MachineId();

// 16 bytes that stand for `machineId` in one use (`purpose`) only: the first
// half of HMAC-SHA256 keyed with the machine identifier, as systemd derives
// application-specific ids. The machine identifier itself is confidential
// and never leaves the machine.
std::array<uint8_t, 16> MachineSpecificBytes(std::string_view machineId, std::string_view purpose);

}  // namespace vantrel
