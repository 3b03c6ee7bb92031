/*
 * Chooses the run's language from the environment and builds bilingual text: words joined to a
 * detail, remarks in brackets, and %N patterns.
 */
#include "support/words.h"

#include <cstdlib>

namespace vantrel {

Language LocaleLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and non-empty decides, even if it names neither language;
        // anything not starting with "en" gives Chinese.
        if (value && *value)
            return std::string_view(value).starts_with("en") ? Language::English
                                                             : Language::Chinese;
    }
    return Language::Chinese;
}

std::string Words::With(const std::string& detail, Language language) const {
    std::string text(In(language));
    // An empty detail gives the words alone; empty words give the detail without a colon.
    if (detail.empty()) return text;
    if (text.empty()) return detail;
    const std::string_view join = kColon.In(language);
    if (!text.ends_with(join)) text += join;
    return text + detail;
}

std::string Bracketed(const std::string& remark, Language language) {
    return language == Language::English ? " (" + remark + ")" : "（" + remark + "）";
}

std::string Filled(std::string_view pattern, const std::vector<std::string>& values) {
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // Only %1 to %9 with a matching value are filled: "%3" with two values, or "%0", stays as
        // written, and "%12" fills %1 then copies "2".
        if (pattern[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<size_t>(next - '1') < values.size()) {
            text += values[next - '1'];
            ++i;
            continue;
        }
        text += pattern[i];
    }
    return text;
}

}  // namespace vantrel
