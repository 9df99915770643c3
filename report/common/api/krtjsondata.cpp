/*
 * Loads report tables from a JSON file into an owning tree and presents one table as a report data
 * source. The reader checks the file, decodes and parses it, then builds each table's schema
 * before its records, because a field converts its value by the type in its schema. A store can
 * own its tables, a table owns its schema and can own its records, and a record owns its fields.
 * Fields point at schema objects held by the table schema, and those pointers are also the keys
 * for every value lookup. The data source only borrows a table's objects, so it must let go of
 * them without deleting them.
 */
#include "krtjsondata.h"
#include "kvncommonfoundation.h"
#include "krterrors.h"
#include "ktb/ktbhandles.h"
#include "text/kgbkcodec.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <memory>

namespace {

// Larger files are refused before they are read: the parser holds the whole text several times.
constexpr qint64 kMaxJsonFileBytes = qint64(256) << 20;

// Never returns, so the accessors below can go straight on to the list access after their check.
[[noreturn]] void raiseOutOfRange(int index) { krtErrorFmt(QStringLiteral("List index out of bounds (%d)"), index); }

} // namespace

// ---- KRTJsonField ----

KRTJsonField::KRTJsonField() = default;
KRTJsonField::KRTJsonField(const KRTJsonField &other) = default;
KRTJsonField &KRTJsonField::operator=(const KRTJsonField &other) = default;
KRTJsonField::~KRTJsonField() = default;

// Converts the value to the type of the field's schema, so the schema must be set first. Under
// rdtInteger the text 12 is stored as the number 12, and text that is no number as 0.
void KRTJsonField::setValue(const QVariant &value)
{
    // Only an invalid variant makes the field null; an empty string is a value. The typed branches
    // still store their zero or empty value for a null field.
    m_isNull = !value.isValid();
    switch (m_schema ? m_schema->dataType() : rdtDefault) {
    case rdtInteger:
        m_value = QVariant(value.toInt());
        break;
    case rdtFloat:
        m_value = QVariant(value.toDouble());
        break;
    case rdtString:
        m_value = QVariant(value.toString());
        break;
    case rdtBoolean:
        m_value = QVariant(value.toBool());
        break;
    case rdtInt64:
        m_value = QVariant(qint64(value.toLongLong()));
        break;
    case rdtUInt64:
        m_value = QVariant(quint64(value.toULongLong()));
        break;
    // Without a schema, or with a type not listed above, the variant is kept as it came.
    default:
        m_value = value;
        break;
    }
}

// ---- KRTJsonFieldSchema ----

KRTJsonFieldSchema::KRTJsonFieldSchema() = default;

// The schema holds no values: these accessors hand themselves to the record as the lookup key. The
// record pointer is used unchecked and must not be null.
QString KRTJsonFieldSchema::asString(CKRTRecord *record) { return record->asString(this); }
double KRTJsonFieldSchema::asFloat(CKRTRecord *record) { return record->asFloat(this); }
int32_t KRTJsonFieldSchema::asInteger(CKRTRecord *record) { return record->asInteger(this); }
bool KRTJsonFieldSchema::asBoolean(CKRTRecord *record) { return record->asBoolean(this); }
QVariant KRTJsonFieldSchema::asVariant(CKRTRecord *record) { return record->asVariant(this); }
bool KRTJsonFieldSchema::isNull(CKRTRecord *record) { return record->isNull(this); }
int64_t KRTJsonFieldSchema::asInt64(CKRTRecord *record) { return record->asInt64(this); }
uint64_t KRTJsonFieldSchema::asUInt64(CKRTRecord *record) { return record->asUInt64(this); }
GUID KRTJsonFieldSchema::asGUID(CKRTRecord *record) { return record->asGUID(this); }
void KRTJsonFieldSchema::setAsString(CKRTRecord *record, const QString &value) { record->setAsString(this, value); }
void KRTJsonFieldSchema::setAsFloat(CKRTRecord *record, double value) { record->setAsFloat(this, value); }
void KRTJsonFieldSchema::setAsInteger(CKRTRecord *record, int32_t value) { record->setAsInteger(this, value); }
void KRTJsonFieldSchema::setAsBoolean(CKRTRecord *record, bool value) { record->setAsBoolean(this, value); }
void KRTJsonFieldSchema::setAsVariant(CKRTRecord *record, const QVariant &value) { record->setAsVariant(this, value); }
void KRTJsonFieldSchema::setAsInt64(CKRTRecord *record, int64_t value) { record->setAsInt64(this, value); }
void KRTJsonFieldSchema::setAsUInt64(CKRTRecord *record, uint64_t value) { record->setAsUInt64(this, value); }
void KRTJsonFieldSchema::setAsGUID(CKRTRecord *record, GUID value) { record->setAsGUID(this, value); }
void KRTJsonFieldSchema::loadFromStream(CKRTRecord *record, IStream *stream) { record->loadFromStream(this, stream); }
void KRTJsonFieldSchema::saveToStream(const CKRTRecord *record, IStream *stream)
{
    // The record's saveToStream isn't const, so the cast is needed to call it from this const
    // signature.
    const_cast<CKRTRecord *>(record)->saveToStream(this, stream);
}

