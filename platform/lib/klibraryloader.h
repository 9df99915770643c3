#pragma once
// Loading a library by the file name other platforms give it ("KTBEngine.dll",
// "Calculator\\Numa.dll", "/XMLParser/XML2KTBTool.dll"), always by its absolute path below a
// known folder: never a bare name searched in the current folder or the loader's path.
#include <QString>
#include <memory>

class QLibrary;

namespace klib {

// The folder of the running program (from /proc/self/exe, so it works without an application
// object).
QString programFolder();
// The folder of the library or program that holds the given address (a function of it).
QString moduleFolder(const void *address);

// The absolute path a name maps to below the folder (the program's folder when empty). Names are
// always relative to the folder, a leading "/" included ("/XMLParser/XML2KTBTool.dll").
QString libraryPath(const QString &folder, const QString &name);

// Whether the file lies inside the folder once symbolic links of both are resolved (both must
// exist).
bool isInsideFolder(const QString &file, const QString &folder);
// The existing file (not a folder) that a relative name from a list file names inside the
// folder, mapped to this platform's library name; empty for an empty name, a drive letter, an
// absolute name, a missing file, or a name that leads out of the folder ("..", a link).
QString folderEntryPath(const QString &folder, const QString &fileName);

// Loads the mapped file. On failure returns null and sets error (when given) to a text naming
// the path and the reason. The library stays loaded when the returned object goes; call
// unload() to free it.
std::unique_ptr<QLibrary> loadLibrary(const QString &folder, const QString &name, QString *error = nullptr);

} // namespace klib
