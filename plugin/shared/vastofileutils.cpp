#include "shared/vastofileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

QString PathMacroValue(const QString &name)
{
    if (name.compare(QLatin1String("cd"), Qt::CaseInsensitive) == 0)
        return QDir::currentPath();
    // The running program's file, also where no application object exists.
    if (name.compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0)
        return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return qEnvironmentVariable(name.toUtf8().constData());
}

QString ExpandPathMacros(const QString &text)
{
    QString r = text;
    QSet<QString> expanded;
    int p = r.indexOf(QLatin1Char('%'));
    while (p >= 0) {
        const int q = r.indexOf(QLatin1Char('%'), p + 1);
        if (q < 0)
            break;
        const QString name = r.mid(p + 1, q - p - 1);
        const QString key = name.toLower();
        if (expanded.contains(key)) {
            // Brought back by a value: left as written, the scan goes on after it.
            p = r.indexOf(QLatin1Char('%'), q + 1);
            continue;
        }
        expanded.insert(key);
        r.replace(QLatin1Char('%') + name + QLatin1Char('%'), PathMacroValue(name), Qt::CaseInsensitive);
        p = r.indexOf(QLatin1Char('%'), p);
    }
    return r;
}
