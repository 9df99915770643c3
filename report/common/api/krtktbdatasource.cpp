/*
 * Presents a KTB model view to the report engine. setView fills the field schema list, the code
 * hash and the record list in that order; records wrap model records and schemas wrap model
 * fields, with added companions for enum and expression fields. A plain field's read goes from its
 * schema to the record, which asks the model by field position. Writes take two roads: a record
 * writes the common types through the model field itself and passes the rest to the field schema,
 * whose setters write to the model record by field name.
 */
#include "krtktbdatasource.h"
#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"

namespace {

// The model field position a report field addresses.
int modelIndex(IKRTFieldSchema *field) { return field ? int(field->index()) : -1; }

// A null record or one of another class gives an empty KTBRecord, so callers go on with that
// instead of testing for null.
KTBRecord recordOf(CKRTRecord *record)
{
    auto *model = dynamic_cast<CKRTKTBRecord *>(record);
    return model ? model->asKTBRecord() : KTBRecord();
}

KTBRecord recordOf(const CKRTRecord *record) { return recordOf(const_cast<CKRTRecord *>(record)); }

} // namespace

// ---- CKRTKTBRecord ----

CKRTKTBRecord::CKRTKTBRecord(const KTBRecord &record) : m_record(record) {}
CKRTKTBRecord::CKRTKTBRecord(const CKRTKTBRecord &other) : CKRTRecord(), m_record(other.m_record) {}
CKRTKTBRecord &CKRTKTBRecord::operator=(const CKRTKTBRecord &other)
{
    m_record = other.m_record;
    return *this;
}
CKRTKTBRecord::~CKRTKTBRecord() = default;

// The readers below ask the model directly by position. They must not call the field schema's
// getters, which call them in turn and would recurse without end. A null field is passed on as
// position -1.
bool CKRTKTBRecord::asBoolean(IKRTFieldSchema *field) { return m_record.asBooleanOf(modelIndex(field)); }
double CKRTKTBRecord::asFloat(IKRTFieldSchema *field) { return m_record.asFloatOf(modelIndex(field)); }
int32_t CKRTKTBRecord::asInteger(IKRTFieldSchema *field) { return m_record.asIntegerOf(modelIndex(field)); }
QString CKRTKTBRecord::asString(IKRTFieldSchema *field) { return m_record.asStringOf(modelIndex(field)); }
QVariant CKRTKTBRecord::asVariant(IKRTFieldSchema *field) { return m_record.valueOf(modelIndex(field)); }
uint64_t CKRTKTBRecord::asUInt64(IKRTFieldSchema *field) { return m_record.asUInt64Of(modelIndex(field)); }
int64_t CKRTKTBRecord::asInt64(IKRTFieldSchema *field) { return m_record.asInt64Of(modelIndex(field)); }
GUID CKRTKTBRecord::asGUID(IKRTFieldSchema *field) { return m_record.asGUIDOf(modelIndex(field)); }
bool CKRTKTBRecord::isNull(IKRTFieldSchema *field) { return m_record.isNullOf(modelIndex(field)); }
int32_t CKRTKTBRecord::recordNo() { return m_record.recNo(); }

namespace {
// The model field at the report field's position: writes go through it.
IKTBField *modelField(const KTBRecord &record, IKRTFieldSchema *field)
{
    // The field obtained here is a reference the caller must release; the record interface is
    // borrowed and not released.
    IKTBRecord *r = record.intf();
    return r && field ? r->fields(modelIndex(field)) : nullptr;
}

// Runs one write on the model field and releases the field on both ways out, a thrown exception
// included. Without a record or field the write is silently dropped.
template <class F> void writeField(const KTBRecord &record, IKRTFieldSchema *schema, F write)
{
    IKTBField *field = modelField(record, schema);
    if (!field)
        return;
    try {
        write(field);
    } catch (...) {
        field->Release();
        throw;
    }
    field->Release();
}
} // namespace

void CKRTKTBRecord::setAsBoolean(IKRTFieldSchema *field, bool value)
{
    writeField(m_record, field, [&](IKTBField *f) { f->setAsBoolean(value); });
}
void CKRTKTBRecord::setAsFloat(IKRTFieldSchema *field, double value)
{
    writeField(m_record, field, [&](IKTBField *f) { f->setAsFloat(value); });
}
void CKRTKTBRecord::setAsInteger(IKRTFieldSchema *field, int32_t value)
{
    writeField(m_record, field, [&](IKTBField *f) { f->setAsInteger(value); });
}
void CKRTKTBRecord::setAsString(IKRTFieldSchema *field, const QString &value)
{
    writeField(m_record, field, [&](IKTBField *f) { f->setAsString(value); });
}
void CKRTKTBRecord::setAsVariant(IKRTFieldSchema *field, const QVariant &value)
{
    writeField(m_record, field, [&](IKTBField *f) { f->setValue(value); });
}

