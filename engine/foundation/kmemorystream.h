#pragma once
// In-memory random-access devices: a buffer over one byte array, and a stream kept in fixed-size
// blocks for data of unbounded size.
#include "kplainmetaobject.h"
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

class KMemoryStream : public QBuffer {
    K_PLAIN_META_OBJECT
public:
    explicit KMemoryStream(QIODevice::OpenMode mode);
    // Wraps an outside array; with ownsBuffer it is deleted with the stream.
    KMemoryStream(QByteArray *buffer, bool ownsBuffer, QIODevice::OpenMode mode);
    ~KMemoryStream() override;

private:
    struct Private {
        KMemoryStream *owner;
        bool ownsBuffer;
        QByteArray *buffer;
    };
    Private d;
};

// A new empty stream open for reading and writing; the caller owns it.
KMemoryStream *createMemoryStream();

class KBlockMemoryStream : public QIODevice {
    K_PLAIN_META_OBJECT
public:
    static constexpr qint64 BlockSize = 3800;

    explicit KBlockMemoryStream(QIODevice::OpenMode mode = QIODevice::ReadWrite);
    ~KBlockMemoryStream() override;

    bool open(QIODevice::OpenMode mode) override;
    qint64 size() const override;
    bool seek(qint64 position) override;
    // origin 0 start, 1 position, 2 end; returns the new position.
    qint64 seek(qint64 offset, int origin);
    // Empties the stream and frees its blocks, then rewinds.
    bool reset() override;
    bool canReadLine() const override;

    void clearData();
    void discardData();
    void setSize(qint64 size);
    void loadFromStream(QIODevice *device, qint64 count = -1);
    void loadFromFile(const QString &fileName);
    void saveToStream(QIODevice *device);
    void saveToFile(const QString &fileName);

    qint64 blockCount() const { return qint64(m_blocks.size()); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void setPosition(qint64 position);
    void adjustBlocks(qint64 byteCount);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    qint64 m_size = 0;
    qint64 m_position = 0;
    qint64 m_blockIndex = 0;
    qint64 m_blockOffset = 0;
};
