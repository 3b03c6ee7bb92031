/*
 * StandIns swaps PATH and eight mode variables for its lifetime: the constructor records each
 * variable's first value before changing or unsetting it, the scripts append their calls to a
 * per-process log that Calls reads back line by line, and the destructor puts every recorded value
 * back and deletes the log.
 */
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::testing {

// Puts the stand-in ufw, firewall-cmd and systemctl scripts first on PATH,
// with the modes given, and collects the calls they log. The machine's own
// firewall and services are never reached. Restores the environment after.
class StandIns {
public:
    explicit StandIns(const std::map<std::string, std::string>& modes) {
        log_ = std::filesystem::temp_directory_path() /
               ("vantrel-standins-" + std::to_string(::getpid()) + ".log");
        // A log left by an earlier run with the same pid would otherwise show calls this test
        // never made.
        std::filesystem::remove(log_);
        Set("PATH", std::string(VANTREL_STANDIN_DIR) + ":" + Get("PATH"));
        Set("STANDIN_LOG", log_.string());
        for (const char* name :
             {"UFW_MODE", "FIREWALLD_MODE", "SSDP_STATE", "SYSTEMCTL_STOP", "UFW_UNIT", "UFW_RULES",
              "FIREWALLD_ZONE", "FIREWALLD_SERVICE_ZONES"}) {
            auto mode = modes.find(name);
            // A variable given no mode is unset, so the scripts take their default rather than a
            // value from the test's environment; keys in `modes` outside this list are ignored.
            if (mode != modes.end()) {
                Set(name, mode->second);
            } else {
                Save(name);
                ::unsetenv(name);
            }
        }
    }
    ~StandIns() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::filesystem::remove(log_);
    }
    // A copy would restore the environment and remove the log a second time.
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }

private:
    static std::string Get(const char* name) {
        const char* value = std::getenv(name);
        return value ? value : "";
    }
    void Save(const std::string& name) {
        // Only the first value is kept, so the destructor restores the original even after
        // repeated changes to the same variable.
        if (saved_.count(name)) return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    void Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::filesystem::path log_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vantrel::testing
