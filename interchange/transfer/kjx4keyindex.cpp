// Text keys compare through the locale's collation, which may take different texts for equal;
// only texts of characters every collation tells apart are filed, and any other text on either
// side leaves the answer to the engine.
#include "kjx4keyindex.h"
#include "ktbtypeinterfaces.h"

namespace {

// Accepts printable ASCII and U+4E00 to U+9FFF. One character outside, such as "é" or a full-width
// digit, refuses the whole text; an empty text passes.
bool distinctUnderCollation(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 || u > 0x7E) && (u < 0x4E00 || u > 0x9FFF))
            return false;
    }
    return true;
}

// Filed texts hold neither mark, so the parts of a key never run into each other.
const QChar kNullMark(0x01);
// Without it the two-field keys ("ab", "c") and ("a", "bc") would both be "abc".
const QChar kPartMark(0x1F);
// Stands for the key of a record the index cannot file.
const QString kUnkeyed(QChar(0x02));

void beginPart(QString &key, int k)
{
    if (k > 0)
        key += kPartMark;
}

} // namespace

// All or nothing: one field of an unsuitable kind or type, or an index out of range, gives a null
// pointer, and the caller has to search through the engine. On success m_kinds runs parallel to
// m_fields.
std::unique_ptr<TKeyIndex> TKeyIndex::create(IKTBTable *table, const QVector<int> &fieldIndexes)
{
    KTBTableSchemaPtr schema = adoptIntf(table->tableSchema());
    KIntfPtr<IKTBFieldSchemas> schemas = schema ? adoptIntf(schema->fieldSchemas()) : KIntfPtr<IKTBFieldSchemas>();
    if (!schemas || fieldIndexes.isEmpty())
        return {};
    std::unique_ptr<TKeyIndex> index(new TKeyIndex);
    index->m_table = table;
    index->m_fields = fieldIndexes;
    for (const int i : fieldIndexes) {
        if (i < 0 || i >= schemas->count())
            return {};
        KTBFieldSchemaPtr fs = adoptIntf(schemas->items(i));
        switch (fs->fieldKind()) {
        case fkPrimaryKey:
        case fkForeignKey:
        case fkNormalData:
        case fkEnum:
            break;
        default:
            return {}; // values computed by the engine may change under the index
        }
        switch (fs->dataType()) {
        case dtLongInt:
        case dtShortInt:
        case dtByte:
        case dtSmallInt:
        case dtWord:
            index->m_kinds << Integer;
            break;
        case dtBoolean:
            index->m_kinds << Boolean;
            break;
        case dtString:
            index->m_kinds << (fs->caseSensitive() ? TextExact : TextAnyCase);
            break;
        case dtText:
            index->m_kinds << TextExact;
            break;
        default:
            return {}; // floating values compare within a tolerance
        }
    }
    return index;
}

// "ab" and "AB" share the key "AB" in a field that ignores case. On false nothing has been added
// to the key.
bool TKeyIndex::appendText(QString &key, const QString &text, Kind kind) const
{
    if (!distinctUnderCollation(text))
        return false;
    key += kind == TextAnyCase ? text.toUpper() : text;
    return true;
}

