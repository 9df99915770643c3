#pragma once
// Reading the entries of a pricing-file container safely: the names that may be written, and
// entries copied to disk in pieces under a size cap.
#include "kdokce5file_global.h"

#include <QString>

class QuaZip;

namespace kce5 {

// The largest entry written (declared or read): 1 GiB.
constexpr qint64 kMaxEntryBytes = qint64(1) << 30;

// The file name an entry may be written under inside a folder: the part after the last "/", or
// "" for a name that is absolute, has a ".." part, a back-slash, a drive colon or no file part.
KDOKCE5FILE_EXPORT QString safeEntryTarget(const QString &entryName);

enum class KExtract { Ok, Skipped, Failed };
// Writes the archive's current entry to folder/target in pieces. Skipped: the entry cannot be
// opened in the archive; Failed: the target cannot be written, or the entry is larger than its
// declared size, the cap or the archive itself.
KDOKCE5FILE_EXPORT KExtract extractCurrent(QuaZip &archive, qint64 archiveSize, const QString &folder,
                                           const QString &target);

} // namespace kce5
