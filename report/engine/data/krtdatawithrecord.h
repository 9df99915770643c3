/*
 * Declares two ways to read a record: the methods that take a field read the stored record, and
 * the valueAs methods read the value the object itself stands for. In the base class that value is
 * the bound field of the same record; the null variant has none, and the value variant takes it
 * from a value object it owns. Because the valueAs methods are virtual, a caller can read any of
 * the three through a base pointer. Sequence number, level and parent are plain notes that sorting
 * and tree building write and later comparisons read.
 */
#pragma once
// A record with data: one record of one report table, optionally bound to one of its fields so
// that it reads as a typed value; with its place in record trees and sorted lists. The null
// variant stands for an absent record of a type, the value variant carries a value of its own.
#include "ikrtdata.h"
#include "ikrtdatasource.h"
#include "kinterfaceobject.h"
#include "krtvalueobject.h"
#include <QString>
#include <QVariant>

class CKRTTable;
class CKRTRecord;
class CKRTFieldSchema;

// The record, table and field pointers are fixed at construction, as no setter changes them; only
// the row attributes change afterwards.
class CKRTDataWithRecord : public KInterfaceObject, public IKRTDataWithRecord, public IKRTFunGetDataType {
public:
    // Neither the table, the record nor the field is held: whoever makes the object keeps them.
    CKRTDataWithRecord(CKRTTable *table, CKRTRecord *record, CKRTFieldSchema *fieldSchema);
    ~CKRTDataWithRecord() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString asString(IKRTFieldSchema *field) override;
    double asFloat(IKRTFieldSchema *field) override;
    int32_t asInteger(IKRTFieldSchema *field) override;
    bool asBoolean(IKRTFieldSchema *field) override;
    QVariant asVariant(IKRTFieldSchema *field) override;
    int64_t asInt64(IKRTFieldSchema *field) override;
    uint64_t asUInt64(IKRTFieldSchema *field) override;
    GUID asGUID(IKRTFieldSchema *field) override;
    bool isNull(IKRTFieldSchema *field) override;
    // The level is the depth in a record tree: 0 for a root, 1 for its children, and -1 as long as
    // nothing has set it.
    int32_t level() override { return m_level; }
    void setLevel(int32_t level) override { m_level = level; }
    KRTDataType dataType() override;
    // This and table() return a counted reference that the caller releases.
    IKRTRecord *record() override;
    IKRTTable *table() override;
    void loadFromStream(IKRTFieldSchema *field, IStream *stream) override;
    void saveToStream(IKRTFieldSchema *field, IStream *stream) override;

    // Goes through the virtual dataType, so the null and value variants report their own type here
    // too.
    KRTDataType getDataType() override { return dataType(); }

    // The bound field of the stored record.
    virtual bool valueAsBoolean();
    virtual double valueAsDateTime();
    virtual double valueAsFloat();
    virtual int32_t valueAsInteger();
    virtual QString valueAsString();
    virtual QVariant valueAsVariant();
    virtual int64_t valueAsInt64();
    virtual uint64_t valueAsUInt64();
    virtual GUID valueAsGUID();
    // In the base class this tells whether both a record and a field are present, not whether the
    // field has a value.
    virtual bool valueIsAssigned();
    virtual bool valueIsNull();

    // These three return the stored pointers without adding a reference and may return null.
    CKRTTable *tableObj() const { return m_table; }
    CKRTRecord *recordObj() const { return m_record; }
    CKRTFieldSchema *fieldSchemaObj() const { return m_fieldSchema; }

    // Row attributes: set by the key sort and the tree build, taken over by derived values.
    int32_t sequenceNo() const { return m_sequenceNo; }
    void setSequenceNo(int32_t no) { m_sequenceNo = no; }
    CKRTDataWithRecord *parentRecord() const { return m_parentRecord; }
    // No reference is taken, so the parent must outlive its use here; null marks a root.
    void setParentRecord(CKRTDataWithRecord *parent) { m_parentRecord = parent; }
    void copyRowAttributes(const CKRTDataWithRecord &from);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Both are needed for a typed value: a record without a field supports only the reads that
    // take a field.
    bool bound() const { return m_record && m_fieldSchema; }

private:
    // Sequence numbers given by a sort start at 1, so -1 shows that the record was never numbered.
    int32_t m_sequenceNo = -1;
    int32_t m_level = -1;
    CKRTFieldSchema *m_fieldSchema;
    CKRTRecord *m_record;
    CKRTTable *m_table;
    CKRTDataWithRecord *m_parentRecord = nullptr;
};

