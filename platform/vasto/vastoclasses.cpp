/*
 * Keeps counted objects alive until their last reference is released, holds such objects in a
 * list, and moves bytes through streams over a file or memory. The counted base answers for
 * IUnknown itself and asks the derived class's QueryOwnInterface for the rest; the list is itself
 * such an object. The stream base builds its size, whole reads and whole writes from the Seek,
 * Read and Write of the derived streams. Those report a failed read or write as 0 bytes, which
 * WriteBuffer turns into an exception.
 */
#include "vasto/vastoclasses.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cstring>

void VastoAssertionFailure(const char *unit, int line)
{
    throw EAssertionFailed(QStringLiteral("Assertion failure (%1, line %2)").arg(QLatin1String(unit)).arg(line));
}

namespace {
// Reference operations during destruction stay far from 0.
// 0x80000001 as a signed 32-bit count.
constexpr long kDestroyingCount = -0x7FFFFFFFL;
}

HRESULT TVastoRefCntIntfObject::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    // A list has two IUnknown bases. Answering here, before the derived class is asked, gives the
    // same one whichever interface the call came through, so callers can compare these pointers to
    // tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown) {
        AddRef();
        *out = static_cast<IUnknown *>(this);
        return S_OK;
    }
    // The override has already added the reference when it returns S_OK; adding another here would
    // leak the object.
    if (QueryOwnInterface(iid, out) == S_OK)
        return S_OK;
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT TVastoRefCntIntfObject::QueryOwnInterface(REFIID, void **)
{
    return E_NOINTERFACE;
}

ULONG TVastoRefCntIntfObject::AddRef()
{
    return ULONG(++m_refCount);
}

ULONG TVastoRefCntIntfObject::Release()
{
    // The result is kept in a local because the object, and its count with it, is gone after the
    // delete.
    const long count = --m_refCount;
    if (count == 0) {
        BeforeDestruction();
        delete this;
    }
    return ULONG(count);
}

void TVastoRefCntIntfObject::BeforeDestruction()
{
    const long count = m_refCount.load();
    if (count != 0)
        throw EVastoError(QCoreApplication::translate("KCE4", "对象[%1]引用计数[%2]不为零").arg(ClassName()).arg(count));
    // A destructor that takes and drops a reference to its own object now moves the count from
    // -2147483647 to -2147483646 and back. Left at 0, the same pair would go 0, 1, 0 and start a
    // second delete.
    m_refCount = kDestroyingCount;
}

TVastoInterfaceList::~TVastoInterfaceList()
{
    for (IUnknown *item : m_items)
        if (item)
            item->Release();
}

