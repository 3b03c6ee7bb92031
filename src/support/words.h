#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One language per run: Chinese, the program's own, unless the locale asks
// for English.
enum class Language { Chinese, English };

// English when LC_ALL, else LC_MESSAGES, else LANG starts with "en".
Language LocaleLanguage();

// Something the program says, in both its languages.
struct Words {
    std::string_view chinese;
    std::string_view english;

    std::string_view In(Language language) const {
        return language == Language::English ? english : chinese;
    }
    // The words followed by `detail` (a path, the system's reason): joined by
    // the language's colon unless the words end with it already.
    std::string With(const std::string& detail, Language language) const;
};

// The punctuation the two languages write differently: the colon that joins
// a label or a step to its detail, and a remark in brackets.
inline constexpr Words kColon{"：", ": "};
std::string Bracketed(const std::string& remark, Language language);

// `pattern` with "%1", "%2", ... replaced by `values` in order, for words
// whose languages place a value differently.
std::string Filled(std::string_view pattern, const std::vector<std::string>& values);

}  // namespace vantrel
