#pragma once
// Whole-device zlib compression and expansion into fresh random-access devices, and a device
// that expands zlib data as it is read.
#include "archive/karchivelimits.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

class CKVNZlib {
public:
    virtual ~CKVNZlib();

    // Deflates the whole source (from position 0) into the destination at its position.
    // Without header the first two bytes of the zlib form are left out.
    static bool compress(QIODevice *source, QIODevice *destination, bool withHeader = true);
    // Inflates the whole source (from position 0); header bytes are put in front of the source's
    // bytes. Output beyond maxOutput bytes is a failure; maxOutput < 0 takes the expansion limit
    // of the source's size (zlibExpansionLimit).
    static bool uncompress(QIODevice *source, QIODevice *destination,
                           const QByteArray &header = QByteArray(), qint64 maxOutput = -1);
};

// Every expansion is bounded by what its data can honestly expand to, by the suite's one rule for
// compressed data (archive/karchivelimits.h): a cap per call, a setting of the process (default
// 256 MiB), and a ratio to the compressed size (default 200) that applies beyond the rule's grace
// size. Passing either fails the expansion.
constexpr qint64 kZlibDefaultExpansionCap = karchive::KArchiveLimits().maxEntry;
constexpr qint64 kZlibDefaultExpansionRatio = karchive::KArchiveLimits().maxRatio;
qint64 zlibExpansionCap();
// A value of 0 or less restores the default.
void setZlibExpansionCap(qint64 bytes);
qint64 zlibExpansionRatio();
void setZlibExpansionRatio(qint64 ratio);
// The most an expansion of compressedSize bytes may produce under the two settings.
qint64 zlibExpansionLimit(qint64 compressedSize);

// The expansions of one load together. While a scope lives on a thread, every expansion there
// (uncompressStream, CKVNZlib::uncompress, KInflateReader) draws on what the loaded source may
// expand to as a whole, the suite's archive limit of its size; an expansion beyond what is left
// fails as one beyond its own limit. An inner scope leaves the outer one in force.
class KExpansionBudgetScope {
public:
    explicit KExpansionBudgetScope(qint64 sourceBytes);
    ~KExpansionBudgetScope();
    KExpansionBudgetScope(const KExpansionBudgetScope &) = delete;
    KExpansionBudgetScope &operator=(const KExpansionBudgetScope &) = delete;

private:
    bool m_active = false;
};

// Size above which the output may go to a temporary file instead of memory.
constexpr qint64 kZlibTempFileThreshold = 16777216;

// The most uncompressStream lets an input of inputSize bytes expand to: the expansion limit, and
// no more than the memory (or, above the threshold, the temporary disk) can take.
qint64 uncompressStreamLimit(qint64 inputSize, bool allowTempFile);

// A new device for the output of an input of inputSize bytes: a temporary file above the
// threshold when allowed, else a block memory stream. Raises when the file cannot be opened.
QIODevice *newZlibOutputDevice(qint64 inputSize, bool allowTempFile);
// The same measured on a file: no device (null) for an empty or missing file when temporary
// files are allowed.
QIODevice *newZlibOutputDevice(const QString &dir, const QString &fileName, bool allowTempFile);

// The returned devices are positioned at 0 and belong to the caller.
QIODevice *compressStream(QIODevice *device, bool allowTempFile);
QIODevice *compressStream(QIODevice *device);
QIODevice *uncompressStream(QIODevice *device, bool allowTempFile);
QIODevice *uncompressStream(QIODevice *device);

bool compressWithoutHeader(QIODevice *source, QIODevice *destination);

// Inflates the zlib data of the next length bytes of a device into the caller's buffers, one
// pass forward, holding only its input area. The data fail as they do in uncompressStream with
// the same limit: corrupt, cut short, or expanding beyond it.
class KInflateReader {
public:
    KInflateReader(QIODevice *source, qint64 length, qint64 limit);
    ~KInflateReader();
    KInflateReader(const KInflateReader &) = delete;
    KInflateReader &operator=(const KInflateReader &) = delete;

    // Up to maxSize bytes of the expansion; 0 at its end and after a failure.
    qint64 read(char *data, qint64 maxSize);
    // Inflates what is left unread; true when the data ended properly within the limit.
    bool finish();
    bool failed() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A read-only random-access view of the expansion of the zlib data in a source device, inflated
// as it is read: only the work areas are held, never the expansion. Seeking back restarts the
// expansion from the start of the source; the size is found by one counting pass when it is first
// asked for (reading, lines and the end test need no size). Corrupt data or an expansion beyond
// the limit ends the data early: reads deliver what came before, failed() tells, and
// raiseIfFailed() raises the expansion's error.
class KInflateDevice : public QIODevice {
public:
    // The source is read from its position 0; with ownsSource it is deleted with the device.
    // limit < 0 takes zlibExpansionLimit of the source's size.
    KInflateDevice(QIODevice *source, bool ownsSource, qint64 limit = -1);
    ~KInflateDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;
    bool atEnd() const override;
    // What is inflated and not yet read; never more than one work area.
    qint64 bytesAvailable() const override;
    bool reset() override { return seek(0); }

    bool failed() const;
    // How many bytes of the compressed data had been taken in when the expansion failed (the
    // place of the damage, or the end of data cut short); -1 while it has not failed.
    qint64 failedAt() const;
    void raiseIfFailed() const;
    qint64 limit() const;
    // The size of the compressed data, as the source gave it at the start.
    qint64 sourceSize() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 readLineData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
