#pragma once
// Reading the entries of a pricing-file container safely: the names that may be written, and
// entries copied to disk in pieces under a size cap.
#include "kdokce5file_global.h"

#include <QString>
#include <QStringList>

class QuaZip;

namespace karchive {
class KArchiveBudget;
}

namespace kce5 {

// The largest entry written (declared or read): the suite's cap per entry, 256 MiB.
constexpr qint64 kMaxEntryBytes = qint64(256) << 20;

// The file name an entry may be written under inside a folder: the part after the last "/", or
// "" for a name that is absolute, has a ".." part, a back-slash, a drive colon or no file part.
KDOKCE5FILE_EXPORT QString safeEntryTarget(const QString &entryName);

enum class KExtract { Ok, Skipped, Failed };
// Writes the archive's current entry to folder/target in pieces. Skipped: the entry cannot be
// opened in the archive; Failed: the target cannot be written, the entry expands beyond its
// declared size, or its declared sizes break the suite's rule for compressed data (the budget
// holds what the archive's earlier entries took).
KDOKCE5FILE_EXPORT KExtract extractCurrent(QuaZip &archive, karchive::KArchiveBudget &budget,
                                           const QString &folder, const QString &target);
// The same for one entry alone.
KDOKCE5FILE_EXPORT KExtract extractCurrent(QuaZip &archive, qint64 archiveSize, const QString &folder,
                                           const QString &target);

// Writes the model entries of a pricing-file container (names ending in ".KTB", any letter case)
// into the folder under their safe target names, with the suite's size rules; the first entry of
// a file name wins. The files written, in entry order, go to *written. False when the container
// cannot be read whole or an entry cannot be written.
KDOKCE5FILE_EXPORT bool extractModels(const QString &file, const QString &folder, QStringList *written);

} // namespace kce5
