#pragma once

#include <string>
#include <vector>

#include "devices/device_record.h"

namespace vantrel {

// Where a person tells two renderers of one name apart: the host and port
// of its base address ("192.168.1.7:49152").
std::string DeviceAddress(const DeviceRecord& record);

// The order renderers are numbered and shown in, the same for the same set
// whatever order they answered in: by name (ASCII letters in any case
// together), then address, then uuid.
bool ListsBefore(const DeviceRecord& a, const DeviceRecord& b);
std::vector<DeviceRecord> InListOrder(std::vector<DeviceRecord> records);

// The name to show for `record` among `all`: its friendly name, with its
// address beside it when another of `all` has the same name.
std::string DistinctName(const DeviceRecord& record, const std::vector<DeviceRecord>& all);

}  // namespace vantrel
