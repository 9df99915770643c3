#pragma once
// Adapters between component-object byte streams and engine devices, in both directions.
#include "com/kistream.h"
#include "kinterfaceobject.h"
#include <QIODevice>

// Forwards the root operations of the stream part to the object that carries it.
class KIStreamPart : public IStream {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return streamQueryInterface(iid, out); }
    ULONG AddRef() override { return streamAddRef(); }
    ULONG Release() override { return streamRelease(); }

protected:
    virtual HRESULT streamQueryInterface(REFIID iid, void **out) = 0;
    virtual ULONG streamAddRef() = 0;
    virtual ULONG streamRelease() = 0;
    ~KIStreamPart() = default;
};

// A reference-counted stream over an engine device (by default a block memory stream of its own).
class KIStreamImpl : public KInterfaceObject, public KIStreamPart {
public:
    explicit KIStreamImpl(QIODevice *device = nullptr);
    ~KIStreamImpl() override;

    QIODevice *stream() const { return m_device; }

    HRESULT Read(void *buffer, ULONG count, ULONG *bytesRead) override;
    HRESULT Write(const void *buffer, ULONG count, ULONG *bytesWritten) override;
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t *newPosition) override;
    HRESULT SetSize(uint64_t newSize) override;
    HRESULT CopyTo(IStream *target, uint64_t count, uint64_t *bytesRead, uint64_t *bytesWritten) override;
    HRESULT Commit(uint32_t flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
    HRESULT UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
    HRESULT Stat(STATSTG *statistics, uint32_t flags) override;
    HRESULT Clone(IStream **newStream) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    HRESULT streamQueryInterface(REFIID iid, void **out) override { return KInterfaceObject::QueryInterface(iid, out); }
    ULONG streamAddRef() override { return KInterfaceObject::AddRef(); }
    ULONG streamRelease() override { return KInterfaceObject::Release(); }

private:
    QIODevice *m_device;
    bool m_ownsDevice;
};

// A device that reads and writes a component-object stream (by default a fresh KIStreamImpl).
class KStreamImpl : public QIODevice {
public:
    explicit KStreamImpl(IStream *stream = nullptr, QIODevice::OpenMode mode = QIODevice::ReadWrite);
    ~KStreamImpl() override;

    IStream *stream() const { return m_stream; }

    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    IStream *m_stream;
    bool m_ownsStream;
};
