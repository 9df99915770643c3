#pragma once
// A byte stream over bytes in memory: a copy of its own, or bytes the caller keeps, on which
// reads, writes and size changes then act directly. Created with one reference for the creator.
#include "com/kistream.h"

#include <QByteArray>
#include <atomic>

class KBytesIStream final : public IStream {
public:
    // Over a copy of the bytes; a clone copies them again.
    explicit KBytesIStream(const QByteArray &bytes = QByteArray());
    // Over the caller's bytes, which outlive the stream and its clones; clones share them.
    explicit KBytesIStream(QByteArray *bytes);

    const QByteArray &Bytes() const { return *m_bytes; }

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;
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

private:
    ~KBytesIStream() = default;

    std::atomic<ULONG> m_refs{1};
    QByteArray m_own;
    QByteArray *m_bytes; // m_own or the caller's
    qint64 m_position = 0;
};
