#pragma once

#include <iconv.h>

#include <memory>
#include <string>

namespace vantrel::testing {

// `text` (UTF-8) in `charset`, by glibc's iconv: not the converter under
// test. Empty when iconv cannot write it so.
inline std::string Encoded(const std::string& text, const char* charset) {
    const std::unique_ptr<void, int (*)(iconv_t)> converter(iconv_open(charset, "UTF-8"),
                                                            iconv_close);
    std::string in = text;
    std::string out(text.size() * 4 + 16, '\0');
    char* from = in.data();
    size_t fromLeft = in.size();
    char* to = out.data();
    size_t toLeft = out.size();
    if (iconv(converter.get(), &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1))
        return {};
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace vantrel::testing