namespace {
// Null for a null field or one that does not offer IKRTFieldData; the methods below then do
// nothing.
IKRTFieldData *dataOf(IKRTFieldSchema *field) { return dynamic_cast<IKRTFieldData *>(field); }
} // namespace

// Unlike the setters above, this hands the work to the field. CKRTKTBFieldSchema::setAsInt64
// writes to the model record and must not call back into this method, or the two would call each
// other without end. The same holds for the unsigned, GUID and stream methods.
void CKRTKTBRecord::setAsInt64(IKRTFieldSchema *field, int64_t value)
{
    if (IKRTFieldData *data = dataOf(field))
        data->setAsInt64(this, value);
}
void CKRTKTBRecord::setAsUInt64(IKRTFieldSchema *field, uint64_t value)
{
    if (IKRTFieldData *data = dataOf(field))
        data->setAsUInt64(this, value);
}
void CKRTKTBRecord::setAsGUID(IKRTFieldSchema *field, GUID value)
{
    if (IKRTFieldData *data = dataOf(field))
        data->setAsGUID(this, value);
}
void CKRTKTBRecord::loadFromStream(IKRTFieldSchema *field, IStream *stream)
{
    if (IKRTFieldData *data = dataOf(field))
        data->loadFromStream(this, stream);
}
void CKRTKTBRecord::saveToStream(const IKRTFieldSchema *field, IStream *stream)
{
    if (IKRTFieldData *data = dataOf(const_cast<IKRTFieldSchema *>(field)))
        data->saveToStream(this, stream);
}

// ---- CKRTKTBFieldSchema ----

CKRTKTBFieldSchema::CKRTKTBFieldSchema() = default;

// Type, name and position are taken once, here. The position is kept in one byte, so it must stay
// below 256: 256 would turn into 0.
CKRTKTBFieldSchema::CKRTKTBFieldSchema(const KTBFieldSchema &schema)
    : m_index(uint8_t(schema.index())), m_visible(true), m_dataType(reportDataType(schema.dataType())), m_schema(schema),
      m_fieldName(schema.fieldName())
{
    setTag(schema.tag());
    setExtData(schema.extData());
    for (const auto &prop : schema.extProps()) {
        CKRTExtProp *added = extProps()->add();
        added->setCode(prop.first);
        added->setValue(prop.second);
    }
}

// The narrower integer types share rdtInteger, which fits the 32-bit asInteger; the 64-bit types
// keep their own, so that a value such as 5000000000 need not pass through 32 bits. A type without
// a case gives rdtDefault.
KRTDataType CKRTKTBFieldSchema::reportDataType(int modelDataType)
{
    switch (modelDataType) {
    case dtString:
    case dtText:
        return rdtString;
    case dtBoolean:
        return rdtBoolean;
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord:
        return rdtInteger;
    case dtDouble:
    case dtDecimal:
        return rdtFloat;
    case dtDateTime:
        return rdtDateTime;
    case dtBlob:
        return rdtBlob;
    case dtInt64:
        return rdtInt64;
    case dtGUID:
        return rdtGUID;
    case dtUInt64:
        return rdtUInt64;
    default:
        return rdtDefault;
    }
}

bool CKRTKTBFieldSchema::caseSensitive() { return m_schema.caseSensitive(); }
KRTDataType CKRTKTBFieldSchema::dataType() { return m_dataType; }
QString CKRTKTBFieldSchema::displayName() { return m_schema.displayName(); }

// Just the two key kinds are told apart; enum, expression and nested-table fields are reported as
// plain data.
KRTFieldKind CKRTKTBFieldSchema::fieldKind()
{
    switch (m_schema.fieldKind()) {
    case fkPrimaryKey:
        return rfkPrimaryKey;
    case fkForeignKey:
        return rfkForeignKey;
    default:
        return rfkData;
    }
}

// A name set on the report side wins; setting an empty one brings the model's name back. The
// setters below find the model field by this name while the getters go by position, so both must
// lead to the same field.
QString CKRTKTBFieldSchema::fieldName() { return m_fieldName.isEmpty() ? m_schema.fieldName() : m_fieldName; }
void CKRTKTBFieldSchema::setFieldName(const QString &name) { m_fieldName = name; }
uint8_t CKRTKTBFieldSchema::index() { return uint8_t(m_schema.index()); }

