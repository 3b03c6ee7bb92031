#include "platform/user_directories.h"

#include <cstdlib>

namespace vantrel {

std::string ProgramDirectory(const char* variable, const char* homeFallback) {
    const char* base = std::getenv(variable);
    if (base && *base) return std::string(base) + "/vantrel";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/" + homeFallback + "/vantrel";
    return {};
}

}  // namespace vantrel
