#include "knoticecounters.h"

#include "kinstancelock.h"
#include "kmxmainstarter.h"
#include "kversionsection.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <limits>

namespace knotice {

namespace {

const QString kRunKey = QStringLiteral("log//Count");

// A count that is missing, no integer or below 0 is 0.
qint64 count(const QSettings &settings, const QString &key)
{
    bool ok = false;
    const qint64 n = settings.value(key).toString().trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

qint64 next(qint64 n)
{
    return n == std::numeric_limits<qint64>::max() ? n : n + 1;
}

} // namespace

QString noticeFolder()
{
    // Per user: this platform has no folder that every user may write.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base.isEmpty() ? QStringLiteral("KMX/") : QDir::fromNativeSeparators(base) + QStringLiteral("/KMX/");
    QDir().mkpath(folder);
    return folder;
}

QString counterFilePath()
{
    return noticeFolder() + QStringLiteral("KMXAd.config");
}

QString readMainProgramVersion()
{
    return kversion::readVersionSection(KMXMainStarter::mainProgramPath());
}

QString versionCountKey(const QString &version)
{
    return version + QStringLiteral("//Count");
}

QString dayCountKey(const QDate &day)
{
    return QStringLiteral("%1//Count").arg(day.toString(QStringLiteral("yyyy.MM.dd")));
}

Popup decide(KInstanceLock *guard, const QString &counterFile, const QString &version, const QDateTime &now)
{
    // A guard that cannot be made at all does not stop the run.
    if (guard && guard->tryLock() == KInstanceLock::HeldElsewhere)
        return Popup::None;

    QSettings settings(counterFile, QSettings::IniFormat);
    settings.setValue(kRunKey, next(count(settings, kRunKey)));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return Popup::None;

    const QString versionKey = versionCountKey(version);
    const qint64 shown = count(settings, versionKey);
    if (shown >= 2)
        return Popup::None;
    const QString dayKey = dayCountKey(now.date());
    const qint64 today = count(settings, dayKey);
    if (today > 0)
        return Popup::None;
    const int hour = now.time().hour();
    if (shown > 0 && hour != 16 && hour != 17)
        return Popup::None;

    settings.setValue(dayKey, next(today));
    settings.setValue(versionKey, next(shown));
    settings.sync();
    return shown == 0 ? Popup::Notice : Popup::Advertisement;
}

} // namespace knotice
