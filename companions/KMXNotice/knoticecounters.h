#pragma once
// What the notice program shows, decided from its counter file, the main program's version text
// and the local time: the update notice once per version, the advertisement once more on a later
// afternoon, at most one pop-up a day.
#include <QString>

class KInstanceLock;
class QDate;
class QDateTime;

namespace knotice {

enum class Popup { None, Notice, Advertisement };

// The user's data folder + "/KMX/", made when missing.
QString noticeFolder();
QString counterFilePath();

// The version text the build put into the main program beside this one; "" when there is none.
QString readMainProgramVersion();
QString versionCountKey(const QString &version);
QString dayCountKey(const QDate &day);

// Takes the guard (when given; another holder means another instance runs), counts the run, and
// when a pop-up is due counts it for the day and the version. A counter file that cannot be
// written shows nothing.
Popup decide(KInstanceLock *guard, const QString &counterFile, const QString &version, const QDateTime &now);

} // namespace knotice
