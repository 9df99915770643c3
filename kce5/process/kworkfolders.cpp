#include "process/kworkfolders.h"

#include <QDir>
#include <QFileInfo>

namespace kce5 {

QString fileWorkFolder(const QString &workDir, int fileIndex)
{
    QString dir = workDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QString::number(fileIndex) + QLatin1Char('/');
}

QString findFileNoCase(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

QString findUnitModel(const QString &folder, const QString &bidNodeId)
{
    return findFileNoCase(folder, QLatin1String("KCE_") + bidNodeId + QLatin1String(".KTB"));
}

} // namespace kce5
