// Reads the fuzzer's bytes as the binary form of a sub-model configuration, from a random-access
// and from a front-to-back device. The reader may raise KVNException on bad input but must never
// crash, hang or over-allocate; what it accepts must save and read back.
#include "ktbsubmodelinfo.h"
#include "kvnexception.h"
#include "kxpengine.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Hands out the bytes one small piece at a time, as a pipe would.
class PipeDevice : public QIODevice {
public:
    explicit PipeDevice(const QByteArray &bytes) : m_bytes(bytes) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_pos >= m_bytes.size(); }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_pos; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(std::min<qint64>(maxSize, 7), m_bytes.size() - m_pos);
        memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += int(n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    int m_pos = 0;
};

IKXPEngine *sharedEngine()
{
    static CKXPEngine *engine = [] {
        auto *e = new CKXPEngine;
        e->AddRef();
        return e;
    }();
    return engine;
}

QByteArray saved(CKTBSubModelInfo *info)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    info->saveToStream(&buffer);
    return buffer.data();
}

void readOne(QIODevice *device)
{
    CKTBSubModelInfo *info = new CKTBSubModelInfo(sharedEngine());
    info->AddRef();
    try {
        info->loadFromStream(device);
        const QByteArray first = saved(info);
        CKTBSubModelInfo *again = new CKTBSubModelInfo(sharedEngine());
        again->AddRef();
        QBuffer in;
        in.setData(first);
        in.open(QIODevice::ReadOnly);
        try {
            again->loadFromStream(&in);
        } catch (const KVNException &) {
            abort(); // a saved configuration must read back
        }
        again->Release();
    } catch (const KVNException &) {
    }
    info->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    readOne(&buffer);

    PipeDevice pipe(bytes);
    readOne(&pipe);
    return 0;
}