// ---- KRTJsonRecrod ----

KRTJsonRecrod::KRTJsonRecrod() = default;
// The record owns its fields, so a field must be on the heap and belong to one record only.
KRTJsonRecrod::~KRTJsonRecrod() { qDeleteAll(m_fields); }

void KRTJsonRecrod::append(KRTJsonField *field)
{
    if (field)
        m_fields.append(field);
}

// A linear search that returns the first match. Two schemas with the same field name are still
// different keys, so a schema from another table finds nothing and the getters fall back to their
// defaults.
KRTJsonField *KRTJsonRecrod::find(IKRTFieldSchema *schema) const
{
    // Only the very schema object a field was made for matches it.
    for (KRTJsonField *field : m_fields)
        if (field->fieldSchema() && static_cast<IKRTFieldSchema *>(field->fieldSchema()) == schema)
            return field;
    return nullptr;
}

bool KRTJsonRecrod::asBoolean(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    return field ? field->value().toBool() : false;
}
double KRTJsonRecrod::asFloat(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    return field ? field->value().toDouble() : 0.0;
}
int32_t KRTJsonRecrod::asInteger(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    return field ? field->value().toInt() : 0;
}
QString KRTJsonRecrod::asString(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    return field ? field->value().toString() : QString();
}
QVariant KRTJsonRecrod::asVariant(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    // A field that isn't there reads as a valid 0 here, not as an invalid variant; isNull is the
    // call that tells the two apart.
    return field ? field->value() : QVariant(0);
}
uint64_t KRTJsonRecrod::asUInt64(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    return field ? field->value().toULongLong() : 0;
}
int64_t KRTJsonRecrod::asInt64(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    return field ? field->value().toLongLong() : 0;
}
GUID KRTJsonRecrod::asGUID(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    return field ? variantToGUID(field->value()) : GUID{};
}
bool KRTJsonRecrod::isNull(IKRTFieldSchema *schema)
{
    const KRTJsonField *field = find(schema);
    // A missing field counts as null, as does one last set from an invalid variant.
    return field ? field->isNull() : true;
}

// All typed setters end here, and the field's own type decides what is stored: setAsInteger with 5
// on an rdtString field keeps the text 5. A schema the record has no field for is ignored, and no
// field is added.
void KRTJsonRecrod::setAsVariant(IKRTFieldSchema *schema, const QVariant &value)
{
    if (KRTJsonField *field = find(schema))
        field->setValue(value);
}
void KRTJsonRecrod::setAsBoolean(IKRTFieldSchema *schema, bool value) { setAsVariant(schema, QVariant(value)); }
void KRTJsonRecrod::setAsFloat(IKRTFieldSchema *schema, double value) { setAsVariant(schema, QVariant(value)); }
void KRTJsonRecrod::setAsInteger(IKRTFieldSchema *schema, int32_t value) { setAsVariant(schema, QVariant(value)); }
void KRTJsonRecrod::setAsString(IKRTFieldSchema *schema, const QString &value) { setAsVariant(schema, QVariant(value)); }
// The cast picks one QVariant constructor on platforms where int64_t is long and would be
// ambiguous.
void KRTJsonRecrod::setAsInt64(IKRTFieldSchema *schema, int64_t value) { setAsVariant(schema, QVariant(qint64(value))); }
void KRTJsonRecrod::setAsUInt64(IKRTFieldSchema *schema, uint64_t value)
{
    setAsVariant(schema, QVariant(quint64(value)));
}
void KRTJsonRecrod::setAsGUID(IKRTFieldSchema *schema, GUID value) { setAsVariant(schema, GUIDToVariant(value)); }

