#pragma once
// Report data sources over data-model views: one report field per model field, companion fields
// for enumeration and expression fields, and one report record per row. Values are never
// copied: every read and write goes to the model record at the time of the call, so the model
// must outlive the data source.
#include "krtcommonexport.h"
#include "krtdatasource.h"
#include "ktb/ktbhandles.h"

class KRTCOMMON_EXPORT CKRTKTBRecord : public CKRTRecord {
public:
    explicit CKRTKTBRecord(const KTBRecord &record = KTBRecord());
    CKRTKTBRecord(const CKRTKTBRecord &other);
    CKRTKTBRecord &operator=(const CKRTKTBRecord &other);
    ~CKRTKTBRecord() override;

    KTBRecord asKTBRecord() const { return m_record; }

    bool asBoolean(IKRTFieldSchema *field) override;
    double asFloat(IKRTFieldSchema *field) override;
    int32_t asInteger(IKRTFieldSchema *field) override;
    QString asString(IKRTFieldSchema *field) override;
    QVariant asVariant(IKRTFieldSchema *field) override;
    uint64_t asUInt64(IKRTFieldSchema *field) override;
    int64_t asInt64(IKRTFieldSchema *field) override;
    GUID asGUID(IKRTFieldSchema *field) override;
    bool isNull(IKRTFieldSchema *field) override;
    int32_t recordNo() override;
    void setAsBoolean(IKRTFieldSchema *field, bool value) override;
    void setAsFloat(IKRTFieldSchema *field, double value) override;
    void setAsInteger(IKRTFieldSchema *field, int32_t value) override;
    void setAsString(IKRTFieldSchema *field, const QString &value) override;
    void setAsVariant(IKRTFieldSchema *field, const QVariant &value) override;
    void setAsInt64(IKRTFieldSchema *field, int64_t value) override;
    void setAsUInt64(IKRTFieldSchema *field, uint64_t value) override;
    void setAsGUID(IKRTFieldSchema *field, GUID value) override;
    void loadFromStream(IKRTFieldSchema *field, IStream *stream) override;
    void saveToStream(const IKRTFieldSchema *field, IStream *stream) override;

private:
    KTBRecord m_record;
};

// One model field as a report field.
class KRTCOMMON_EXPORT CKRTKTBFieldSchema : public CKRTFieldSchema {
public:
    CKRTKTBFieldSchema();
    explicit CKRTKTBFieldSchema(const KTBFieldSchema &schema);

    KTBFieldSchema fieldSchema() const { return m_schema; }

    bool caseSensitive() override;
    KRTDataType dataType() override;
    QString displayName() override;
    KRTFieldKind fieldKind() override;
    QString fieldName() override;
    void setFieldName(const QString &name) override;
    uint8_t index() override;
    QString masterDataSourceName() override;
    bool visible() override;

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
    void setAsGUID(CKRTRecord *record, GUID value) override;
    void loadFromStream(CKRTRecord *record, IStream *stream) override;
    void saveToStream(const CKRTRecord *record, IStream *stream) override;

    // The report type of a model data type.
    static KRTDataType reportDataType(int modelDataType);

private:
    uint8_t m_index = 255;
    bool m_visible = false;
    KRTDataType m_dataType = rdtDefault;
    KTBFieldSchema m_schema;
    QString m_fieldName;
};

// A report field computed from a model field; always a data field.
class KRTCOMMON_EXPORT CKRTKTBExtFieldSchema : public CKRTFieldSchema {
public:
    CKRTKTBExtFieldSchema();

