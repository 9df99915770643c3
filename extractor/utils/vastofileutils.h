#pragma once
// File routines of the extraction library: the recursive file search that finds adapter
// libraries, file masks and the library's own file name.
#include <QString>
#include <QStringList>

bool IsDotEntry(const QString &name);
// Wildcards "*" and "?", letter case ignored.
bool MatchesFileMask(const QString &name, const QString &mask);
// Appends every file of the folder matching the mask (none: every file), then searches each
// subfolder the same way, depth first. Names are taken in name order, ignoring case; a folder
// reached a second time through a link is not searched again.
void FindFilesRecursive(const QString &mask, const QString &folder, QStringList &list);
// The file of the module that holds the given address (none: this library itself).
QString ModuleFileName(const void *addressInModule = nullptr);
// The folder of ModuleFileName, with a trailing "/".
QString ModuleFolder(const void *addressInModule = nullptr);
