/*
 * Implements a reference-counted stream over the array that m_bytes points to, either the object's
 * own or the caller's. Reads, writes and copies start at one shared position and advance it, and
 * Seek may set it past the end. The reference count is atomic, but the position and the bytes have
 * no lock, so threads sharing a stream must take turns.
 */
#include "com/kbytesstream.h"

#include <cstring>

KBytesIStream::KBytesIStream(const QByteArray &bytes) : m_own(bytes), m_bytes(&m_own) {}

KBytesIStream::KBytesIStream(QByteArray *bytes) : m_bytes(bytes) {}

namespace {
// Short of the largest byte array, so that a resize cannot fail.
constexpr qint64 kMaxBytes = 0x7FFFFFF0;
} // namespace

HRESULT KBytesIStream::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream) {
        *out = static_cast<IStream *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG KBytesIStream::AddRef()
{
    return ++m_refs;
}

ULONG KBytesIStream::Release()
{
    // The count is kept in a local because m_refs no longer exists after the delete.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT KBytesIStream::Read(void *buffer, ULONG count, ULONG *bytesRead)
{
    if (!buffer && count)
        return STG_E_INVALIDPOINTER;
    // The position can lie beyond the end after a Seek or a shrinking SetSize; the clamp turns
    // that into an empty read.
    const qint64 available = qMax<qint64>(0, m_bytes->size() - m_position);
    const qint64 got = qMin<qint64>(available, count);
    if (got > 0)
        std::memcpy(buffer, m_bytes->constData() + m_position, size_t(got));
    m_position += got;
    if (bytesRead)
        *bytesRead = ULONG(got);
    // S_FALSE still passes SUCCEEDED, so callers need bytesRead to notice a short read. With 10
    // bytes, position 8 and count 5, 2 bytes are copied and S_FALSE is returned.
    return got < qint64(count) ? S_FALSE : S_OK;
}

HRESULT KBytesIStream::Write(const void *buffer, ULONG count, ULONG *bytesWritten)
{
    if (!buffer && count)
        return STG_E_INVALIDPOINTER;
    const qint64 end = m_position + count;
    if (end > kMaxBytes)
        return STG_E_WRITEFAULT;
    if (end > m_bytes->size())
        m_bytes->resize(int(end));
    // data() detaches the array, so other QByteArrays that shared these bytes keep their content.
    if (count)
        std::memcpy(m_bytes->data() + m_position, buffer, count);
    m_position = end;
    if (bytesWritten)
        *bytesWritten = count;
    return S_OK;
}

HRESULT KBytesIStream::Seek(int64_t move, uint32_t origin, uint64_t *newPosition)
{
    qint64 base;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = m_position; break;
    case STREAM_SEEK_END: base = m_bytes->size(); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    const qint64 target = base + move;
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    // Reached only for a valid target, so a refused seek leaves the position alone. From the end
    // of 100 bytes, a move of -10 gives 90.
    m_position = target;
    if (newPosition)
        *newPosition = uint64_t(target);
    return S_OK;
}

HRESULT KBytesIStream::SetSize(uint64_t newSize)
{
    if (newSize > uint64_t(kMaxBytes))
        return STG_E_WRITEFAULT;
    // The position stays where it was, even when it now lies past the new end.
    m_bytes->resize(int(newSize));
    return S_OK;
}

HRESULT KBytesIStream::CopyTo(IStream *target, uint64_t count, uint64_t *bytesRead, uint64_t *bytesWritten)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    const qint64 available = qMax<qint64>(0, m_bytes->size() - m_position);
    // Compared as unsigned 64-bit values, so a huge count simply means everything that remains.
    const qint64 take = qint64(qMin<uint64_t>(uint64_t(available), count));
    ULONG written = 0;
    const HRESULT hr = target->Write(m_bytes->constData() + m_position, ULONG(take), &written);
    m_position += take;
    if (bytesRead)
        *bytesRead = uint64_t(take);
    if (bytesWritten)
        *bytesWritten = written;
    return hr;
}

HRESULT KBytesIStream::Commit(uint32_t)
{
    return S_OK;
}

HRESULT KBytesIStream::Revert()
{
    // Writes act on the bytes at once, so nothing is undone here despite the success code.
    return S_OK;
}

HRESULT KBytesIStream::LockRegion(uint64_t, uint64_t, uint32_t)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT KBytesIStream::UnlockRegion(uint64_t, uint64_t, uint32_t)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT KBytesIStream::Stat(STATSTG *statistics, uint32_t)
{
    if (!statistics)
        return STG_E_INVALIDPOINTER;
    // Zeroing leaves the name null, whatever the flags ask, and reports no supported locks, in
    // line with LockRegion refusing.
    std::memset(statistics, 0, sizeof *statistics);
    statistics->type = STGTY_STREAM;
    statistics->cbSize = uint64_t(m_bytes->size());
    return S_OK;
}

HRESULT KBytesIStream::Clone(IStream **newStream)
{
    if (!newStream)
        return STG_E_INVALIDPOINTER;
    // The comparison tells which mode this stream is in. Over its own bytes, the clone's later
    // writes stay separate; over the caller's array, both streams see each other's writes. The
    // position is copied once and then moves independently.
    auto *clone = m_bytes == &m_own ? new KBytesIStream(m_own) : new KBytesIStream(m_bytes);
    clone->m_position = m_position;
    *newStream = clone;
    return S_OK;
}
