#pragma once

namespace vantrel {

// The file server takes the first free port of ten from here, so that
// firewall rules and users can rely on a small known range.
inline constexpr int kFileServerFirstPort = 16789;

}  // namespace vantrel
