#pragma once
// The root of every reference-counted interface object and its interface list, and the abstract
// byte stream with its file and memory forms.
#include "com/kcombase.h"
#include "vasto/vastoerror.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>

#include <QString>
#include <atomic>
#include <utility>
#include <vector>

// Raises EAssertionFailed "Assertion failure" naming the unit and line.
[[noreturn]] void VastoAssertionFailure(const char *unit, int line);

// Reference counting with a count of 1 while the constructors run, so that an object may hand
// itself out from inside its constructor; a finished object has count 0. Objects are created
// with New<T>(...), which takes the construction reference back.
class TVastoRefCntIntfObject : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    long RefCount() const { return m_refCount.load(); }
    // The class name shown in the count message; derived classes name themselves.
    virtual QString ClassName() const { return QStringLiteral("TVastoRefCntIntfObject"); }

    template <class T, class... Args>
    static T *New(Args &&...args)
    {
        T *object = new T(std::forward<Args>(args)...);
        object->AfterConstruction();
        return object;
    }

    // Raises "对象[%s]引用计数[%d]不为零" unless the count is 0, then marks the object so that
    // reference operations while it is destroyed never reach 0 again. Release calls it.
    void BeforeDestruction();

protected:
    TVastoRefCntIntfObject() = default;
    TVastoRefCntIntfObject(const TVastoRefCntIntfObject &) = delete;
    TVastoRefCntIntfObject &operator=(const TVastoRefCntIntfObject &) = delete;
    virtual ~TVastoRefCntIntfObject() = default;
    // The interfaces the class answers besides IUnknown: *out set with one reference, S_OK.
    virtual HRESULT QueryOwnInterface(REFIID iid, void **out);

private:
    void AfterConstruction() { --m_refCount; }
    std::atomic<long> m_refCount{1};
};

// {EFD4609A-50CF-4127-AB17-ED42CBBB0F08}
constexpr GUID IID_IVastoInterfaceList = {0xEFD4609A, 0x50CF, 0x4127, {0xAB, 0x17, 0xED, 0x42, 0xCB, 0xBB, 0x0F, 0x08}};

struct IVastoInterfaceList : IUnknown {
    virtual int Add(IUnknown *item) = 0;
    virtual int Count() = 0;
    // item receives a new reference (null for a nil slot).
    virtual void Get(int index, IUnknown **item) = 0;
    virtual const std::vector<IUnknown *> &List() = 0;
    virtual int IndexOf(IUnknown *item) = 0;
    virtual int Remove(IUnknown *item) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int index1, int index2) = 0;
    // Index -1 appends.
    virtual void Insert(int index, IUnknown *item) = 0;
    virtual void Move(int from, int to) = 0;
    virtual void Pack() = 0;
    virtual void SetCount(int count) = 0;
    virtual void Put(int index, IUnknown *item) = 0;

protected:
    ~IVastoInterfaceList() = default;
};

// Each slot holds one reference. Get, Delete and Put outside 0..Count-1 fail their assertion.
class TVastoInterfaceList : public TVastoRefCntIntfObject, public IVastoInterfaceList {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TVastoInterfaceList"); }

    int Add(IUnknown *item) override;
    int Count() override { return int(m_items.size()); }
    void Get(int index, IUnknown **item) override;
    const std::vector<IUnknown *> &List() override { return m_items; }
    int IndexOf(IUnknown *item) override;
    int Remove(IUnknown *item) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    void Insert(int index, IUnknown *item) override;
    void Move(int from, int to) override;
    void Pack() override;
    void SetCount(int count) override;
    void Put(int index, IUnknown *item) override;

    TVastoInterfaceList() = default;

protected:
    ~TVastoInterfaceList() override;
    HRESULT QueryOwnInterface(REFIID iid, void **out) override;

private:
    std::vector<IUnknown *> m_items;
};

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream();
    virtual void SetSize(int64_t newSize) = 0;
    virtual int32_t Read(void *buffer, int32_t count) = 0;
    virtual int32_t Write(const void *buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    int64_t GetSize();
    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    // Everything from the position to the end.
    QByteArray ReadRest();
    // Writes all bytes or raises EStreamError.
    void WriteBuffer(const void *buffer, int64_t count);
    void WriteBytes(const QByteArray &bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
};

// Modes of TFileStream: create (truncating an existing file) or open for reading, others
// allowed to read but not to write.
enum TFileStreamMode { fmCreate, fmOpenRead };

class TFileStream : public TStream {
public:
    TFileStream(const QString &fileName, TFileStreamMode mode);
    ~TFileStream() override;
    void SetSize(int64_t newSize) override;
    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

private:
    QFile m_file;
};

// A stream over bytes held in memory.
class TBytesStream : public TStream {
public:
    TBytesStream() = default;
    explicit TBytesStream(const QByteArray &bytes) : m_bytes(bytes) {}
    void SetSize(int64_t newSize) override;
    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int64_t m_position = 0;
};
