#include "ksavefile.h"

#include "kvnexception.h"

#include <QSaveFile>

namespace {

[[noreturn]] void raiseFileError(const QSaveFile &file, const QString &path, KSaveErrorCode code)
{
    kvnError(file.errorString() + QStringLiteral("\r\n") + path,
             code == KSaveErrorCode::FileError ? int(file.error()) : -1);
}

} // namespace

void saveFileAtomically(const QString &path, const std::function<void(QIODevice *)> &write, KSaveErrorCode code)
{
    // The save file refuses an existing target that is not writable, so a read-only file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        raiseFileError(file, path, code);
    try {
        write(&file);
        // The commit alone puts a file that a full disk cut short in place; flushing first
        // reports the short write.
        if (!file.flush())
            raiseFileError(file, path, code);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // commit flushes, syncs and renames; a write that failed on the way fails it too.
    if (!file.commit())
        raiseFileError(file, path, code);
}
