/*
 * Picks the front's language from the locale and joins a message to its detail with that
 * language's colon.
 */
#include "session/words.h"

#include <cstdlib>

namespace vantrel {

Language LocaleLanguage() {
    // The first of these variables that is set and not empty decides: "en_US.UTF-8" gives English,
    // any other value Chinese.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::string_view(value).starts_with("en") ? Language::English
                                                             : Language::Chinese;
    }
    return Language::Chinese;
}

std::string Words::With(const std::string& detail, Language language) const {
    std::string text(In(language));
    if (detail.empty()) return text;
    const std::string_view join = language == Language::English ? ": " : "：";
    // A message that already ends in the colon gets no second one.
    if (!text.ends_with(join)) text += join;
    return text + detail;
}

}  // namespace vantrel
