#pragma once
// File routines: the recursive file search that finds adapter libraries, file masks, the
// module's own file name, and path macros.
#include <QString>
#include <QStringList>

bool IsDotEntry(const QString &name);
// Wildcards "*" and "?", letter case ignored.
bool MatchesFileMask(const QString &name, const QString &mask);
// Appends every file of the folder matching the mask (none: every file), then searches each
// subfolder the same way, depth first. Names are taken in name order, ignoring case; a folder
// reached a second time through a link is not searched again.
void FindFilesRecursive(const QString &mask, const QString &folder, QStringList &list);
// The file of the module that holds the given address (none: the module this code is linked into).
QString ModuleFileName(const void *addressInModule = nullptr);
// The folder of ModuleFileName, with a trailing "/".
QString ModuleFolder(const void *addressInModule = nullptr);
// The module's file name for an empty name, else the module's folder followed by the name.
QString ModuleRelativePath(const QString &name);

// Path macros: a name between two "%" signs stands for the current folder ("cd"), the
// program's folder ("exe") or an environment variable (empty when unset). Each name is
// expanded once; a macro that its own value brings back stays as written.
QString ExpandPathMacros(const QString &text);
QString PathMacroValue(const QString &name);