HRESULT TVastoInterfaceList::QueryOwnInterface(REFIID iid, void **out)
{
    if (iid == IID_IVastoInterfaceList) {
        AddRef();
        *out = static_cast<IVastoInterfaceList *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

int TVastoInterfaceList::Add(IUnknown *item)
{
    if (item)
        item->AddRef();
    m_items.push_back(item);
    return int(m_items.size()) - 1;
}

void TVastoInterfaceList::Get(int index, IUnknown **item)
{
    if (index < 0 || index >= Count())
        VastoAssertionFailure("VastoClasses", 520);
    *item = m_items[size_t(index)];
    if (*item)
        (*item)->AddRef();
}

int TVastoInterfaceList::IndexOf(IUnknown *item)
{
    // Compares addresses only: an object is found by the same IUnknown pointer it was added with.
    // Null finds the first empty slot.
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

int TVastoInterfaceList::Remove(IUnknown *item)
{
    // Only the first match goes; further slots with the same item stay. The result is the index
    // the item had, or -1.
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void TVastoInterfaceList::Clear()
{
    // The list is emptied before the first Release, since a release can run a destructor that uses
    // this list again. It then finds an empty list, not slots with dropped references.
    std::vector<IUnknown *> items;
    items.swap(m_items);
    for (IUnknown *item : items)
        if (item)
            item->Release();
}

void TVastoInterfaceList::Delete(int index)
{
    if (index < 0 || index >= Count())
        VastoAssertionFailure("VastoClasses", 475);
    IUnknown *item = m_items[size_t(index)];
    // The slot goes before its reference does, so code run by the Release doesn't meet a pointer
    // to a destroyed item.
    m_items.erase(m_items.begin() + index);
    if (item)
        item->Release();
}

void TVastoInterfaceList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count() || index2 < 0 || index2 >= Count())
        VastoAssertionFailure("VastoClasses", 520);
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
}

void TVastoInterfaceList::Insert(int index, IUnknown *item)
{
    if (index == -1)
        index = Count();
    if (index < 0 || index > Count())
        VastoAssertionFailure("VastoClasses", 520);
    if (item)
        item->AddRef();
    m_items.insert(m_items.begin() + index, item);
}

void TVastoInterfaceList::Move(int from, int to)
{
    if (from == to)
        return;
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        VastoAssertionFailure("VastoClasses", 520);
    IUnknown *item = m_items[size_t(from)];
    // The target index counts after the removal: in A, B, C, Move(0, 2) leaves B, C and then
    // inserts at 2, giving B, C, A. The slot's reference travels along, so no count changes.
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
}

void TVastoInterfaceList::Pack()
{
    // Empty slots hold no reference, so nothing is released; the other items keep their order.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
}

void TVastoInterfaceList::SetCount(int count)
{
    if (count < 0)
        count = 0;
    // Shrinking goes through Delete so that each dropped slot gives up its reference: from 5 to 3,
    // slot 4 goes first, then slot 3. Growing adds empty slots.
    while (Count() > count)
        Delete(Count() - 1);
    m_items.resize(size_t(count), nullptr);
}

void TVastoInterfaceList::Put(int index, IUnknown *item)
{
    if (index < 0 || index >= Count())
        VastoAssertionFailure("VastoClasses", 607);
    // The new reference comes before the old one is released: putting an item back into its own
    // slot could otherwise destroy it in between.
    if (item)
        item->AddRef();
    IUnknown *old = m_items[size_t(index)];
    m_items[size_t(index)] = item;
    if (old)
        old->Release();
}

TStream::~TStream() = default;

int64_t TStream::GetSize()
{
    // The size is found by moving to the end, so the old position has to be restored for the next
    // read or write.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

QByteArray TStream::ReadRest()
{
    const int64_t position = GetPosition();
    const int64_t rest = GetSize() - position;
    QByteArray bytes;
    // Also covers a memory stream positioned past its end, where the rest is negative.
    if (rest <= 0)
        return bytes;
    if (rest > INT_MAX - 64)
        throw EStreamError(QStringLiteral("Stream read error"));
    bytes.resize(int(rest));
    int done = 0;
    // One Read may deliver less than asked, so reading goes on until the array is full or a Read
    // gives nothing. If 100 bytes are expected and 60 come, the array is cut to 60 without an
    // error.
    while (done < bytes.size()) {
        const int32_t n = Read(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    const char *p = static_cast<const char *>(buffer);
    while (count > 0) {
        // Write takes a 32-bit count, so larger buffers go out in pieces of at most 1 GiB: 2.5 GiB
        // makes three calls. When a later piece fails, the earlier ones are already written.
        const int32_t chunk = int32_t(std::min<int64_t>(count, 1 << 30));
        if (Write(p, chunk) != chunk)
            throw EStreamError(QStringLiteral("Stream write error"));
        p += chunk;
        count -= chunk;
    }
}

TFileStream::TFileStream(const QString &fileName, TFileStreamMode mode) : m_file(fileName)
{
    if (mode == fmCreate) {
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EStreamError(QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(QFileInfo(fileName).absoluteFilePath(), m_file.errorString()));
    } else if (!m_file.open(QIODevice::ReadOnly)) {
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(QFileInfo(fileName).absoluteFilePath(), m_file.errorString()));
    }
}

TFileStream::~TFileStream() = default;

void TFileStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || !m_file.resize(newSize))
        throw EStreamError(QStringLiteral("Stream write error"));
}

int32_t TFileStream::Read(void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = m_file.read(static_cast<char *>(buffer), count);
    return n < 0 ? 0 : int32_t(n);
}

int32_t TFileStream::Write(const void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = m_file.write(static_cast<const char *>(buffer), count);
    // A stream opened for reading ends up here with -1, which becomes 0.
    return n < 0 ? 0 : int32_t(n);
}

int64_t TFileStream::Seek(int64_t offset, int origin)
{
    int64_t target;
    switch (origin) {
    case soBeginning:
        target = offset;
        break;
    case soCurrent:
        target = m_file.pos() + offset;
        break;
    case soEnd:
        target = m_file.size() + offset;
        break;
    default:
        return m_file.pos();
    }
    // A target before the start is ignored, and the result is the position actually held, not the
    // one asked for.
    if (target >= 0)
        m_file.seek(target);
    return m_file.pos();
}

void TBytesStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || newSize > INT_MAX - 64)
        throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
    m_bytes.resize(int(newSize));
    // Without this, a position beyond the new end would survive the shrinking.
    if (m_position > newSize)
        m_position = newSize;
}

int32_t TBytesStream::Read(void *buffer, int32_t count)
{
    if (count <= 0 || m_position < 0 || m_position >= m_bytes.size())
        return 0;
    const int64_t n = std::min<int64_t>(count, m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.constData() + m_position, size_t(n));
    m_position += n;
    return int32_t(n);
}

int32_t TBytesStream::Write(const void *buffer, int32_t count)
{
    if (count <= 0 || m_position < 0)
        return 0;
    const int64_t end = m_position + count;
    if (end > INT_MAX - 64)
        return 0;
    if (end > m_bytes.size())
        m_bytes.resize(int(end));
    // data() detaches the array from any copy that shares its bytes, so the array given to the
    // constructor isn't changed by writes.
    std::memcpy(m_bytes.data() + m_position, buffer, size_t(count));
    m_position = end;
    return count;
}

int64_t TBytesStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case soBeginning:
        // Unlike the file stream, this one takes any position, even a negative one; Read and Write
        // check it and return 0 there.
        m_position = offset;
        break;
    case soCurrent:
        m_position += offset;
        break;
    case soEnd:
        m_position = m_bytes.size() + offset;
        break;
    default:
        break;
    }
    return m_position;
}
