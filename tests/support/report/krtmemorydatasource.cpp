/*
 * Stores each record as a row of QVariant slots and leaves conversion to the field: a record's
 * typed accessors pass the record itself to the field, which picks the slot by its index and reads
 * or writes it. An invalid QVariant in a slot is the null state. Fields have to be added before
 * records, because a record gets its slot count from the fields present when it is added. The two
 * fixture functions build their sources in that order.
 */
#include "krtmemorydatasource.h"
#include "kvncommon/kvncommonfuncs.h"

namespace {

// Gives null for a schema of another class, and the record accessors use the result unchecked, so
// they must be passed a KRTMemoryField.
KRTMemoryField *fieldOf(IKRTFieldSchema *field) { return dynamic_cast<KRTMemoryField *>(field); }

} // namespace

KRTMemoryField::KRTMemoryField(const QString &name, KRTFieldKind kind, KRTDataType type, uint8_t index,
                               const QString &master)
    : m_name(name), m_kind(kind), m_type(type), m_index(index), m_master(master)
{
}

// Returns a reference, so the setters below write by assigning to it. The record must be a
// KRTMemoryRecord that has a slot at m_index, as neither the cast nor the index is checked here.
QVariant &KRTMemoryField::slot(CKRTRecord *record) { return static_cast<KRTMemoryRecord *>(record)->value(m_index); }

bool KRTMemoryField::isNull(CKRTRecord *record) { return !slot(record).isValid(); }

