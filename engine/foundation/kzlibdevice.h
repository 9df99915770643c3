#pragma once
// Whole-device zlib compression and expansion into fresh random-access devices.
#include <QByteArray>
#include <QString>

class QIODevice;

class CKVNZlib {
public:
    virtual ~CKVNZlib();

    // Deflates the whole source (from position 0) into the destination at its position.
    // Without header the first two bytes of the zlib form are left out.
    static bool compress(QIODevice *source, QIODevice *destination, bool withHeader = true);
    // Inflates the whole source (from position 0); header bytes are put in front of the source's
    // bytes. maxOutput < 0 means no limit; output beyond the limit is a failure.
    static bool uncompress(QIODevice *source, QIODevice *destination,
                           const QByteArray &header = QByteArray(), qint64 maxOutput = -1);
};

// Size above which the output may go to a temporary file instead of memory.
constexpr qint64 kZlibTempFileThreshold = 16777216;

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
