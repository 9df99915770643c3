#pragma once
// Slot access shared by the record's sources: the value forms inside a slot (texts and blob
// blocks are held through pointers, copied in and out with memcpy since slots are packed) and
// the table schema lookups the record makes.
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbtableschema.h"
#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ktbslot {

// The form the slot holds: an enumeration keeps its 32-bit code whatever its data type.
inline int slotType(CKTBFieldSchema *fs)
{
    switch (fs->fieldKind()) {
    case fkEnum: return dtLongInt;
    case fkNestedTable: return dtTable;
    default: return fs->dataType();
    }
}

inline bool holdsText(CKTBFieldSchema *fs)
{
    const int t = slotType(fs);
    return t == dtString || t == dtText;
}

inline void initText(uint8_t *p)
{
    alignas(QString) unsigned char buf[sizeof(QString)];
    new (buf) QString();
    std::memcpy(p, buf, sizeof(QString));
}

inline void destroyText(uint8_t *p)
{
    alignas(QString) unsigned char buf[sizeof(QString)];
    std::memcpy(buf, p, sizeof(QString));
    reinterpret_cast<QString *>(buf)->~QString();
    initText(p);
}

inline QString textAt(const uint8_t *p)
{
    alignas(QString) unsigned char buf[sizeof(QString)];
    std::memcpy(buf, p, sizeof(QString));
    return *reinterpret_cast<const QString *>(buf);
}

inline void setTextAt(uint8_t *p, const QString &text)
{
    alignas(QString) unsigned char buf[sizeof(QString)];
    std::memcpy(buf, p, sizeof(QString));
    *reinterpret_cast<QString *>(buf) = text;
    std::memcpy(p, buf, sizeof(QString));
}

// Blob: 32-bit length at byte 1, block pointer after it.
inline int32_t blobLength(const uint8_t *slot)
{
    int32_t n;
    std::memcpy(&n, slot + 1, 4);
    return n;
}

inline char *blobBlock(const uint8_t *slot)
{
    char *p;
    std::memcpy(&p, slot + 5, sizeof(p));
    return p;
}

inline void setBlob(uint8_t *slot, int32_t length, char *block)
{
    std::memcpy(slot + 1, &length, 4);
    std::memcpy(slot + 5, &block, sizeof(block));
}

inline void freeBlob(uint8_t *slot)
{
    std::free(blobBlock(slot));
    setBlob(slot, 0, nullptr);
}

// A block of length + 1 bytes, the last one 0.
inline void storeBlobBytes(uint8_t *slot, const char *data, int32_t length)
{
    char *block = static_cast<char *>(std::malloc(size_t(length) + 1));
    if (!block)
        throw std::bad_alloc();
    if (length > 0)
        std::memcpy(block, data, size_t(length));
    block[length] = 0;
    std::free(blobBlock(slot));
    setBlob(slot, length, block);
}

template <class T> inline T valueAt(const uint8_t *slot)
{
    T v;
    std::memcpy(&v, slot + 1, sizeof(T));
    return v;
}

template <class T> inline void setValueAt(uint8_t *slot, T v) { std::memcpy(slot + 1, &v, sizeof(T)); }

// Table schema lookups.
inline int schemaCount(CKTBTableSchema *ts) { return ts->fieldSchemaList()->count(); }
inline CKTBFieldSchema *schemaItem(CKTBTableSchema *ts, int index) { return ts->fieldSchemaList()->fieldAt(index); }
inline CKTBFieldSchema *schemaFind(CKTBTableSchema *ts, const QString &name)
{
    return ts->fieldSchemaList()->findField(name);
}

} // namespace ktbslot