QString CKRTKTBFieldSchema::masterDataSourceName()
{
    if (m_schema.fieldKind() != fkForeignKey)
        return QString();
    return KTBForeignKeyFieldSchema(m_schema).masterTableName();
}

bool CKRTKTBFieldSchema::visible() { return m_visible; }

// The getters pass this schema along so that the record can take the position from it. They do not
// test for null, so a record is required, but it may be of another record class.
QString CKRTKTBFieldSchema::asString(CKRTRecord *record) { return record->asString(this); }
double CKRTKTBFieldSchema::asFloat(CKRTRecord *record) { return record->asFloat(this); }
int32_t CKRTKTBFieldSchema::asInteger(CKRTRecord *record) { return record->asInteger(this); }
bool CKRTKTBFieldSchema::asBoolean(CKRTRecord *record) { return record->asBoolean(this); }
bool CKRTKTBFieldSchema::isNull(CKRTRecord *record) { return record->isNull(this); }
int64_t CKRTKTBFieldSchema::asInt64(CKRTRecord *record) { return record->asInt64(this); }
uint64_t CKRTKTBFieldSchema::asUInt64(CKRTRecord *record) { return record->asUInt64(this); }
GUID CKRTKTBFieldSchema::asGUID(CKRTRecord *record) { return record->asGUID(this); }

QVariant CKRTKTBFieldSchema::asVariant(CKRTRecord *record)
{
    // A nested table has no value of its own to hand to the report.
    if (m_schema.fieldKind() == fkNestedTable)
        return QVariant();
    return record->asVariant(this);
}

// The setters need a CKRTKTBRecord, since recordOf finds no model record in another class. They
// write to the model without using the record's own setters, some of which lead back here.
void CKRTKTBFieldSchema::setAsString(CKRTRecord *record, const QString &value)
{
    recordOf(record).setAsString(fieldName(), value);
}
void CKRTKTBFieldSchema::setAsFloat(CKRTRecord *record, double value) { recordOf(record).setAsFloat(fieldName(), value); }
void CKRTKTBFieldSchema::setAsInteger(CKRTRecord *record, int32_t value)
{
    recordOf(record).setAsInteger(fieldName(), value);
}
void CKRTKTBFieldSchema::setAsBoolean(CKRTRecord *record, bool value)
{
    recordOf(record).setAsBoolean(fieldName(), value);
}
void CKRTKTBFieldSchema::setAsVariant(CKRTRecord *record, const QVariant &value)
{
    recordOf(record).setValue(fieldName(), value);
}
void CKRTKTBFieldSchema::setAsInt64(CKRTRecord *record, int64_t value)
{
    recordOf(record).setAsInt64(fieldName(), value);
}
void CKRTKTBFieldSchema::setAsUInt64(CKRTRecord *record, uint64_t value)
{
    // The same 64 bits through the signed setter.
    recordOf(record).setAsInt64(fieldName(), int64_t(value));
}
void CKRTKTBFieldSchema::setAsGUID(CKRTRecord *record, GUID value) { recordOf(record).setAsGUID(fieldName(), value); }

// Without a model record or field nothing is read and the stream stays where it was. Otherwise the
// field is released whether or not the load throws.
void CKRTKTBFieldSchema::loadFromStream(CKRTRecord *record, IStream *stream)
{
    IKTBRecord *r = recordOf(record).intf();
    if (IKTBField *field = r ? r->fields(m_index) : nullptr) {
        try {
            field->loadFromStream(stream);
        } catch (...) {
            field->Release();
            throw;
        }
        field->Release();
    }
}

void CKRTKTBFieldSchema::saveToStream(const CKRTRecord *record, IStream *stream)
{
    IKTBRecord *r = recordOf(record).intf();
    if (IKTBField *field = r ? r->fields(m_index) : nullptr) {
        try {
            field->saveToStream(stream);
        } catch (...) {
            field->Release();
            throw;
        }
        field->Release();
    }
}

// ---- the computed report fields ----

CKRTKTBExtFieldSchema::CKRTKTBExtFieldSchema() = default;

KTBRecord CKRTKTBExtFieldSchema::modelRecord(CKRTRecord *record) { return recordOf(record); }

