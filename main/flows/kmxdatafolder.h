#pragma once
// Where the program's index model "kmxdata/kmx.ktb" and the viewer's working copies of it live.
// The program folder is not writable for the user, so both sit in the user's data folder
// (QStandardPaths::AppDataLocation); the file shipped in the program folder seeds the user's one.
#include <QString>

class QTime;

namespace kflows {

// <user data>/kmxdata, made (user-only) on first use; empty when no such folder can be made.
QString kmxDataFolder();
// <user data>/kmxdata/kmx.ktb, copied from <program folder>/kmxdata/kmx.ktb when the user has
// none yet. The path is given even when neither file exists.
QString programModelFile();
// <user data>/kmxdata/kmx_<HHmmsszzz>.ktb; empty without a data folder.
QString modelCopyPath(const QTime &time);
// True for the program's index model, the user's or the shipped one: nothing but the program
// itself writes there.
bool isProgramModelFile(const QString &path);

} // namespace kflows
