#pragma once
// Qt's own texts in Chinese, and the Chinese locale for dates and numbers: every program installs
// the translator at start, so that file dialogs and standard buttons speak the language of the
// rest of the window.
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace ktb {

// The program's locale: Chinese as written in China, for the dates and numbers its dialogs and
// controls show. No file or upload depends on it: figures go through figureText, files and peers
// read QString::number and the C locale.
QLocale programLocale();

// Makes the program's locale the default one, then loads Qt's Chinese translation
// ("qtbase_zh_CN") from Qt's translations folder and installs it on the application, which owns
// it. False (and no translation installed) when the file is missing.
bool installQtTranslator(QCoreApplication &app);

// The folder the translation is read from.
QString qtTranslationsFolder();

} // namespace ktb
