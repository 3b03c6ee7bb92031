#include "app/ui/translation.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>

#include "session/failure_text.h"

namespace vantrel {
namespace {

constexpr const char* kContext = "Vantrel";
// The fullwidth colon that joins a message to its reason.
const QString kJoin = QStringLiteral("：");

}  // namespace

QString Tr(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

QString TrMessage(const std::string& text) {
    const QString whole = QString::fromStdString(text);
    const QString translated = QCoreApplication::translate(kContext, text.c_str());
    if (translated != whole || !whole.contains(kJoin)) return translated;
    // "推送失败：SetAVTransportURI：无法连接设备": each part, the joins with it.
    QStringList parts = whole.split(kJoin);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const QString withJoin = parts[i] + (last ? QString() : kJoin);
        const QString part = Tr(withJoin.toUtf8().constData());
        // An untranslated part keeps its own words and takes the join of the language.
        parts[i] = part != withJoin
                       ? part
                       : Tr(parts[i].toUtf8().constData()) + (last ? QString() : Tr("："));
    }
    return parts.join(QString());
}

bool WantsEnglish() {
    return LocaleLanguage() == Language::English;  // the command line's rule too
}

QTranslator* InstallTranslation(QCoreApplication& application) {
    if (!WantsEnglish()) return nullptr;
    auto* translator = new QTranslator(&application);  // the application owns it
    if (!translator->load(QStringLiteral(":/i18n/vantrel_en.qm")) ||
        !application.installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

QTranslator* InstallQtTranslation(QCoreApplication& application) {
    if (WantsEnglish()) return nullptr;
    auto* translator = new QTranslator(&application);  // the application owns it
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !application.installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace vantrel
