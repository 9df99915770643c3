#pragma once
// The custom-function plug-ins named in the work folder's extension list: loaded before the run,
// handed the engine's expression engine through "Register", and at the end through
// "UnRegister" before their libraries are freed.
#include <QString>

// Loads the list "<work folder>/<listName>" and its plug-ins. False when the list cannot be read,
// a relative entry leaves the work folder, or a "Register" raises; error then says why. The
// libraries loaded so far stay listed.
bool LoadExtensions(const QString &listName, QString *error = nullptr);
// "UnRegister" of each kept plug-in, then its library freed, in the order they were loaded;
// then the list is cleared and the work-folder singleton freed.
void UnloadExtensions();
// How many plug-in libraries are kept.
int LoadedExtensionCount();

// "KTBEngine.dll" in the work folder: the engine the plug-ins and the run share.
QString WorkEnginePath();
