#pragma once
// Slot access shared by the record's sources: the value forms inside a slot (copied in and out
// with memcpy since slots are packed; texts and blob blocks sit in the record's side cells) and
// the table schema lookups the record makes.
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordheap.h"
#include "ktbtableschema.h"
#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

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

// Blob: 32-bit length at byte 1, the cell number of its block after it.
inline int32_t blobLength(const uint8_t *slot)
{
    int32_t n;
    std::memcpy(&n, slot + 1, 4);
    return n;
}

inline int32_t cellNumber(const uint8_t *p)
{
    int32_t n;
    std::memcpy(&n, p, 4);
    return n;
}

inline void setCellNumber(uint8_t *p, int32_t n) { std::memcpy(p, &n, 4); }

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

// What reading one stored field of a record block takes, worked out once for the block.
struct CKTBFieldStep {
    CKTBFieldSchema *fs = nullptr;   // null for a position outside the schema
    CKTBFieldSchema *next = nullptr; // the field after it (the split forms write there)
    int32_t stored = 0;              // the kind it was written with
    int32_t offset = 0;
    int32_t type = 0;
    int32_t kind = 0;
};

// The layout records of one schema share while a CKTBRecordLayoutScope lives.
struct CKTBRecordLayout {
    CKTBTableSchema *schema = nullptr;
    bool ready = false;
    int32_t valuesSize = 0;
    uint16_t texts = 0, blobs = 0, masks = 0;
    std::vector<uint8_t> image; // cells and slots of a new record before its defaults
    // The steps of the stored fields last read, for the positions and kinds they were made of
    // (copies, so their data cannot be reused for other lists while they are kept).
    QVector<int32_t> stepPositions, stepKinds;
    std::vector<CKTBFieldStep> steps;
};
// The calling thread's shared layout for the schema, or null.
CKTBRecordLayout *ktbSharedLayout(CKTBTableSchema *schema);

// Cell access of the record; a cell number outside the record's cells means the slot bytes were
// overwritten by something else, which must not turn into a wild read.
inline uint8_t *CKTBRecord::textCellAt(const uint8_t *p) const
{
    const int32_t n = ktbslot::cellNumber(p);
    if (n < 0 || n >= m_textCount)
        throw std::out_of_range("record text cell");
    return textCells() + 8 * size_t(n);
}

inline char *&CKTBRecord::blobCell(const uint8_t *slot) const
{
    const int32_t n = ktbslot::cellNumber(slot + 5);
    if (n < 0 || n >= m_blobCount)
        throw std::out_of_range("record blob cell");
    return blobs()[n];
}

namespace ktbslot {
inline uint64_t cellWord(const uint8_t *cell)
{
    uint64_t v;
    std::memcpy(&v, cell, 8);
    return v;
}
inline bool packedCell(uint64_t v) { return v & 1u; }
} // namespace ktbslot

inline QString CKTBRecord::textAt(const uint8_t *p) const
{
    const uint8_t *cell = textCellAt(p);
    const uint64_t v = ktbslot::cellWord(cell);
    if (!ktbslot::packedCell(v))
        return *reinterpret_cast<const QString *>(cell);
    const uint8_t *text = blockStart() + (v >> 32);
    const int n = int((v >> 2) & 0x3FFFFFFFu);
    if (v & 2u)
        return QString::fromLatin1(reinterpret_cast<const char *>(text), n);
    return QString(reinterpret_cast<const QChar *>(text), n);
}

inline int CKTBRecord::textLengthAt(const uint8_t *p) const
{
    const uint8_t *cell = textCellAt(p);
    const uint64_t v = ktbslot::cellWord(cell);
    if (!ktbslot::packedCell(v))
        return reinterpret_cast<const QString *>(cell)->size();
    return int((v >> 2) & 0x3FFFFFFFu);
}

inline void CKTBRecord::setTextAt(uint8_t *p, const QString &text)
{
    uint8_t *cell = textCellAt(p);
    // A packed text's bytes stay in the tail unused; the cell becomes a QString again.
    if (ktbslot::packedCell(ktbslot::cellWord(cell)))
        new (cell) QString(text);
    else
        *reinterpret_cast<QString *>(cell) = text;
}

inline void CKTBRecord::setTextWordAt(uint8_t *p, uint64_t word)
{
    uint8_t *cell = textCellAt(p);
    if (!ktbslot::packedCell(ktbslot::cellWord(cell)))
        reinterpret_cast<QString *>(cell)->~QString();
    std::memcpy(cell, &word, 8);
}

inline void CKTBRecord::destroyText(uint8_t *p) { setTextAt(p, QString()); }
inline char *CKTBRecord::blobBlock(const uint8_t *slot) const { return blobCell(slot); }

inline void CKTBRecord::setBlob(uint8_t *slot, int32_t length, char *block)
{
    std::memcpy(slot + 1, &length, 4);
    blobCell(slot) = block;
}

namespace ktbslot {
// Blob blocks come from the record heap, like the records that own them, so that a load does
// not leave one small block per record among the allocator's short-lived ones. The block's
// length stands in the 8 bytes before what the cell points at, for giving it back.
constexpr size_t kBlobHeader = 8;
inline void freeBlobBlock(char *data)
{
    if (!data)
        return;
    int32_t length;
    std::memcpy(&length, data - kBlobHeader, 4);
    ktbheap::deallocate(data - kBlobHeader, kBlobHeader + size_t(length) + 1);
}
} // namespace ktbslot

inline void CKTBRecord::freeBlob(uint8_t *slot)
{
    char *&cell = blobCell(slot);
    ktbslot::freeBlobBlock(cell);
    cell = nullptr;
    const int32_t zero = 0;
    std::memcpy(slot + 1, &zero, 4);
}

// A block of length + 1 bytes, the last one 0.
inline void CKTBRecord::storeBlobBytes(uint8_t *slot, const char *data, int32_t length)
{
    char *head = static_cast<char *>(ktbheap::allocate(ktbslot::kBlobHeader + size_t(length) + 1));
    std::memcpy(head, &length, 4);
    char *block = head + ktbslot::kBlobHeader;
    if (length > 0)
        std::memcpy(block, data, size_t(length));
    block[length] = 0;
    freeBlob(slot);
    setBlob(slot, length, block);
}
