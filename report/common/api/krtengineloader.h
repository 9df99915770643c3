#pragma once
// Finding and loading the report engine library at run time: several engine files may be
// loaded at once, each under its resolved path, and one serves callers that name no file.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include <QString>

namespace krt {

// Sets the environment variable "KRTEngine.dll" (when the path is not empty) and the stored
// path; loads nothing. Returns the variable's value.
KRTCOMMON_EXPORT QString initEngine(const QString &path);
// Unloads the engine of that file (null: the one the environment variable names) and returns
// the resolved path.
KRTCOMMON_EXPORT QString freeEngine(const QString &fileName = QString());

} // namespace krt

// The engine of that file (null: the default engine), loaded on first use.
KRTCOMMON_EXPORT KRTEngine krtEngine(const QString &fileName = QString());