// ---- KRTJsonTableSchema ----

KRTJsonTableSchema::KRTJsonTableSchema() = default;
KRTJsonTableSchema::~KRTJsonTableSchema() { clear(); }

// A negative index means no schema and gives null, while an index past the end raises. readData
// relies on the latter when a row has more pieces than the table has fields.
KRTJsonFieldSchema *KRTJsonTableSchema::fieldSchema(int index) const
{
    if (index < 0)
        return nullptr;
    if (index >= m_fieldSchemas.count())
        raiseOutOfRange(index);
    return m_fieldSchemas.at(index);
}

// The table schema takes ownership and deletes the field schema in clear; null is ignored.
void KRTJsonTableSchema::append(KRTJsonFieldSchema *schema)
{
    if (schema)
        m_fieldSchemas.append(schema);
}

void KRTJsonTableSchema::insert(int position, KRTJsonFieldSchema *schema)
{
    if (!schema)
        return;
    // Any position outside the list appends instead of raising; a position equal to the count is a
    // regular insert at the end.
    if (position < 0 || position > m_fieldSchemas.count())
        m_fieldSchemas.append(schema);
    else
        m_fieldSchemas.insert(position, schema);
}

void KRTJsonTableSchema::clear()
{
    // Record fields made for these schemas keep plain pointers to them, so they must not be used
    // for lookups afterwards.
    qDeleteAll(m_fieldSchemas);
    m_fieldSchemas.clear();
}

// ---- KRTJsonTable and KRTJsonDataStore ----

KRTJsonTable::KRTJsonTable() = default;
KRTJsonTable::~KRTJsonTable()
{
    // Records go before the schema, since their fields point at field schemas that it owns.
    clear();
    delete m_schema;
}

// Unlike fieldSchema, a negative index raises here too.
KRTJsonRecrod *KRTJsonTable::record(int index) const
{
    if (index < 0 || index >= m_records.count())
        raiseOutOfRange(index);
    return m_records.at(index);
}

void KRTJsonTable::append(KRTJsonRecrod *record) { m_records.append(record); }

void KRTJsonTable::clear()
{
    // Without ownership the list is merely emptied, and the records remain the business of whoever
    // created them.
    if (m_ownsRecords)
        qDeleteAll(m_records);
    m_records.clear();
}

// Takes ownership of the schema and deletes the previous one. Set it before adding records,
// because fields of existing records would still refer to the old field schemas.
void KRTJsonTable::setTableSchema(KRTJsonTableSchema *schema)
{
    // Setting the same schema again must do nothing; otherwise it would be deleted and then kept.
    if (schema == m_schema)
        return;
    delete m_schema;
    m_schema = schema;
}

KRTJsonDataStore::KRTJsonDataStore(bool ownsTables) : m_ownsTables(ownsTables) {}
KRTJsonDataStore::~KRTJsonDataStore() { clear(); }

KRTJsonTable *KRTJsonDataStore::table(int index) const
{
    if (index < 0 || index >= m_tables.count())
        raiseOutOfRange(index);
    return m_tables.at(index);
}

void KRTJsonDataStore::append(KRTJsonTable *table) { m_tables.append(table); }

void KRTJsonDataStore::clear()
{
    // Deleting a table also deletes its schema and the records it owns, so pointers obtained
    // through the store end here.
    if (m_ownsTables)
        qDeleteAll(m_tables);
    m_tables.clear();
}

