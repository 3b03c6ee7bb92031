#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/console_view.h"
#include "devices/device_record.h"
#include "session/session.h"

namespace vantrel {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoSuchDevice = 3;

void PrintLine(FILE* stream, const std::string& text);

// DEVICE given as "uuid:…" names the uuid after the prefix.
std::string WithoutUuidPrefix(const std::string& device);

// "1, Living Room TV, uuid, http://192.168.1.20:8080/", followed by
// " (手动添加)" for a renderer the user added by its address.
std::string DeviceLine(int number, const DeviceRecord& record, Language language);

// What DEVICE names in a numbered list: a list number, a uuid, an exact
// friendly name, or else a part of a friendly name in any case. `positions`
// are the matching records' places in the list (from 0).
struct DeviceMatch {
    enum class Kind { One, Several, None };
    Kind kind = Kind::None;
    std::vector<size_t> positions;
};
DeviceMatch MatchDevice(const std::vector<DeviceRecord>& listed, const std::string& device);

// Everything a command shares: the session, the console as its front, and
// how DEVICE is found.
class CliSession {
public:
    // Searches and listens on the interface `interfaceName` only, when given.
    CliSession(bool json, const std::string& interfaceName);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Discovery; says so when there is no network yet (it searches once
    // one comes up).
    bool Discover(Session::DeviceEvents events = {});
    // The renderers found, numbered from 1 in list order; this machine's own
    // emulated renderers are not among them.
    std::vector<DeviceRecord> Renderers() const { return session_.Renderers(); }
    // Listens for answers for up to `seconds`, ending early once `device`
    // is settled: a uuid at once; an exact name once the renderers
    // remembered from earlier runs are fetched (two of one name are then
    // both listed); a number or a part of a name once the first search
    // round has settled. False when interrupted.
    bool Listen(double seconds, const std::string& device = {});
    // The record DEVICE names, or nothing after saying why, with the exit
    // status in `status`: 2 when it names several, 1 when it names a
    // renderer known from earlier runs that does not answer, 3 otherwise.
    std::optional<DeviceRecord> Resolve(const std::string& device, int& status);
    // Discovers, listens and resolves: the renderer, or the exit status
    // (1 interrupted or failed, else as Resolve) in `status`.
    std::optional<DeviceRecord> FindRenderer(const std::string& device, double waitSeconds,
                                             int& status);

    Session& Core() { return session_; }
    ConsoleView& View() { return view_; }

private:
    ConsoleView view_;  // outlives the session, which posts to it
    Session session_{view_};
};

}  // namespace vantrel
