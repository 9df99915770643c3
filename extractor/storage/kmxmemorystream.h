#pragma once
// A byte stream over bytes in memory, for handing package entries to the engine's model reader.
#include "com/kistream.h"

#include <QByteArray>
#include <atomic>

class TKMXMemoryStream final : public IStream {
public:
    explicit TKMXMemoryStream(const QByteArray &bytes = QByteArray());

    const QByteArray &Bytes() const { return m_bytes; }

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
    ~TKMXMemoryStream() = default;

    std::atomic<ULONG> m_refs{1};
    QByteArray m_bytes;
    qint64 m_position = 0;
};
