#pragma once
// Report data delivered as JSON text: tables with typed field schemas and records whose values
// are comma-separated texts, read into a JSON data store; a JSON data source presents one
// table to the report engine.
#include "krtcommonexport.h"
#include "krtdatasource.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

class KRTJsonFieldSchema;

// One value of a JSON record.
class KRTCOMMON_EXPORT KRTJsonField {
public:
    KRTJsonField();
    KRTJsonField(const KRTJsonField &other);
    KRTJsonField &operator=(const KRTJsonField &other);
    virtual ~KRTJsonField();

    KRTJsonFieldSchema *fieldSchema() const { return m_schema; }
    void setFieldSchema(KRTJsonFieldSchema *schema) { m_schema = schema; }
    QVariant value() const { return m_value; }
    bool isNull() const { return m_isNull; }
    // Null exactly for an invalid variant; the value is kept converted to the schema's type.
    void setValue(const QVariant &value);

private:
    KRTJsonFieldSchema *m_schema = nullptr; // not owned
    bool m_isNull = true;
    QVariant m_value;
};

class KRTCOMMON_EXPORT KRTJsonFieldSchema : public CKRTFieldSchema {
public:
    KRTJsonFieldSchema();

    bool caseSensitive() override { return m_caseSensitive; }
    KRTDataType dataType() override { return m_dataType; }
    QString displayName() override { return m_displayName; }
    KRTFieldKind fieldKind() override { return m_fieldKind; }
    QString fieldName() override { return m_fieldName; }
    void setFieldName(const QString &name) override { m_fieldName = name; }
    uint8_t index() override { return m_index; }
    QString masterDataSourceName() override { return m_masterDataSourceName; }
    bool visible() override { return m_visible; }

    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    void setDataType(KRTDataType type) { m_dataType = type; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    void setFieldKind(KRTFieldKind kind) { m_fieldKind = kind; }
    void setIndex(uint8_t index) { m_index = index; }
    void setMasterDataSourceName(const QString &name) { m_masterDataSourceName = name; }
    void setVisible(bool on) { m_visible = on; }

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

private:
    bool m_caseSensitive = false;
    KRTDataType m_dataType = rdtDefault;
    QString m_displayName;
    KRTFieldKind m_fieldKind = rfkData;
    QString m_fieldName;
    uint8_t m_index = 255;
    QString m_masterDataSourceName;
    bool m_visible = true;
};

// A JSON record (the class name is spelled so): it owns its fields.
class KRTCOMMON_EXPORT KRTJsonRecrod : public CKRTRecord {
public:
    KRTJsonRecrod();
    KRTJsonRecrod(const KRTJsonRecrod &) = delete;
    KRTJsonRecrod &operator=(const KRTJsonRecrod &) = delete;
    ~KRTJsonRecrod() override;

    void setRecordNo(int32_t recordNo) { m_recordNo = recordNo; }
    // Takes the field over; a null pointer is ignored.
    void append(KRTJsonField *field);
    int fieldCount() const { return m_fields.count(); }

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
    KRTJsonField *find(IKRTFieldSchema *schema) const;
    QList<KRTJsonField *> m_fields;
    int32_t m_recordNo = -1;
};

// A table's name, caption and field schemas, which it owns.
class KRTCOMMON_EXPORT KRTJsonTableSchema {
public:
    KRTJsonTableSchema();
    KRTJsonTableSchema(const KRTJsonTableSchema &) = delete;
    KRTJsonTableSchema &operator=(const KRTJsonTableSchema &) = delete;
    ~KRTJsonTableSchema();

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    // Null for a negative index; an index past the end raises the out-of-range error.
    KRTJsonFieldSchema *fieldSchema(int index) const;
    int fieldSchemaCount() const { return m_fieldSchemas.count(); }
    // Take the schema over; null is ignored, a negative position appends.
    void append(KRTJsonFieldSchema *schema);
    void insert(int position, KRTJsonFieldSchema *schema);
    void clear();

private:
    QString m_name;
    QString m_displayName;
    QList<KRTJsonFieldSchema *> m_fieldSchemas;
};

// A JSON table: its records (owned while the ownership flag is on, as it is at first) and its
// schema, which the table frees with itself.
class KRTCOMMON_EXPORT KRTJsonTable {
public:
    KRTJsonTable();
    // Sharing the element pointers would leave two owners.
    KRTJsonTable(const KRTJsonTable &) = delete;
    KRTJsonTable &operator=(const KRTJsonTable &) = delete;
    ~KRTJsonTable();

    int reocrdCount() const { return m_records.count(); }
    // An index outside the list raises the out-of-range error.
    KRTJsonRecrod *record(int index) const;
    void append(KRTJsonRecrod *record);
    // Deletes the records when owning them; then empties the list.
    void clear();
    bool ownsRecords() const { return m_ownsRecords; }
    void setOwnsRecords(bool on) { m_ownsRecords = on; }
    KRTJsonTableSchema *tableSchema() const { return m_schema; }
    // Takes the schema over (an earlier one is freed).
    void setTableSchema(KRTJsonTableSchema *schema);

private:
    QList<KRTJsonRecrod *> m_records;
    bool m_ownsRecords = true;
    KRTJsonTableSchema *m_schema = nullptr;
};

// A list of JSON tables; it deletes them only when made owning.
class KRTCOMMON_EXPORT KRTJsonDataStore {
public:
    explicit KRTJsonDataStore(bool ownsTables = false);
    KRTJsonDataStore(const KRTJsonDataStore &) = delete;
    KRTJsonDataStore &operator=(const KRTJsonDataStore &) = delete;
    ~KRTJsonDataStore();

    int tableCount() const { return m_tables.count(); }
    // An index outside the list raises the out-of-range error.
    KRTJsonTable *table(int index) const;
    void append(KRTJsonTable *table);
    void clear();
    bool ownsTables() const { return m_ownsTables; }

private:
    QList<KRTJsonTable *> m_tables;
    bool m_ownsTables;
};

// One JSON table as a report data source. The table keeps owning its records and field
// schemas: the data source lists them without owning them, and the table must outlive it.
class KRTCOMMON_EXPORT KRTJsonDataSource : public CKRTDataSource {
public:
    explicit KRTJsonDataSource(KRTJsonTable *table = nullptr);
    ~KRTJsonDataSource() override;

    KRTJsonTable *table() const { return m_table; }
    void setTable(KRTJsonTable *table);

protected:
    virtual void fillFieldSchemas();
    virtual void fillRecords();

private:
    void releaseLists();
    KRTJsonTable *m_table = nullptr;
};

// Reads JSON documents into a data store it does not own.
class KRTCOMMON_EXPORT KRTJsonReader {
public:
    explicit KRTJsonReader(KRTJsonDataStore *store);

    void read(const QString &fileName);
    // An empty text reads nothing; a text that is not JSON raises with the parser's offset and
    // adds nothing.
    void loadFromString(const QString &text);
    void read(const QJsonDocument &document);
    void read(const QJsonObject &object, KRTJsonTable *table);
    void readTableSchema(const QJsonObject &object, KRTJsonTableSchema *schema);
    void readFieldSchema(const QJsonObject &object, KRTJsonFieldSchema *schema);
    void readData(const QJsonObject &object, KRTJsonTable *table);

    // The most fields a table may have: a field's index is one byte.
    static constexpr int MaxFieldCount = 255;

private:
    KRTJsonDataStore *m_store;
};

class KRTCOMMON_EXPORT KRTJsonWriter {
public:
    KRTJsonWriter() = default;
};
