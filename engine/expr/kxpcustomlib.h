#pragma once
// Custom-function libraries: shared libraries that register further operators and functions
// with an engine, named directly or through an XML descriptor of "Extension" elements.
#include "kxpengineinterfaces.h"
#include <QString>
#include <QStringList>

// The library file that loadLibrary opens for path, or an empty text. A descriptor's relative
// "FileName" is taken in the descriptor's own folder and may not leave it; an absolute one must
// lie in one of trustedFolders. Names are mapped to this platform's library form.
QString resolveCustomLibraryPath(const QString &path, const QStringList &trustedFolders);

// Loads the library, calls its "Register" with engine and returns its handle; null when nothing
// was loaded and registered. What "Register" raises passes through.
KXPLibraryHandle loadCustomLibrary(IKXPEngine *engine, const QString &path, const QStringList &trustedFolders);

// Calls "UnRegister" (or "unRegister") with engine and unloads the library; false, with the
// handle kept, when the library is not loaded or has neither export. While operators or
// functions of the library are still held by others, its code stays in memory and is unloaded
// once they are released.
bool unloadCustomLibrary(IKXPEngine *engine, KXPLibraryHandle handle);

// Unloads the libraries whose operators and functions have all been released since they were
// unregistered; returns how many still wait.
int unloadReleasedCustomLibraries();
