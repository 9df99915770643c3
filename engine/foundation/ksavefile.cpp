#include "ksavefile.h"

#include "kvnexception.h"

#include <QSaveFile>
#include <atomic>
#include <memory>

namespace {

std::atomic<qint64> g_writeLimit{-1};

// Passes everything to the file until the limit is reached, then refuses like a full disk; like
// the save file, it remembers that it refused.
class LimitedDevice : public QIODevice {
public:
    bool refused() const { return m_refused; }
    LimitedDevice(QIODevice *file, qint64 limit) : m_file(file), m_limit(limit)
    {
        open(m_file->openMode() | Unbuffered);
        setErrorString(QStringLiteral("No space left on device"));
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file->size(); }
    bool seek(qint64 position) override { return QIODevice::seek(position) && m_file->seek(position); }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return m_file->read(data, maxSize); }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 room = m_limit - m_written;
        if (room < size)
            m_refused = true;
        if (room <= 0)
            return -1;
        const qint64 n = m_file->write(data, qMin(size, room));
        if (n > 0)
            m_written += n;
        return n;
    }

private:
    QIODevice *m_file;
    qint64 m_limit;
    qint64 m_written = 0;
    bool m_refused = false;
};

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
        const qint64 limit = g_writeLimit.load();
        if (limit >= 0) {
            LimitedDevice limited(&file, limit);
            write(&limited);
            if (limited.refused()) {
                file.cancelWriting();
                kvnError(limited.errorString() + QStringLiteral("\r\n") + path,
                         code == KSaveErrorCode::FileError ? int(QFileDevice::WriteError) : -1);
            }
        } else {
            write(&file);
        }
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

void setSaveWriteLimitForTesting(qint64 bytes) { g_writeLimit.store(bytes); }