// These defaults stand for a field without a value, in line with isNull being true. Derived
// classes override what they can compute: an expression field asked for a number still gives 0.
QString CKRTKTBExtFieldSchema::asString(CKRTRecord *) { return QString(); }
double CKRTKTBExtFieldSchema::asFloat(CKRTRecord *) { return 0; }
int32_t CKRTKTBExtFieldSchema::asInteger(CKRTRecord *) { return 0; }
bool CKRTKTBExtFieldSchema::asBoolean(CKRTRecord *) { return false; }
QVariant CKRTKTBExtFieldSchema::asVariant(CKRTRecord *) { return QVariant(); }
bool CKRTKTBExtFieldSchema::isNull(CKRTRecord *) { return true; }
int64_t CKRTKTBExtFieldSchema::asInt64(CKRTRecord *) { return 0; }
uint64_t CKRTKTBExtFieldSchema::asUInt64(CKRTRecord *) { return 0; }
GUID CKRTKTBExtFieldSchema::asGUID(CKRTRecord *) { return GUID{}; }

CKRTKTBExprFieldSchema::CKRTKTBExprFieldSchema() { setFieldIndex(0); }

// A field Total gets a companion Total_Expr. It is typed as a string because it shows the formula,
// not the result, and it keeps the model field's position to look the formula up.
CKRTKTBExprFieldSchema::CKRTKTBExprFieldSchema(const KTBFieldSchema &schema)
{
    setFieldName(schema.fieldName() + QStringLiteral("_Expr"));
    setDisplayName(schema.displayName() + QStringLiteral("计算公式"));
    setDataType(rdtString);
    setFieldIndex(uint8_t(schema.index()));
    setCaseSensitive(false);
}

QString CKRTKTBExprFieldSchema::asString(CKRTRecord *record) { return modelRecord(record).expressionOf(fieldIndex()); }
QVariant CKRTKTBExprFieldSchema::asVariant(CKRTRecord *record) { return QVariant(asString(record)); }
// Tests the value at the field's position, not whether the expression text is empty.
bool CKRTKTBExprFieldSchema::isNull(CKRTRecord *record) { return modelRecord(record).isNullOf(fieldIndex()); }

CKRTKTBEnumFieldSchema::CKRTKTBEnumFieldSchema() = default;

CKRTKTBEnumFieldSchema::CKRTKTBEnumFieldSchema(const KTBFieldSchema &schema)
{
    setFieldName(schema.fieldName() + QStringLiteral("_EnumString"));
    setDisplayName(schema.displayName() + QStringLiteral("_枚举值"));
    setDataType(rdtString);
    setFieldIndex(uint8_t(schema.index()));
}

KTBField CKRTKTBEnumFieldSchema::field(CKRTRecord *record) const { return modelRecord(record).fields(fieldIndex()); }

QString CKRTKTBEnumFieldSchema::asString(CKRTRecord *record) { return field(record).asString(); }
double CKRTKTBEnumFieldSchema::asFloat(CKRTRecord *record) { return field(record).asFloat(); }
int32_t CKRTKTBEnumFieldSchema::asInteger(CKRTRecord *record) { return field(record).asInteger(); }
bool CKRTKTBEnumFieldSchema::asBoolean(CKRTRecord *record) { return field(record).asBoolean(); }
QVariant CKRTKTBEnumFieldSchema::asVariant(CKRTRecord *record) { return field(record).value(); }
bool CKRTKTBEnumFieldSchema::isNull(CKRTRecord *record) { return field(record).isNull(); }
int64_t CKRTKTBEnumFieldSchema::asInt64(CKRTRecord *record) { return field(record).asInt64(); }
// Reads signed and converts, so -1 becomes 18446744073709551615.
uint64_t CKRTKTBEnumFieldSchema::asUInt64(CKRTRecord *record) { return uint64_t(field(record).asInt64()); }
GUID CKRTKTBEnumFieldSchema::asGUID(CKRTRecord *record) { return modelRecord(record).asGUIDOf(fieldIndex()); }

CKRTKTBCalcFieldSchema::CKRTKTBCalcFieldSchema() = default;

// Nothing is cached: each getter evaluates the expression again against the record, so repeated
// reads cost repeated evaluations.
KXPData CKRTKTBCalcFieldSchema::evaluate(CKRTRecord *record, const QString &expression) const
{
    return modelRecord(record).evalExpr(expression);
}

