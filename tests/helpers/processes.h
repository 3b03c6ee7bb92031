#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::testing {

// The children of this process whose program is `name` ("ffmpeg"), from
// /proc: what a test checks is left running, what a benchmark samples.
inline std::vector<pid_t> ChildrenNamed(const std::string& name) {
    std::vector<pid_t> children;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc) return children;
    while (const dirent* entry = ::readdir(proc.get())) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
            continue;
        if (line.substr(open + 1, close - open - 1) != name) continue;
        if (std::atoi(line.c_str() + close + 4) == ::getpid()) children.push_back(pid);
    }
    return children;
}

}  // namespace vantrel::testing
