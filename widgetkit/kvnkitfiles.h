#pragma once
// Reading the theme's files, shared by the kit's libraries (header only, nothing exported).
// Theme files come from the installation and can be edited by hand: an oversized file or one
// whose read stops part-way counts as missing, so no consumer ever sees half a file.
#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace kvnkit {

constexpr qint64 kMaxThemeFileBytes = 4 * 1024 * 1024;

// The whole file, or nothing (ok false) when it is missing, too large or not read whole.
inline QByteArray readWholeFile(const QString &path, bool *ok = nullptr)
{
    if (ok)
        *ok = false;
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const qint64 size = file.size();
    if (size > kMaxThemeFileBytes) {
        qDebug("theme file too large, ignored: %s", qPrintable(path));
        return QByteArray();
    }
    QByteArray data = file.read(kMaxThemeFileBytes + 1);
    if (file.error() != QFileDevice::NoError || data.size() != size) {
        qDebug("theme file not read whole, ignored: %s", qPrintable(path));
        return QByteArray();
    }
    if (ok)
        *ok = true;
    return data;
}

// A file of the ini format that may be opened: it exists, is a file and is not oversized.
inline bool iniFileUsable(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (info.size() > kMaxThemeFileBytes) {
        qDebug("theme file too large, ignored: %s", qPrintable(path));
        return false;
    }
    return true;
}

// A path named inside a theme file that climbs out through ".." is refused.
inline bool climbsOut(const QString &path)
{
    const QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// An int key of a look-values section: a missing or non-numeric value gives the fallback, one
// out of [low, high] is clamped.
inline int boundedInt(const QSettings &ini, const QString &key, int fallback, int low, int high)
{
    const QVariant v = ini.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(qBound<qlonglong>(low, n, high));
}

} // namespace kvnkit
