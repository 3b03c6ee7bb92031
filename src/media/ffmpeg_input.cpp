#include "media/ffmpeg_input.h"

namespace vantrel {
namespace {

bool IsRemote(const std::string& input) {
    return input.starts_with("http://") || input.starts_with("https://");
}

}  // namespace

std::vector<std::string> InputOptions(const std::string& input) {
    if (!IsRemote(input)) return {"-protocol_whitelist", "file,crypto"};
    return {"-protocol_whitelist", "http,https,tcp,tls,crypto", "-rw_timeout",
            "10000000"};  // microseconds
}

std::string InputName(const std::string& input) {
    return IsRemote(input) ? input : "file:" + input;
}

}  // namespace vantrel
