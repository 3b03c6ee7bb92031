#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The Content-Type a file is served with, chosen by its extension (any case).
// Renderers refuse a push whose HEAD answer carries no real media type (Rygel
// answers 714/716; LG webOS and Sony Bravia refuse too), so the common media
// extensions are listed explicitly; anything else is application/octet-stream.
std::string_view ContentTypeForPath(std::string_view path);

}  // namespace vantrel
