#pragma once

namespace vantrel {

// The two servers each take the first free port of ten from a fixed start,
// so that firewall rules and users can rely on a small known range.
inline constexpr int kFileServerFirstPort = 16789;
inline constexpr int kRendererServerFirstPort = 18889;
inline constexpr int kPortCandidates = 10;

}  // namespace vantrel
