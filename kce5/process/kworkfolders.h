#pragma once
// Where a job's unpacked pricing files lie, shared by the unpacking and the queries so both agree.
// Each file of a job gets a folder of its own, named by its index in the job (two files of the
// same name from different folders must not overwrite each other); its unit models lie directly
// in it.
#include "kdokce5file_global.h"

#include <QString>

namespace kce5 {

// workDir (ending with "/") + the file's index + "/".
KDOKCE5FILE_EXPORT QString fileWorkFolder(const QString &workDir, int fileIndex);
// The file of that name in the folder, its letter case ignored (an exact match first); "" when
// there is none.
KDOKCE5FILE_EXPORT QString findFileNoCase(const QString &folder, const QString &name);
// The unit model "KCE_" + bidNodeId + ".KTB" of a folder, found as findFileNoCase does.
KDOKCE5FILE_EXPORT QString findUnitModel(const QString &folder, const QString &bidNodeId);

} // namespace kce5