// The base is built without record and field, so the inherited valueAs reads give zero or empty
// values. Only the answers that must differ from the base are overridden: the type, and
// valueIsNull, which is true here.
class CKRTNullDataWithRecord : public CKRTDataWithRecord {
public:
    CKRTNullDataWithRecord(CKRTTable *table, KRTDataType dataType);

    QString asString(IKRTFieldSchema *) override { return QString(); }
    double asFloat(IKRTFieldSchema *) override { return 0.0; }
    int32_t asInteger(IKRTFieldSchema *) override { return 0; }
    bool asBoolean(IKRTFieldSchema *) override { return false; }
    QVariant asVariant(IKRTFieldSchema *) override { return QVariant(); }
    // There is no record to read: the absent value.
    int64_t asInt64(IKRTFieldSchema *) override { return 0; }
    uint64_t asUInt64(IKRTFieldSchema *) override { return 0; }
    GUID asGUID(IKRTFieldSchema *) override;
    bool isNull(IKRTFieldSchema *) override { return true; }
    void loadFromStream(IKRTFieldSchema *, IStream *) override {}
    void saveToStream(IKRTFieldSchema *, IStream *) override {}
    // There is no field to take a type from, so the type given at construction is reported.
    KRTDataType dataType() override { return m_dataType; }

    // The value is both unassigned and null, whereas an unbound base object is unassigned but not
    // null.
    bool valueIsAssigned() override { return false; }
    bool valueIsNull() override { return true; }

private:
    KRTDataType m_dataType;
};

// The value lives apart from the record: the reads that take a field still go to the stored
// record, while the valueAs reads and the setters use the object's own value. Setting the value
// therefore leaves the record as it was.
class CKRTValueDataWithRecord : public CKRTDataWithRecord {
public:
    CKRTValueDataWithRecord(CKRTTable *table, CKRTRecord *record, CKRTFieldSchema *fieldSchema, KRTDataType dataType);
    ~CKRTValueDataWithRecord() override;

    // The type given at construction wins over that of the bound field, since a derived value may
    // have another type than the field it came from.
    KRTDataType dataType() override { return m_dataType; }

    bool valueAsBoolean() override { return m_value->asBoolean(); }
    double valueAsDateTime() override { return m_value->asDateTime(); }
    double valueAsFloat() override { return m_value->asFloat(); }
    int32_t valueAsInteger() override { return m_value->asInteger(); }
    QString valueAsString() override { return m_value->asString(); }
    QVariant valueAsVariant() override { return m_value->asVariant(); }
    int64_t valueAsInt64() override { return m_value->asInt64(); }
    uint64_t valueAsUInt64() override { return m_value->asUInt64(); }
    GUID valueAsGUID() override { return m_value->asGUID(); }
    // Asks the value object, so a value can count as assigned even with no record or field.
    bool valueIsAssigned() override { return m_value->isAssign(); }
    bool valueIsNull() override { return m_value->isNull(); }

    void setAsBoolean(bool v) { m_value->setAsBoolean(v); }
    void setAsDateTime(double v) { m_value->setAsDateTime(v); }
    void setAsFloat(double v) { m_value->setAsFloat(v); }
    void setAsInteger(int32_t v) { m_value->setAsInteger(v); }
    void setAsString(const QString &v) { m_value->setAsString(v); }
    void setAsVariant(const QVariant &v) { m_value->setAsVariant(v); }
    void setAsInt64(int64_t v) { m_value->setAsInt64(v); }
    void setAsUInt64(uint64_t v) { m_value->setAsUInt64(v); }
    void setAsGUID(GUID v) { m_value->setAsGUID(v); }
    void setIsNull(bool v) { m_value->setIsNull(v); }
    void loadValueFromStream(IStream *stream) { m_value->loadFromStream(stream); }
    void saveValueToStream(IStream *stream) { m_value->saveToStream(stream); }

    // The value object stays owned by this object; a caller must neither delete it nor keep it
    // past this object's life.
    CKRTValueObject *valueObj() const { return m_value; }

private:
    KRTDataType m_dataType;
    // Created in the constructor and deleted in the destructor; the pointer is never replaced in
    // between, so the methods use it without a null check.
    CKRTValueObject *m_value;
};
