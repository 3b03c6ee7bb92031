/*
 * Derives two values from a filled report: the name a device is shown by, falling back to its
 * address, and how many renderer names the device list would show.
 */
#include "diagnosis/diagnosis_report.h"

#include <algorithm>

namespace vantrel {

std::string DeviceFinding::DisplayName() const {
    if (!devices.empty() && !devices.front().friendlyName.empty())
        return devices.front().friendlyName;
    return address;
}

int DiagnosisReport::ListedRenderers() const {
    int listed = 0;
    for (const DeviceFinding& device : devices) {
        if (device.verdict == DeviceFinding::Verdict::Listed)
            listed += static_cast<int>(device.listedAs.size());
    }
    return listed;
}

}  // namespace vantrel
