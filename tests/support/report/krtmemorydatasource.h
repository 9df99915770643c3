#pragma once
// An in-memory report data source for tests: fields of any kind (primary key, foreign key,
// data) and of the types integer, float, string, Boolean, date-time, signed and unsigned
// 64-bit, with null values; and the Orders/Lines fixture the report tests share.
#include "krtdatasource.h"
#include <QDateTime>
#include <QVariant>
#include <QVector>

class KRTMemoryRecord;

class KRTMemoryField : public CKRTFieldSchema {
public:
    KRTMemoryField(const QString &name, KRTFieldKind kind, KRTDataType type, uint8_t index,
                   const QString &master = QString());

    bool caseSensitive() override { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    KRTDataType dataType() override { return m_type; }
    QString displayName() override { return m_name; }
    KRTFieldKind fieldKind() override { return m_kind; }
    QString fieldName() override { return m_name; }
    void setFieldName(const QString &name) override { m_name = name; }
    uint8_t index() override { return m_index; }
    QString masterDataSourceName() override { return m_master; }

    QString asString(CKRTRecord *record) override;
    double asFloat(CKRTRecord *record) override;
    int32_t asInteger(CKRTRecord *record) override;
    bool asBoolean(CKRTRecord *record) override;
    QVariant asVariant(CKRTRecord *record) override;
    bool isNull(CKRTRecord *record) override;
    int64_t asInt64(CKRTRecord *record) override;
    uint64_t asUInt64(CKRTRecord *record) override;
    GUID asGUID(CKRTRecord *record) override;
    void setAsString(CKRTRecord *record, const QString &value) override;
    void setAsFloat(CKRTRecord *record, double value) override;
    void setAsInteger(CKRTRecord *record, int32_t value) override;
    void setAsBoolean(CKRTRecord *record, bool value) override;
    void setAsVariant(CKRTRecord *record, const QVariant &value) override;
    void setAsInt64(CKRTRecord *record, int64_t value) override;
    void setAsUInt64(CKRTRecord *record, uint64_t value) override;

private:
    QVariant &slot(CKRTRecord *record);
    QString m_name;
    KRTFieldKind m_kind;
    KRTDataType m_type;
    uint8_t m_index;
    QString m_master;
    bool m_caseSensitive = false;
};

class KRTMemoryRecord : public CKRTRecord {
public:
    KRTMemoryRecord(int recordNo, int fieldCount) : m_recordNo(recordNo), m_values(fieldCount) {}
    QVariant &value(int index) { return m_values[index]; }

    bool asBoolean(IKRTFieldSchema *field) override;
    double asFloat(IKRTFieldSchema *field) override;
    int32_t asInteger(IKRTFieldSchema *field) override;
    QString asString(IKRTFieldSchema *field) override;
    QVariant asVariant(IKRTFieldSchema *field) override;
    uint64_t asUInt64(IKRTFieldSchema *field) override;
    int64_t asInt64(IKRTFieldSchema *field) override;
    GUID asGUID(IKRTFieldSchema *field) override;
    bool isNull(IKRTFieldSchema *field) override;
    int32_t recordNo() override { return m_recordNo; }
    void setAsBoolean(IKRTFieldSchema *field, bool value) override;
    void setAsFloat(IKRTFieldSchema *field, double value) override;
    void setAsInteger(IKRTFieldSchema *field, int32_t value) override;
    void setAsString(IKRTFieldSchema *field, const QString &value) override;
    void setAsVariant(IKRTFieldSchema *field, const QVariant &value) override;
    void setAsInt64(IKRTFieldSchema *field, int64_t value) override;
    void setAsUInt64(IKRTFieldSchema *field, uint64_t value) override;
    void setAsGUID(IKRTFieldSchema *field, GUID value) override;
    void loadFromStream(IKRTFieldSchema *, IStream *) override {}
    void saveToStream(const IKRTFieldSchema *, IStream *) override {}

private:
    int m_recordNo;
    QVector<QVariant> m_values;
};

class KRTMemoryDataSource : public CKRTDataSource {
public:
    explicit KRTMemoryDataSource(const QString &name);
    KRTMemoryField *addField(const QString &name, KRTFieldKind kind, KRTDataType type, const QString &master = QString());
    // One value per field in field order; an invalid QVariant is a null value.
    KRTMemoryRecord *addRecord(const QVariantList &values);
};

namespace krtfixture {
// Orders(ID pk, PID, Date, Amount, City) and Lines(OrderID fk -> Orders, Qty). Each source comes
// with one reference, the caller's. PID refers to Orders itself (a tree): order 3 is below 1.
KRTMemoryDataSource *orders();
KRTMemoryDataSource *lines();
} // namespace krtfixture