    void setFieldIndex(uint8_t index) { m_index = index; }
    uint8_t fieldIndex() const { return m_index; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    void setDataType(KRTDataType type) { m_dataType = type; }
    void setDisplayName(const QString &name) { m_displayName = name; }

    bool caseSensitive() override { return m_caseSensitive; }
    KRTDataType dataType() override { return m_dataType; }
    QString displayName() override { return m_displayName; }
    KRTFieldKind fieldKind() override { return rfkData; }
    QString fieldName() override { return m_fieldName; }
    void setFieldName(const QString &name) override { m_fieldName = name; }
    uint8_t index() override { return m_index; }

    // A field without values of its own reads empty.
    QString asString(CKRTRecord *record) override;
    double asFloat(CKRTRecord *record) override;
    int32_t asInteger(CKRTRecord *record) override;
    bool asBoolean(CKRTRecord *record) override;
    QVariant asVariant(CKRTRecord *record) override;
    bool isNull(CKRTRecord *record) override;
    int64_t asInt64(CKRTRecord *record) override;
    uint64_t asUInt64(CKRTRecord *record) override;
    GUID asGUID(CKRTRecord *record) override;

protected:
    // The model record behind a report record of a model data source (null for others).
    static KTBRecord modelRecord(CKRTRecord *record);

private:
    uint8_t m_index = 255;
    bool m_caseSensitive = false;
    KRTDataType m_dataType = rdtString;
    QString m_fieldName;
    QString m_displayName;
};

// The expression text of a model expression field.
class KRTCOMMON_EXPORT CKRTKTBExprFieldSchema : public CKRTKTBExtFieldSchema {
public:
    CKRTKTBExprFieldSchema();
    explicit CKRTKTBExprFieldSchema(const KTBFieldSchema &schema);

    QString asString(CKRTRecord *record) override;
    QVariant asVariant(CKRTRecord *record) override;
    bool isNull(CKRTRecord *record) override;
};

// The value of a model enumeration field, read through the model field.
class KRTCOMMON_EXPORT CKRTKTBEnumFieldSchema : public CKRTKTBExtFieldSchema {
public:
    CKRTKTBEnumFieldSchema();
    explicit CKRTKTBEnumFieldSchema(const KTBFieldSchema &schema);

    QString asString(CKRTRecord *record) override;
    double asFloat(CKRTRecord *record) override;
    int32_t asInteger(CKRTRecord *record) override;
    bool asBoolean(CKRTRecord *record) override;
    QVariant asVariant(CKRTRecord *record) override;
    bool isNull(CKRTRecord *record) override;
    int64_t asInt64(CKRTRecord *record) override;
    uint64_t asUInt64(CKRTRecord *record) override;
    GUID asGUID(CKRTRecord *record) override;

private:
    KTBField field(CKRTRecord *record) const;
};

// A value computed by an expression on the model record.
class KRTCOMMON_EXPORT CKRTKTBCalcFieldSchema : public CKRTKTBExtFieldSchema {
public:
    CKRTKTBCalcFieldSchema();

    QString valueExpr() const { return m_valueExpr; }
    void setValueExpr(const QString &expression) { m_valueExpr = expression; }

    QString asString(CKRTRecord *record) override;
    double asFloat(CKRTRecord *record) override;
    int32_t asInteger(CKRTRecord *record) override;
    bool asBoolean(CKRTRecord *record) override;
    QVariant asVariant(CKRTRecord *record) override;
    bool isNull(CKRTRecord *record) override;
    int64_t asInt64(CKRTRecord *record) override;
    uint64_t asUInt64(CKRTRecord *record) override;

private:
    KXPData evaluate(CKRTRecord *record, const QString &expression) const;
    QString m_valueExpr;
};

class KRTCOMMON_EXPORT CKRTKTBDataSource : public CKRTDataSource {
public:
    explicit CKRTKTBDataSource(const KTBView &view = KTBView());
    ~CKRTKTBDataSource() override;

    // Binds the view and rebuilds names, fields and records.
    void setView(const KTBView &view);
    KTBView view() const { return m_view; }
    // Appends one record (or one per row of the view); with skipExisting a record whose model
    // record id is listed already is left out. Fields and the name hash stay as they are.
    void append(const KTBRecord &record, bool skipExisting);
    void append(const KTBView &view, bool skipExisting);

    using CKRTDataSource::fieldSchemas;

protected:
    KTBFieldSchemas fieldSchemas() const;
    void fillFieldSchemasIntf(const KTBFieldSchemas &schemas);
    virtual void fillFieldSchemas();
    virtual void fillRecords();

private:
    bool existRecord(const KTBRecord &record) const;
    KTBView m_view;
};
