#pragma once

#include <string>

namespace vantrel {

// `text` with "%XX" escapes decoded (a "+" stays a "+"); invalid escapes
// stay as written.
std::string PercentDecoded(const std::string& text);

// `segment` as one path segment of an address: every byte but letters,
// digits and "-._~" escaped, "/" included.
std::string PercentEncodedPathSegment(const std::string& segment);

}  // namespace vantrel
