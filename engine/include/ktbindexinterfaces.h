#pragma once
// In-memory field indexes of a table: the set of a table's index files, one index file, and
// the cursor that walks an index in key order. Objects handed out carry one reference.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

struct IKTBRecord;
struct IKTBRecordList;
struct IKTBFieldSchema;
struct IKTBIndexFileIterator;

// {DFE15419-D117-424F-B6F7-1FF9A680F3E8}
constexpr GUID IID_IKTBIndexFile = {0xDFE15419, 0xD117, 0x424F, {0xB6, 0xF7, 0x1F, 0xF9, 0xA6, 0x80, 0xF3, 0xE8}};
// {7143B7E1-8B14-4292-B0FB-03E7E638FB10}
constexpr GUID IID_IKTBIndexFiles = {0x7143B7E1, 0x8B14, 0x4292, {0xB0, 0xFB, 0x03, 0xE7, 0xE6, 0x38, 0xFB, 0x10}};
// {86D3C2E6-4962-4519-B151-991E71C28780}
constexpr GUID IID_IKTBIndexFileIterator = {0x86D3C2E6, 0x4962, 0x4519, {0xB1, 0x51, 0x99, 0x1E, 0x71, 0xC2, 0x87, 0x80}};

struct IKTBIndexFile : IUnknown {
    // Every record whose field equals the value, in record-number order.
    virtual IKTBRecordList *findRecords(const QVariant &value) = 0;
    virtual IKTBIndexFileIterator *newIterator() = 0;
    virtual QString fieldName() = 0;
    virtual int32_t fieldIndex() = 0;
    virtual IKTBFieldSchema *fieldSchema() = 0;
    // The record with the lowest record number whose field equals the value, or null.
    virtual IKTBRecord *findRecord(const QVariant &value) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBIndexFile() = default;
};

struct IKTBIndexFiles : IUnknown {
    // Position of the index of that field (letter case ignored); -1 when none.
    virtual int32_t indexOf(const QString &fieldName) = 0;
    virtual IKTBIndexFile *findByName(const QString &fieldName) = 0;
    virtual int32_t count() = 0;
    virtual IKTBIndexFile *items(int32_t index) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBIndexFiles() = default;
};

// Search modes of locate: 0 equal, 1 smallest key above, 2 smallest key at or above,
// 3 greatest key below, 4 greatest key at or below.
enum KTBLocateKind : int32_t { lcEqual = 0, lcAbove = 1, lcAtOrAbove = 2, lcBelow = 3, lcAtOrBelow = 4 };

struct IKTBIndexFileIterator : IUnknown {
    virtual void first() = 0;
    virtual void last() = 0;
    // Both raise code 9003 without a current position.
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual bool locate(const QVariant &value, int32_t mode) = 0;
    // The record at the cursor, null past either end.
    virtual IKTBRecord *current() = 0;
    // Raises code 9004 when the record is not in the index.
    virtual bool locateRecord(IKTBRecord *record) = 0;

protected:
    ~IKTBIndexFileIterator() = default;
};