QString KRTMemoryField::asString(CKRTRecord *record)
{
    const QVariant &v = slot(record);
    if (!v.isValid())
        return QString();
    switch (m_type) {
    // The time part is in the pattern even when the value is midnight.
    case rdtDateTime: return dateTimeToStr(v.toDateTime(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case rdtBoolean: return boolToStr(v.toBool(), true);
    case rdtFloat: return floatToStr(v.toDouble());
    default: return v.toString();
    }
}

double KRTMemoryField::asFloat(CKRTRecord *record)
{
    const QVariant &v = slot(record);
    if (!v.isValid())
        return 0.0;
    // QVariant has no conversion from a date-time to a number and would answer 0, so date-times
    // take their own way to a double.
    return m_type == rdtDateTime ? dateTimeToDouble(v.toDateTime()) : v.toDouble();
}

// This and the getters below do not test for null: an invalid QVariant converts to 0 or false, so
// isNull() is what tells a null from a stored zero.
int32_t KRTMemoryField::asInteger(CKRTRecord *record) { return slot(record).toInt(); }
bool KRTMemoryField::asBoolean(CKRTRecord *record) { return slot(record).toBool(); }
QVariant KRTMemoryField::asVariant(CKRTRecord *record) { return slot(record); }
int64_t KRTMemoryField::asInt64(CKRTRecord *record) { return slot(record).toLongLong(); }
uint64_t KRTMemoryField::asUInt64(CKRTRecord *record) { return slot(record).toULongLong(); }
GUID KRTMemoryField::asGUID(CKRTRecord *record) { return variantToGUID(slot(record)); }

void KRTMemoryField::setAsString(CKRTRecord *record, const QString &value)
{
    QVariant &v = slot(record);
    // Empty text means null for all types, string fields included, so this setter cannot store an
    // empty string.
    if (value.isEmpty()) {
        v = QVariant();
        return;
    }
    switch (m_type) {
    case rdtInteger: v = strToInt(value); break;
    case rdtFloat: v = strToFloat(value); break;
    case rdtBoolean: v = strToBool(value); break;
    case rdtDateTime: v = strToDateTime(value, QStringLiteral("yyyy-M-d hh:mm:ss")); break;
    // QVariant has constructors for qlonglong and qulonglong; int64_t may be a different type of
    // the same width, which would make the call ambiguous.
    case rdtInt64: v = qlonglong(strToInt64(value)); break;
    case rdtUInt64: v = qulonglong(strToUInt64(value)); break;
    default: v = value; break;
    }
}

void KRTMemoryField::setAsFloat(CKRTRecord *record, double value)
{
    // The counterpart of asFloat(): a date-time field stores a real date-time, which asString()
    // needs for its toDateTime().
    slot(record) = m_type == rdtDateTime ? QVariant(doubleToDateTime(value)) : QVariant(value);
}
// The value is stored in the type given, not in the field's type, and converts on reading: 3
// written to a string field reads back as "3".
void KRTMemoryField::setAsInteger(CKRTRecord *record, int32_t value) { slot(record) = value; }
void KRTMemoryField::setAsBoolean(CKRTRecord *record, bool value) { slot(record) = value; }
// An invalid QVariant makes the field null.
void KRTMemoryField::setAsVariant(CKRTRecord *record, const QVariant &value) { slot(record) = value; }
void KRTMemoryField::setAsInt64(CKRTRecord *record, int64_t value) { slot(record) = qlonglong(value); }
void KRTMemoryField::setAsUInt64(CKRTRecord *record, uint64_t value) { slot(record) = qulonglong(value); }

bool KRTMemoryRecord::asBoolean(IKRTFieldSchema *f) { return fieldOf(f)->asBoolean(this); }
double KRTMemoryRecord::asFloat(IKRTFieldSchema *f) { return fieldOf(f)->asFloat(this); }
int32_t KRTMemoryRecord::asInteger(IKRTFieldSchema *f) { return fieldOf(f)->asInteger(this); }
QString KRTMemoryRecord::asString(IKRTFieldSchema *f) { return fieldOf(f)->asString(this); }
QVariant KRTMemoryRecord::asVariant(IKRTFieldSchema *f) { return fieldOf(f)->asVariant(this); }
uint64_t KRTMemoryRecord::asUInt64(IKRTFieldSchema *f) { return fieldOf(f)->asUInt64(this); }
int64_t KRTMemoryRecord::asInt64(IKRTFieldSchema *f) { return fieldOf(f)->asInt64(this); }
GUID KRTMemoryRecord::asGUID(IKRTFieldSchema *f) { return fieldOf(f)->asGUID(this); }
bool KRTMemoryRecord::isNull(IKRTFieldSchema *f) { return fieldOf(f)->isNull(this); }
void KRTMemoryRecord::setAsBoolean(IKRTFieldSchema *f, bool v) { fieldOf(f)->setAsBoolean(this, v); }
void KRTMemoryRecord::setAsFloat(IKRTFieldSchema *f, double v) { fieldOf(f)->setAsFloat(this, v); }
void KRTMemoryRecord::setAsInteger(IKRTFieldSchema *f, int32_t v) { fieldOf(f)->setAsInteger(this, v); }
void KRTMemoryRecord::setAsString(IKRTFieldSchema *f, const QString &v) { fieldOf(f)->setAsString(this, v); }
void KRTMemoryRecord::setAsVariant(IKRTFieldSchema *f, const QVariant &v) { fieldOf(f)->setAsVariant(this, v); }
void KRTMemoryRecord::setAsInt64(IKRTFieldSchema *f, int64_t v) { fieldOf(f)->setAsInt64(this, v); }
void KRTMemoryRecord::setAsUInt64(IKRTFieldSchema *f, uint64_t v) { fieldOf(f)->setAsUInt64(this, v); }
// The field has no GUID setter, so the value goes in as the variant that asGUID() later turns
// back.
void KRTMemoryRecord::setAsGUID(IKRTFieldSchema *f, GUID v) { fieldOf(f)->setAsVariant(this, GUIDToVariant(v)); }

KRTMemoryDataSource::KRTMemoryDataSource(const QString &name)
{
    setName(name);
    setDisplayName(name);
    // This reference belongs to the creator, who gives it back with Release(), as
    // fillOrdersLines() does.
    AddRef();
}

KRTMemoryField *KRTMemoryDataSource::addField(const QString &name, KRTFieldKind kind, KRTDataType type,
                                              const QString &master)
{
    // The count before appending is the new field's slot: 0 for the first. The index is 8 bits
    // wide, which allows for 256 fields.
    auto *field = new KRTMemoryField(name, kind, type, uint8_t(fieldSchemasObj().count()), master);
    fieldSchemasObj().append(field);
    return field;
}

KRTMemoryRecord *KRTMemoryDataSource::addRecord(const QVariantList &values)
{
    // Record numbers start at 0. The slot count is fixed here and does not grow with fields added
    // later.
    auto *record = new KRTMemoryRecord(recordsObj().count(), fieldSchemasObj().count());
    // Missing values leave their slots null; surplus values are ignored.
    for (int i = 0; i < values.size() && i < fieldSchemasObj().count(); ++i)
        record->value(i) = values[i];
    recordsObj().append(record);
    return record;
}

namespace krtfixture {

KRTMemoryDataSource *orders()
{
    auto *source = new KRTMemoryDataSource(QStringLiteral("Orders"));
    source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    source->addField(QStringLiteral("PID"), rfkForeignKey, rdtInteger, QStringLiteral("Orders"));
    source->addField(QStringLiteral("Date"), rfkData, rdtDateTime);
    source->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
    source->addField(QStringLiteral("City"), rfkData, rdtString);
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    source->addRecord({1, QVariant(), day, 120.5, QStringLiteral("Beijing")});
    source->addRecord({2, QVariant(), day.addDays(1), 80.0, QStringLiteral("Shanghai")});
    // 9 * 3600 + 30 * 60 = 34200 seconds, so order 3 is at 09:30 on the day of order 1, in the
    // same city but with another time.
    source->addRecord({3, 1, day.addSecs(9 * 3600 + 30 * 60), 45.25, QStringLiteral("Beijing")});
    // Null in each field but the key.
    source->addRecord({4, QVariant(), QVariant(), QVariant(), QVariant()});
    return source;
}

KRTMemoryDataSource *lines()
{
    auto *source = new KRTMemoryDataSource(QStringLiteral("Lines"));
    source->addField(QStringLiteral("OrderID"), rfkForeignKey, rdtInteger, QStringLiteral("Orders"));
    source->addField(QStringLiteral("Qty"), rfkData, rdtInteger);
    // Order 1 has two lines (2 + 3 = 5), order 2 one line of 5, order 3 a line with a null
    // quantity and order 4 no line.
    source->addRecord({1, 2});
    source->addRecord({1, 3});
    source->addRecord({2, 5});
    source->addRecord({3, QVariant()});
    return source;
}

} // namespace krtfixture