// On false the key may be half built and must not be used. An exception from the engine counts as
// a record that cannot be filed.
bool TKeyIndex::recordKey(IKTBRecord *record, QString &key) const
{
    key.clear();
    try {
        for (int k = 0; k < m_fields.size(); ++k) {
            KTBFieldPtr field = adoptIntf(record->fields(m_fields[k]));
            if (!field)
                return false;
            beginPart(key, k);
            if (field->isNull()) {
                key += kNullMark;
                continue;
            }
            switch (m_kinds[k]) {
            case Integer:
                key += QString::number(field->asInteger());
                break;
            case Boolean:
                key += field->asBoolean() ? QLatin1Char('1') : QLatin1Char('0');
                break;
            default:
                if (!appendText(key, field->asString(), m_kinds[k]))
                    return false;
                break;
            }
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Builds the key in the same form as recordKey; the two must change together, or lookups would
// miss filed records.
bool TKeyIndex::valuesKey(const QVariantList &values, QString &key) const
{
    key.clear();
    if (values.size() != m_fields.size())
        return false;
    for (int k = 0; k < m_fields.size(); ++k) {
        const QVariant &v = values[k];
        const int type = v.userType();
        beginPart(key, k);
        if (!v.isValid() || v.isNull()) {
            key += kNullMark;
            continue;
        }
        switch (m_kinds[k]) {
        case Integer:
            // Only a plain int is taken. A 64-bit or floating 5 is refused, so how it converts is
            // left to the engine.
            if (type != QMetaType::Int)
                return false;
            key += QString::number(v.toInt());
            break;
        case Boolean:
            if (type != QMetaType::Bool)
                return false;
            key += v.toBool() ? QLatin1Char('1') : QLatin1Char('0');
            break;
        default:
            if (type != QMetaType::QString)
                return false;
            if (v.toString().isEmpty()) {
                key += kNullMark; // the engine takes an empty text for null
                continue;
            }
            if (!appendText(key, v.toString(), m_kinds[k]))
                return false;
            break;
        }
    }
    return true;
}

void TKeyIndex::add(const KTBRecordPtr &record)
{
    QString key;
    if (!recordKey(record.get(), key)) {
        // The record is still entered in m_keyOf, so that remove knows to lower this count again.
        ++m_unkeyed;
        m_keyOf.insert(record.get(), kUnkeyed);
        return;
    }
    m_buckets[key].append(record);
    m_keyOf.insert(record.get(), key);
}

void TKeyIndex::remove(IKTBRecord *record)
{
    // Goes by the key under which the record was filed, not by its present values, which may have
    // changed since.
    auto it = m_keyOf.find(record);
    if (it == m_keyOf.end())
        return;
    if (*it == kUnkeyed) {
        --m_unkeyed;
    } else {
        auto bucket = m_buckets.find(*it);
        if (bucket != m_buckets.end()) {
            for (int i = 0; i < bucket->size(); ++i)
                if (bucket->at(i).get() == record) {
                    bucket->remove(i);
                    break;
                }
            if (bucket->isEmpty())
                m_buckets.erase(bucket);
        }
    }
    m_keyOf.erase(it);
}

// Catches up with the table: with 3 records indexed and 5 present, it adds those at positions 3
// and 4. Fewer records than indexed, or a stale mark, rebuilds everything.
void TKeyIndex::sync()
{
    const int count = m_table->recordCount();
    // Records only ever join at the end during a run; anything else is met by starting over.
    if (m_stale || count < m_indexed) {
        m_buckets.clear();
        m_keyOf.clear();
        m_indexed = 0;
        m_unkeyed = 0;
        m_stale = false;
    }
    for (; m_indexed < count; ++m_indexed)
        add(adoptIntf(m_table->records(m_indexed)));
}

TKeyIndex::Answer TKeyIndex::find(const QVariantList &values, KTBRecordPtr &record)
{
    record = {};
    sync();
    QString key;
    // A single unfiled record is enough for Unknown, since it might be the match and NotFound
    // would then be wrong.
    if (m_unkeyed > 0 || !valuesKey(values, key))
        return Answer::Unknown;
    auto bucket = m_buckets.constFind(key);
    if (bucket == m_buckets.constEnd())
        return Answer::NotFound;
    // Several candidates leave the first in the table's order to the engine.
    if (bucket->size() != 1)
        return Answer::Unknown;
    const KTBRecordPtr &candidate = bucket->first();
    try {
        // Asks the engine to confirm the hit, because a record may have been changed without a
        // call of update. A mismatch or an exception marks the index stale, and the next find
        // rebuilds it.
        for (int k = 0; k < m_fields.size(); ++k) {
            KTBFieldPtr field = adoptIntf(candidate->fields(m_fields[k]));
            if (field->compareVariant(values[k]) != 0) {
                m_stale = true;
                return Answer::Unknown;
            }
        }
    } catch (...) {
        m_stale = true;
        return Answer::Unknown;
    }
    record = candidate;
    return Answer::Found;
}

void TKeyIndex::update(IKTBRecord *record)
{
    // A record not indexed yet needs nothing here: sync will read its values when it gets there.
    auto it = m_keyOf.constFind(record);
    if (it == m_keyOf.constEnd())
        return;
    QString key;
    if (*it != kUnkeyed && recordKey(record, key) && key == *it)
        return;
    // Holds a reference across remove, which drops the one in the bucket; add then files the
    // record under its new key.
    KTBRecordPtr held(record);
    remove(record);
    add(held);
}
