#include "app/cli/cli_session.h"

#include <algorithm>

#include "app/discovery.h"
#include "app/startup.h"
#include "platform/text_search.h"
#include "renderer/cast_metadata.h"

namespace vantrel {
namespace {

std::chrono::milliseconds Milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

bool Names(const DeviceRecord& record, const std::string& device) {
    return record.uuid == device || record.friendlyName == device;
}

bool ExactlyNamed(const std::vector<DeviceRecord>& records, const std::string& device) {
    return std::any_of(records.begin(), records.end(),
                       [&](const DeviceRecord& record) { return Names(record, device); });
}

}  // namespace

void PrintLine(FILE* stream, const std::string& text) {
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

std::string DeviceLine(int number, const DeviceRecord& record) {
    return std::to_string(number) + ", " + DisplayableTitle(record.friendlyName) + ", " +
           DisplayableTitle(record.uuid) + ", " + DisplayableTitle(record.baseUrl);
}

int ResolveDevice(const std::vector<DeviceRecord>& records, const std::string& device) {
    const int count = static_cast<int>(records.size());
    if (!device.empty() && std::all_of(device.begin(), device.end(), ::isdigit) &&
        device.size() < 6) {
        const int number = std::stoi(device);
        return number >= 1 && number <= count ? number : 0;
    }
    for (int i = 1; i <= count; ++i) {
        if (Names(records[static_cast<size_t>(i - 1)], device)) return i;
    }
    int found = 0;
    for (int i = 1; i <= count; ++i) {
        if (FindIgnoringCase(records[static_cast<size_t>(i - 1)].friendlyName, device) !=
            std::string::npos) {
            if (found != 0) return 0;  // not unique
            found = i;
        }
    }
    return found;
}

CliSession::CliSession(bool json) : view_(json) {
    state_.rendererCache.SetPath(DefaultRendererCachePath());
    state_.ssdpSocket.SetErrorReporter([this](const std::string& text) { view_.ShowMessage(text); });
}

CliSession::~CliSession() {
    ReleaseAll(state_);
}

bool CliSession::Discover(std::function<void(int number)> added,
                          std::function<void(int number)> removed) {
    return StartDiscovery(state_, view_, std::move(added), std::move(removed));
}

bool CliSession::Listen(double seconds, const std::string& device) {
    const bool interrupted = view_.Wait(Milliseconds(seconds), [&] {
        return !device.empty() && ExactlyNamed(state_.devices.All(), device);
    });
    return !interrupted;
}

std::optional<DeviceRecord> CliSession::Resolve(const std::string& device) {
    const std::vector<DeviceRecord> records = state_.devices.All();
    const int number = ResolveDevice(records, device);
    if (number > 0) return records[static_cast<size_t>(number - 1)];
    PrintLine(stderr, "\"" + device + "\" names no renderer found. Found:");
    for (size_t i = 0; i < records.size(); ++i) {
        PrintLine(stderr, DeviceLine(static_cast<int>(i + 1), records[i]));
    }
    return std::nullopt;
}

std::optional<DeviceRecord> CliSession::FindRenderer(const std::string& device,
                                                     double waitSeconds, int& status) {
    status = kExitFailed;
    if (!Discover() || !Listen(waitSeconds, device)) return std::nullopt;
    std::optional<DeviceRecord> record = Resolve(device);
    if (!record) status = kExitNoSuchDevice;
    return record;
}

}  // namespace vantrel
