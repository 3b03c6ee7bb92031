#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Bytes received from the network as program text: valid UTF-8, with every
// invalid sequence replaced by U+FFFD, ending before the first zero byte.
std::string ValidUtf8UpToNul(std::string_view bytes);

// Bytes received from the network as valid UTF-8, whole: every invalid
// sequence and every zero byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

}  // namespace vantrel
