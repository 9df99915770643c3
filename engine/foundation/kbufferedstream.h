#pragma once
// Device wrappers that put a fixed-size buffer between item-by-item traffic and the device
// underneath: one serves small reads from whole-buffer fetches, the other collects small writes.
#include "kplainmetaobject.h"
#include <QIODevice>
#include <memory>

class KReadBufferedStream : public QIODevice {
    K_PLAIN_META_OBJECT
public:
    KReadBufferedStream(QIODevice *device, int bufferSize, bool ownsDevice);
    ~KReadBufferedStream() override;

    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 position) override;
    // origin 0 start, 2 the wrapped device's current size, anything else the position.
    qint64 seek(qint64 offset, int origin);

    bool ownsDevice() const { return m_ownsDevice; }
    void setOwnsDevice(bool owns) { m_ownsDevice = owns; }
    QIODevice *device() const { return m_device; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void bufferSeek(qint64 target);

    bool m_ownsDevice;
    QIODevice *m_device;
    qint64 m_deviceSize;
    std::unique_ptr<char[]> m_buffer;
    int m_bufferSize;
    int m_available = 0;
    qint64 m_devicePosition;
    qint64 m_bufferStart;
    char *m_readPointer;
};

class KWriteBufferedStream : public QIODevice {
    K_PLAIN_META_OBJECT
public:
    KWriteBufferedStream(QIODevice *device, int bufferSize, bool ownsDevice);
    ~KWriteBufferedStream() override;

    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 position) override;
    // origin 0 start, 1 position, 2 size; any other origin returns 0 and moves nothing.
    qint64 seek(qint64 offset, int origin);
    // Hands the buffered bytes to the device; false when the device did not take them all.
    bool flush();

    bool ownsDevice() const { return m_ownsDevice; }
    void setOwnsDevice(bool owns) { m_ownsDevice = owns; }
    QIODevice *device() const { return m_device; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool moveTo(qint64 position);

    bool m_ownsDevice;
    QIODevice *m_device;
    qint64 m_extent;
    qint64 m_flushedPosition;
    int m_filled = 0;
    int m_bufferSize;
    std::unique_ptr<char[]> m_buffer;
};
