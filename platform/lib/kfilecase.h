#pragma once
// File names that other platforms write under one letter case and open under another: the
// lookup inside a folder ignores case, the exact name first.
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace klib {

// The path of the file named so in the folder: the exact name when it exists, else the first
// entry whose name equals it without regard to case (in name order), else the exact path.
inline QString findFileIgnoringCase(const QString &folder, const QString &name)
{
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return exact;
}

} // namespace klib