QString CKRTKTBCalcFieldSchema::asString(CKRTRecord *record) { return evaluate(record, m_valueExpr).asString(); }
double CKRTKTBCalcFieldSchema::asFloat(CKRTRecord *record) { return evaluate(record, m_valueExpr).asFloat(); }
int32_t CKRTKTBCalcFieldSchema::asInteger(CKRTRecord *record) { return evaluate(record, m_valueExpr).asInteger(); }
bool CKRTKTBCalcFieldSchema::asBoolean(CKRTRecord *record) { return evaluate(record, m_valueExpr).asBoolean(); }
QVariant CKRTKTBCalcFieldSchema::asVariant(CKRTRecord *record) { return evaluate(record, m_valueExpr).asVariant(); }
int64_t CKRTKTBCalcFieldSchema::asInt64(CKRTRecord *record)
{
    // Goes through the variant because this class's asInteger carries just 32 bits; a variant that
    // cannot be converted yields 0.
    return evaluate(record, m_valueExpr).asVariant().toLongLong();
}
uint64_t CKRTKTBCalcFieldSchema::asUInt64(CKRTRecord *record)
{
    return evaluate(record, m_valueExpr).asVariant().toULongLong();
}
// The null test is left to the expression engine: for A+B it evaluates iSNULL(A+B) and returns the
// boolean result.
bool CKRTKTBCalcFieldSchema::isNull(CKRTRecord *record)
{
    return evaluate(record, QStringLiteral("iSNULL(%1)").arg(m_valueExpr)).asBoolean();
}

// ---- CKRTKTBDataSource ----

CKRTKTBDataSource::CKRTKTBDataSource(const KTBView &view) { setView(view); }
CKRTKTBDataSource::~CKRTKTBDataSource() = default;

// Replaces what was held for an earlier view. The code hash is rebuilt after the schema list is
// refilled, and for a null view it is cleared before the lists are. The constructor calls this
// too, and at that time an override in a derived class is not reached.
void CKRTKTBDataSource::setView(const KTBView &view)
{
    m_view = view;
    if (!m_view.isNull()) {
        const KTBTable table = m_view.table();
        setName(table.name());
        setDisplayName(table.displayName());
        fillFieldSchemas();
        buildCodeHash();
        fillRecords();
        return;
    }
    setName(QString());
    setDisplayName(QString());
    clearCodeHash();
    fieldSchemasObj().clear();
    recordsObj().clear();
}

KTBFieldSchemas CKRTKTBDataSource::fieldSchemas() const { return m_view.table().schema().fieldSchemas(); }

// Clearing first makes a refill replace the list. Plain fields keep their model positions and
// companions start at count: fields A, B (enum) and C (expression) give A, B, C, B_EnumString,
// C_Expr.
void CKRTKTBDataSource::fillFieldSchemasIntf(const KTBFieldSchemas &schemas)
{
    FieldSchemaList &list = fieldSchemasObj();
    list.clear();
    const int count = schemas.count();
    for (int i = 0; i < count; ++i)
        list.append(new CKRTKTBFieldSchema(schemas.items(i)));
    // The companions follow every plain field, in model order.
    for (int i = 0; i < count; ++i) {
        const KTBFieldSchema schema = schemas.items(i);
        if (schema.fieldKind() == fkEnum)
            list.append(new CKRTKTBEnumFieldSchema(schema));
        else if (schema.fieldKind() == fkExpr)
            list.append(new CKRTKTBExprFieldSchema(schema));
    }
}

void CKRTKTBDataSource::fillFieldSchemas() { fillFieldSchemasIntf(fieldSchemas()); }

// Takes the view's records as they are now; a record the view gains later appears after another
// fill or an append.
void CKRTKTBDataSource::fillRecords()
{
    RecordList &list = recordsObj();
    list.clear();
    const int count = m_view.recordCount();
    for (int i = 0; i < count; ++i)
        list.append(new CKRTKTBRecord(m_view.records(i)));
}

// Compares model ids in a scan of the list. The static cast requires that the list hold
// CKRTKTBRecord objects and nothing else.
bool CKRTKTBDataSource::existRecord(const KTBRecord &record) const
{
    const int id = record.id();
    const RecordList &list = const_cast<CKRTKTBDataSource *>(this)->recordsObj();
    for (int i = 0; i < list.count(); ++i)
        if (static_cast<CKRTKTBRecord *>(list.at(i))->asKTBRecord().id() == id)
            return true;
    return false;
}

void CKRTKTBDataSource::append(const KTBRecord &record, bool skipExisting)
{
    if (skipExisting && existRecord(record))
        return;
    recordsObj().append(new CKRTKTBRecord(record));
}

// The check also sees records added earlier in this call, so with skipExisting an id repeated
// inside the view is added once. The schema list is not touched, so the view must have its fields
// at the same positions as the current one.
void CKRTKTBDataSource::append(const KTBView &view, bool skipExisting)
{
    const int count = view.recordCount();
    for (int i = 0; i < count; ++i)
        append(view.records(i), skipExisting);
}
