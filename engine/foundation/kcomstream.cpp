/*
 * Bridges two kinds of byte stream: KIStreamImpl lets component-object callers use a QIODevice,
 * and KStreamImpl lets QIODevice users work on an IStream. Each creates its own backing object
 * when given none and disposes only of that one; an object passed in stays the caller's and must
 * outlive the adapter. Transfers work at the backing object's own position, so CopyTo, Clone and
 * KStreamImpl::size, which have to move it, put it back before a normal return.
 */
#include "kcomstream.h"
#include "kbinaryio.h"
#include "kmemorystream.h"
#include <algorithm>
#include <memory>

namespace {
constexpr qint64 CopyPiece = 64 * 1024;
constexpr quint64 MaxULong = 0xFFFFFFFFu;
} // namespace

KIStreamImpl::KIStreamImpl(QIODevice *device) : m_device(device), m_ownsDevice(device == nullptr)
{
    if (!m_device)
        m_device = new KBlockMemoryStream(QIODevice::ReadWrite);
}

KIStreamImpl::~KIStreamImpl()
{
    if (m_ownsDevice) {
        m_device->close();
        delete m_device;
    }
}

HRESULT KIStreamImpl::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IStream) {
        // The reference is counted on KInterfaceObject, to which the stream part also forwards, so
        // both base classes share one count. The pointer handed out must be that of the IStream
        // base, whose address can differ from the object's.
        KInterfaceObject::AddRef();
        *out = static_cast<IStream *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

HRESULT KIStreamImpl::Read(void *buffer, ULONG count, ULONG *bytesRead)
{
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    try {
        const qint64 got = m_device->read(static_cast<char *>(buffer), count);
        if (bytesRead)
            *bytesRead = ULONG(std::max<qint64>(got, 0));
        return got < 0 ? STG_E_READFAULT : S_OK;
    } catch (...) {
        return S_FALSE;
    }
}

HRESULT KIStreamImpl::Write(const void *buffer, ULONG count, ULONG *bytesWritten)
{
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    try {
        const qint64 written = m_device->write(static_cast<const char *>(buffer), count);
        if (bytesWritten)
            *bytesWritten = ULONG(std::max<qint64>(written, 0));
        return written < 0 ? STG_E_WRITEFAULT : S_OK;
    } catch (...) {
        return S_FALSE;
    }
}

HRESULT KIStreamImpl::Seek(int64_t move, uint32_t origin, uint64_t *newPosition)
{
    try {
        qint64 target;
        switch (origin) {
        case STREAM_SEEK_SET: target = move; break;
        case STREAM_SEEK_CUR: target = m_device->pos() + move; break;
        case STREAM_SEEK_END: target = m_device->size() + move; break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // A position before the start is refused rather than reported as reached.
        const bool moved = m_device->seek(target);
        if (newPosition)
            *newPosition = uint64_t(m_device->pos());
        return moved ? S_OK : STG_E_INVALIDFUNCTION;
    } catch (...) {
        return STG_E_INVALIDPOINTER;
    }
}

HRESULT KIStreamImpl::SetSize(uint64_t)
{
    return S_OK;
}

HRESULT KIStreamImpl::CopyTo(IStream *target, uint64_t count, uint64_t *bytesRead, uint64_t *bytesWritten)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    try {
        const qint64 saved = m_device->pos();
        // Callers pass the largest count to mean everything; only what exists is buffered.
        qint64 left = qint64(std::min<uint64_t>(count, uint64_t(std::max<qint64>(m_device->size() - saved, 0))));
        // One extra byte keeps the size above zero when nothing is left to copy. For 100 KB from
        // the start, the passes below move 64 KB and then 36 KB.
        std::unique_ptr<char[]> piece(new char[size_t(std::min(left, CopyPiece)) + 1]);
        uint64_t totalRead = 0, totalWritten = 0;
        HRESULT result = S_OK;
        while (left > 0) {
            const qint64 got = m_device->read(piece.get(), std::min(left, CopyPiece));
            if (got <= 0)
                break;
            totalRead += uint64_t(got);
            left -= got;
            ULONG written = 0;
            result = target->Write(piece.get(), ULONG(got), &written);
            totalWritten += written;
            if (FAILED(result))
                break;
        }
        if (bytesRead)
            *bytesRead = totalRead;
        if (bytesWritten)
            *bytesWritten = totalWritten;
        // The source position returns to where it was, so a second CopyTo sends the same bytes
        // again.
        m_device->seek(saved);
        return result;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT KIStreamImpl::Commit(uint32_t)
{
    return S_OK;
}

HRESULT KIStreamImpl::Revert()
{
    m_device->reset();
    return STG_E_REVERTED;
}

HRESULT KIStreamImpl::LockRegion(uint64_t, uint64_t, uint32_t)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT KIStreamImpl::UnlockRegion(uint64_t, uint64_t, uint32_t)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT KIStreamImpl::Stat(STATSTG *statistics, uint32_t)
{
    if (!statistics)
        return S_OK;
    statistics->type = STGTY_STREAM;
    statistics->cbSize = uint64_t(std::max<qint64>(m_device->size(), 0));
    statistics->mtime = FILETIME{0, 0};
    statistics->ctime = FILETIME{0, 0};
    statistics->atime = FILETIME{0, 0};
    statistics->grfLocksSupported = LOCK_WRITE;
    return S_OK;
}

HRESULT KIStreamImpl::Clone(IStream **newStream)
{
    if (!newStream)
        return STG_E_INVALIDPOINTER;
    *newStream = nullptr;
    KIStreamImpl *clone = new KIStreamImpl();
    IStream *part = static_cast<IStream *>(clone);
    // This reference becomes the caller's; if copying throws, the Release in the handler gives it
    // up.
    part->AddRef();
    try {
        const qint64 saved = m_device->pos();
        // Copies from the first byte rather than from the current position, into a device of the
        // clone's own, so later writes to one stream do not appear in the other.
        m_device->seek(0);
        copyStreamData(clone->stream(), m_device, -1);
        m_device->seek(saved);
    } catch (...) {
        part->Release();
        // S_FALSE passes SUCCEEDED, so a caller must test the pointer, which is still null here.
        return S_FALSE;
    }
    *newStream = part;
    return S_OK;
}

KStreamImpl::KStreamImpl(IStream *stream, QIODevice::OpenMode mode) : m_stream(stream), m_ownsStream(stream == nullptr)
{
    if (!m_stream) {
        m_stream = static_cast<IStream *>(new KIStreamImpl());
        m_stream->AddRef();
    }
    open(mode);
}

KStreamImpl::~KStreamImpl()
{
    close();
    if (m_ownsStream)
        m_stream->Release();
}

qint64 KStreamImpl::size() const
{
    // The size is measured by moving the stream to its end, its start and back. At position 10 of
    // 100 bytes the seeks report 10, 100 and 0, then return to 10. QIODevice may ask for the size
    // between reads, so the position must survive.
    uint64_t current = 0, end = 0, start = 0;
    m_stream->Seek(0, STREAM_SEEK_CUR, &current);
    try {
        m_stream->Seek(0, STREAM_SEEK_END, &end);
        m_stream->Seek(0, STREAM_SEEK_SET, &start);
    } catch (...) {
        m_stream->Seek(int64_t(current), STREAM_SEEK_SET, nullptr);
        throw;
    }
    m_stream->Seek(int64_t(current), STREAM_SEEK_SET, nullptr);
    return qint64(end - start);
}

bool KStreamImpl::seek(qint64 position)
{
    // Both positions have to move: the stream's for the next transfer, and QIODevice's own for
    // pos() and its buffer.
    const bool moved = SUCCEEDED(m_stream->Seek(position, STREAM_SEEK_SET, nullptr));
    const bool accepted = QIODevice::seek(position);
    return moved && accepted;
}

qint64 KStreamImpl::readData(char *data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    // Zero is the answer when Read returns S_FALSE without setting the count, because FAILED does
    // not treat that code as a failure.
    ULONG got = 0;
    if (FAILED(m_stream->Read(data, ULONG(std::min<quint64>(quint64(maxSize), MaxULong)), &got)))
        return -1;
    return got;
}

qint64 KStreamImpl::writeData(const char *data, qint64 size)
{
    if (size <= 0)
        return 0;
    ULONG written = 0;
    // A request above the 32-bit cap is cut down, and the returned count tells QIODevice how much
    // was taken.
    if (FAILED(m_stream->Write(data, ULONG(std::min<quint64>(quint64(size), MaxULong)), &written)))
        return -1;
    return written;
}
