#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/cli/console_view.h"
#include "devices/device_record.h"

namespace vantrel {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoSuchDevice = 3;

void PrintLine(FILE* stream, const std::string& text);

// "1, Living Room TV, uuid, http://192.168.1.20:8080/"
std::string DeviceLine(int number, const DeviceRecord& record);

// The record DEVICE names: a list number, a uuid, an exact friendly name, or
// a part of exactly one friendly name in any case. 0 when none (or several).
int ResolveDevice(const std::vector<DeviceRecord>& records, const std::string& device);

// Everything a command shares: the process-wide state, the console, and
// discovery.
class CliSession {
public:
    explicit CliSession(bool json);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    bool Discover(std::function<void(int number)> added = {},
                  std::function<void(int number)> removed = {});
    // Listens for answers for up to `seconds`, ending early once `device`
    // names a renderer exactly. False when interrupted.
    bool Listen(double seconds, const std::string& device = {});
    // The record DEVICE names, or nothing after listing what was found.
    std::optional<DeviceRecord> Resolve(const std::string& device);
    // Discovers, listens and resolves: the renderer, or the exit status
    // (1 interrupted or failed, 3 not found) in `status`.
    std::optional<DeviceRecord> FindRenderer(const std::string& device, double waitSeconds,
                                             int& status);

    AppState& State() { return state_; }
    ConsoleView& View() { return view_; }

private:
    AppState state_;
    ConsoleView view_;
};

}  // namespace vantrel