// ---- KRTJsonDataSource ----

KRTJsonDataSource::KRTJsonDataSource(KRTJsonTable *table) { setTable(table); }

// Runs before the base class is destroyed, so the lists are already empty by then and can't free
// the table's objects.
KRTJsonDataSource::~KRTJsonDataSource() { releaseLists(); }

void KRTJsonDataSource::releaseLists()
{
    // The table owns what the lists hold: empty them without freeing anything.
    fieldSchemasObj().KVNVector<CKRTFieldSchema *>::clear();
    // The qualified name calls the vector's own clear instead of the one of the derived list.
    recordsObj().KVNVector<CKRTRecord *>::clear();
}

// Switches to another table, or to none when null is given. The lists are filled once from the
// table's current content, so records added to it later appear only after another call. The table
// must stay alive as long as the source uses it.
void KRTJsonDataSource::setTable(KRTJsonTable *table)
{
    m_table = table;
    // The old pointers leave the lists before anything is appended, so entries of two tables never
    // mix.
    releaseLists();
    clearCodeHash();
    KRTJsonTableSchema *schema = table ? table->tableSchema() : nullptr;
    if (!table) {
        setName(QString());
        setDisplayName(QString());
        return;
    }
    setName(schema ? schema->name() : QString());
    setDisplayName(schema ? schema->displayName() : QString());
    fillFieldSchemas();
    // The field schemas have to be in the list before the hash over them is built.
    buildCodeHash();
    fillRecords();
}

void KRTJsonDataSource::fillFieldSchemas()
{
    KRTJsonTableSchema *schema = m_table ? m_table->tableSchema() : nullptr;
    if (!schema)
        return;
    for (int i = 0; i < schema->fieldSchemaCount(); ++i)
        fieldSchemasObj().append(schema->fieldSchema(i));
}

void KRTJsonDataSource::fillRecords()
{
    if (!m_table)
        return;
    for (int i = 0; i < m_table->reocrdCount(); ++i)
        recordsObj().append(m_table->record(i));
}

// ---- KRTJsonReader ----

KRTJsonReader::KRTJsonReader(KRTJsonDataStore *store) : m_store(store) {}

void KRTJsonReader::read(const QString &fileName)
{
    // A directory fails this test too; a file that exists but can't be opened raises the same
    // message below.
    if (!QFileInfo(fileName).isFile())
        krtErrorFmt(getKTBi18nStr("File %s Not Exist"), fileName, -1);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        krtErrorFmt(getKTBi18nStr("File %s Not Exist"), fileName, -1);
    // The limit is 256 shifted left by 20, or 268435456 bytes; a file of exactly that size still
    // passes, and the message shifts back to show 256.
    if (file.size() > kMaxJsonFileBytes)
        krtError(QCoreApplication::translate("KRT", "JSON 数据文件[%1]超过 %2 MB，不予读取").arg(fileName).arg(kMaxJsonFileBytes >> 20));
    // Data files are 8-bit GBK text. A cut or broken file raises, as such a text does.
    loadFromString(kgbk::decode(file.readAll()));
}

void KRTJsonReader::loadFromString(const QString &text)
{
    // Empty text is no error and leaves the store as it is.
    if (text.isEmpty())
        return;
    QJsonParseError error;
    // The parser expects UTF-8, so the offset reported on failure counts bytes of this converted
    // text, not bytes of the GBK file.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        krtError(QCoreApplication::translate("KRT", "JSON 数据格式不正确（位置 %1）：%2")
                     .arg(error.offset)
                     .arg(error.errorString()));
    read(document);
}

// A document of another shape is passed over without an error. Tables are added to what the store
// already holds, so reading twice accumulates them.
void KRTJsonReader::read(const QJsonDocument &document)
{
    if (document.isNull() || document.isEmpty() || !document.isObject())
        return;
    const QJsonObject root = document.object();
    if (root.isEmpty() || !root.contains(QStringLiteral("KRTDataStore")))
        return;
    const QJsonArray tables = root.value(QStringLiteral("KRTDataStore")).toArray();
    for (const QJsonValue &element : tables) {
        // Owned here until the store has it, so a table whose reading raises is freed. Tables read
        // before it stay in the store.
        auto table = std::make_unique<KRTJsonTable>();
        read(element.toObject(), table.get());
        m_store->append(table.get());
        table.release();
    }
}

