#pragma once
// Qt's own texts in Chinese: every program installs the translator at start, so that file
// dialogs and standard buttons speak the language of the rest of the window.
#include <QString>

class QCoreApplication;

namespace ktb {

// Loads Qt's Chinese translation ("qtbase_zh_CN") from Qt's translations folder and installs it
// on the application, which owns it. False (and nothing installed) when the file is missing.
bool installQtTranslator(QCoreApplication &app);

// The folder the translation is read from.
QString qtTranslationsFolder();

} // namespace ktb
