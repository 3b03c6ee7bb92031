#include "media/text_charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "platform/text_encoding.h"

namespace vantrel {
namespace {

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
struct DetectorClose {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// `bytes` in `charset` as UTF-8; nothing when a byte sequence is not valid in it.
std::optional<std::string> Converted(std::string_view bytes, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterClose> converter(ucnv_open(charset, &status));
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    // Every byte gives at most one UTF-16 unit, and a four-byte GB18030
    // sequence two.
    std::vector<UChar> units(bytes.size() + 1);
    const int32_t count =
        ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string text(static_cast<size_t>(count) * 3 + 1, '\0');
    int32_t length = 0;
    u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &length, units.data(), count,
                &status);
    if (U_FAILURE(status)) return std::nullopt;
    text.resize(static_cast<size_t>(length));
    return text;
}

std::optional<DecodedText> As(std::string_view bytes, const char* charset) {
    std::optional<std::string> text = Converted(bytes, charset);
    if (!text) return std::nullopt;
    return DecodedText{std::move(*text), charset};
}

// UTF-16 without a byte order mark: subtitle files are mostly digits,
// punctuation and spaces, so one byte of most pairs is NUL.
std::optional<const char*> Utf16ByNuls(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.size() % 2 != 0) return std::nullopt;
    size_t evenNuls = 0;
    size_t oddNuls = 0;
    for (size_t i = 0; i < bytes.size(); ++i) (i % 2 ? oddNuls : evenNuls) += bytes[i] == '\0';
    const size_t pairs = bytes.size() / 2;
    if (oddNuls * 3 > pairs && evenNuls * 10 < pairs) return "UTF-16LE";
    if (evenNuls * 3 > pairs && oddNuls * 10 < pairs) return "UTF-16BE";
    return std::nullopt;
}

// ICU's guesses for `bytes`, likeliest first.
std::vector<std::string> Guesses(std::string_view bytes) {
    std::vector<std::string> names;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, DetectorClose> detector(ucsdet_open(&status));
    if (U_FAILURE(status)) return names;
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status)) return names;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = ucsdet_getName(matches[i], &status);
        if (U_SUCCESS(status) && name) names.emplace_back(name);
    }
    return names;
}

}  // namespace

std::optional<DecodedText> DecodeText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE"))
        return As(bytes.substr(2), "UTF-16LE");
    else if (bytes.starts_with("\xFE\xFF"))
        return As(bytes.substr(2), "UTF-16BE");
    if (bytes.find('\0') == std::string_view::npos && ValidUtf8(bytes) == bytes)
        return DecodedText{std::string(bytes), "UTF-8"};
    if (const std::optional<const char*> utf16 = Utf16ByNuls(bytes)) return As(bytes, *utf16);
    const std::vector<std::string> guesses = Guesses(bytes);
    // Chinese files first: GB18030 reads most byte pairs, so Big5 text reads
    // as GB18030 too; whichever of the two ICU ranks higher wins, and one
    // that does not read the bytes at all drops out.
    for (const std::string& guess : guesses) {
        if (guess != "GB18030" && guess != "Big5") continue;
        if (std::optional<DecodedText> decoded = As(bytes, guess.c_str())) return decoded;
    }
    for (const char* chinese : {"GB18030", "Big5"}) {
        if (std::optional<DecodedText> decoded = As(bytes, chinese)) return decoded;
    }
    for (const std::string& guess : guesses) {
        if (std::optional<DecodedText> decoded = As(bytes, guess.c_str())) return decoded;
    }
    return std::nullopt;
}

}  // namespace vantrel
