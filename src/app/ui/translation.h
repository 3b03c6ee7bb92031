#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

class QTranslator;

namespace vantrel {

// The window's texts are written in Chinese, the source language; under an
// English locale they are shown in English through Qt's translation system,
// and under every other locale (C and POSIX included) exactly as written.

// A fixed text of the window.
QString Tr(const char* text);
// A text the program's logic composed (a message, a status, a state word):
// translated whole, or as "prefix：detail：detail" part by part, so that a
// reason appended to a known message is translated where it is known too.
QString TrMessage(const std::string& text);

// Whether the locale asks for English: LC_ALL, else LC_MESSAGES, else LANG
// starts with "en".
bool WantsEnglish();
// Installs the English translation into `application` when WantsEnglish;
// the translator installed (the application owns it), or nullptr.
QTranslator* InstallTranslation(QCoreApplication& application);
// Installs Qt's own Chinese texts (file dialog, standard buttons) when the
// window shows Chinese and the system has them (qt6-translations-l10n);
// the translator installed, or nullptr.
QTranslator* InstallQtTranslation(QCoreApplication& application);

}  // namespace vantrel
