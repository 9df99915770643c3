#pragma once
// The file dialogs in the program's locale. Qt's file model writes the dates and sizes of the
// files it lists in the machine's locale (QLocale::system()), whatever the program's default: on a
// machine set to English a Chinese program's dialog would say "31 Dec". Every file dialog of the
// application shows them in the default locale instead (ktb::installQtTranslator sets it).
class QApplication;
class QObject;

namespace ktb {

// From now on every file dialog of the application, as it is first shown, lists its files' dates
// and sizes in the default locale. The application owns the filter this installs; deleting it
// ends that.
QObject *showFileDialogsInTheProgramLocale(QApplication &app);

} // namespace ktb