void KRTJsonReader::read(const QJsonObject &object, KRTJsonTable *table)
{
    auto *schema = new KRTJsonTableSchema;
    // Attached to the table while still empty: if reading it raises, the table's destructor frees
    // it.
    table->setTableSchema(schema);
    readTableSchema(object.value(QStringLiteral("TableSchema")).toObject(), schema);
    readData(object, table);
}

void KRTJsonReader::readTableSchema(const QJsonObject &object, KRTJsonTableSchema *schema)
{
    schema->setName(readStrFromJSON(object, QStringLiteral("Name"), QString()));
    schema->setDisplayName(readStrFromJSON(object, QStringLiteral("DisplayName"), QString()));
    const QJsonArray fields = object.value(QStringLiteral("FieldSchemas")).toArray();
    // A field's index is one byte; more fields would wrap it onto another field.
    if (fields.count() > MaxFieldCount)
        krtError(QCoreApplication::translate("KRT", "数据表[%1]的字段数 %2 超过了上限 %3")
                     .arg(schema->name())
                     .arg(fields.count())
                     .arg(MaxFieldCount));
    // The position in the array becomes the field's index, and readData matches the pieces of a
    // row to fields by the same position.
    for (int i = 0; i < fields.count(); ++i) {
        auto *field = new KRTJsonFieldSchema;
        field->setIndex(uint8_t(i));
        // Handed over before it is filled, so the table schema frees it if reading the entry
        // raises.
        schema->append(field);
        readFieldSchema(fields.at(i).toObject(), field);
    }
}

void KRTJsonReader::readFieldSchema(const QJsonObject &object, KRTJsonFieldSchema *schema)
{
    // Missing keys take the defaults given here, so an entry without a type gets type value 0.
    schema->setFieldKind(KRTFieldKind(readIntFromJSON(object, QStringLiteral("KRTFieldKind"), 0)));
    schema->setDataType(KRTDataType(readIntFromJSON(object, QStringLiteral("KRTDataType"), 0)));
    schema->setCaseSensitive(readBoolFromJSON(object, QStringLiteral("CaseSensitive"), false));
    schema->setFieldName(readStrFromJSON(object, QStringLiteral("Name"), QString()));
    schema->setDisplayName(readStrFromJSON(object, QStringLiteral("DisPlayName"), QString()));
    schema->setMasterDataSourceName(readStrFromJSON(object, QStringLiteral("MasterDataSourceName"), QString()));
}

void KRTJsonReader::readData(const QJsonObject &object, KRTJsonTable *table)
{
    const QJsonArray records = object.value(QStringLiteral("Records")).toArray();
    KRTJsonTableSchema *schema = table->tableSchema();
    for (int r = 0; r < records.count(); ++r) {
        auto record = std::make_unique<KRTJsonRecrod>();
        // A record is one string with its values separated by commas. With an integer and a string
        // field, 1,abc gives the number 1 and the text abc. A shorter row simply has fewer fields,
        // and reading the absent ones gives the getters' defaults.
        const QStringList pieces = extractDelimitedStrings(records.at(r).toString(), QLatin1Char(','));
        for (int i = 0; i < pieces.count(); ++i) {
            auto field = std::make_unique<KRTJsonField>();
            // Must come before setValue, which takes the target type from the schema. A piece
            // beyond the last field raises here, and the smart pointers free the unfinished record
            // and field.
            field->setFieldSchema(schema ? schema->fieldSchema(i) : nullptr);
            field->setValue(QVariant(pieces.at(i)));
            record->append(field.release());
        }
        // Record numbers start at 0 and follow the order in the file.
        record->setRecordNo(r);
        table->append(record.release());
    }
}
