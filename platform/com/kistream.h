/*
 * Declares the contract of a byte stream, which KBytesIStream implements in memory. Results come
 * back through pointers while the return value carries the result code, and Stat fills one record
 * describing the stream. The flag parameters are plain integers, so an implementation can receive
 * values outside the enums.
 */
#pragma once
// Our own equivalent of the component-object byte stream: the operations in the usual order,
// their result codes and the statistics record.
#include "com/kcombase.h"

// {0000000C-0000-0000-C000-000000000046}
constexpr GUID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);

// Seek takes the origin as uint32_t, so an implementation needs a branch for other values, as
// KBytesIStream has.
enum STREAM_SEEK : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum STGTY : uint32_t { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
// Each value is a separate bit, so kinds can be combined in one mask: LOCK_WRITE | LOCK_EXCLUSIVE
// is 3.
enum LOCKTYPE : uint32_t { LOCK_WRITE = 1, LOCK_EXCLUSIVE = 2, LOCK_ONLYONCE = 4 };
enum STATFLAG : uint32_t { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };

// One 64-bit value in two halves, (high << 32) | low. The struct is aligned for 32 bits, so it
// should not be read through a 64-bit pointer.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

struct STATSTG {
    // char16_t keeps two-byte units, where wchar_t has four bytes on Linux.
    char16_t *pwcsName;
    uint32_t type;
    uint64_t cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    uint32_t grfMode;
    uint32_t grfLocksSupported;
    CLSID clsid;
    uint32_t grfStateBits;
    uint32_t reserved;
};

// The declaration order fixes the virtual table: the 11 operations follow the three of IUnknown.
// Moving or inserting one would make separately built callers reach the wrong operation.
struct IStream : public IUnknown {
    virtual HRESULT Read(void *buffer, ULONG count, ULONG *bytesRead) = 0;
    virtual HRESULT Write(const void *buffer, ULONG count, ULONG *bytesWritten) = 0;
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t *newPosition) = 0;
    virtual HRESULT SetSize(uint64_t newSize) = 0;
    virtual HRESULT CopyTo(IStream *target, uint64_t count, uint64_t *bytesRead, uint64_t *bytesWritten) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
    virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
    virtual HRESULT Stat(STATSTG *statistics, uint32_t flags) = 0;
    virtual HRESULT Clone(IStream **newStream) = 0;

protected:
    ~IStream() = default;
};
