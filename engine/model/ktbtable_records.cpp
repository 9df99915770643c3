// Record operations of the table: creation and primary keys, placement, removal, moves,
// copies from other tables, and the binary record block.
#include "ktbviews.h"
#include "ktbtable.h"
#include "ktbrecordlist.h"
#include "ktbadjustexpr.h"
#include "ktbrecordcommands.h"
#include "kbinaryio.h"
#include "kcomstream.h"
#include "kconvert.h"
#include "ki18n.h"
#include "knumeric.h"
#include "ktbcommandcenter.h"
#include "ktbcontainers.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbintvariantlists.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordinput.h"
#include "ktbrecordstream.h"
#include "ktbrecordheap.h"
#include "ktbrecordidhash.h"
#include "ktbrecordproxy.h"
#include "ktbtableschema.h"
#include "kzlibdevice.h"
#include "ktextfuncs.h"
#include <QIODevice>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {
// 2.5.12 packed as a x 65536 + b x 256 + c.
constexpr int32_t kEngineVersionNumber = 2 * 65536 + 5 * 256 + 12;
constexpr int32_t kAnsiCodePage = 936;

bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Numeric a < b without losing 64-bit precision.
bool numericLess(const QVariant &a, const QVariant &b)
{
    const int ta = a.userType(), tb = b.userType();
    if (isIntegerType(ta) && isIntegerType(tb)) {
        if (ta == QMetaType::ULongLong || tb == QMetaType::ULongLong) {
            const bool aNeg = ta != QMetaType::ULongLong && a.toLongLong() < 0;
            const bool bNeg = tb != QMetaType::ULongLong && b.toLongLong() < 0;
            if (aNeg != bNeg)
                return aNeg;
            return a.toULongLong() < b.toULongLong();
        }
        return a.toLongLong() < b.toLongLong();
    }
    return a.toDouble() < b.toDouble();
}

// Keys seen by a batch, for every key category (variants compared by their text form).
QString keyText(const QVariant &key)
{
    return key.toString();
}

// The keys of a batch, equal when their text forms are: whole numbers are kept as numbers,
// which spares a text per record, and the two sets are asked across when both are in use.
class BatchKeys {
public:
    // False when an equal key was seen before.
    bool insert(const QVariant &key)
    {
        const int type = key.userType();
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt) {
            const qint64 value = key.toLongLong();
            if (m_numbers.contains(value) || (!m_texts.isEmpty() && m_texts.contains(QString::number(value))))
                return false;
            m_numbers.insert(value);
            return true;
        }
        const QString text = keyText(key);
        if (m_texts.contains(text))
            return false;
        if (!m_numbers.isEmpty()) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            if (ok && QString::number(value) == text && m_numbers.contains(value))
                return false;
        }
        m_texts.insert(text);
        return true;
    }

private:
    QSet<qint64> m_numbers;
    QSet<QString> m_texts;
};

[[noreturn]] void streamReadError(CKTBTable *table)
{
    ktbError(format(QString::fromUtf8(KTBMsg::TableStreamReadError), table->fullName(), QStringLiteral("%s")),
             KTBCode::Unnumbered);
}

void needBytes(QIODevice *device, qint64 count, qint64 end, CKTBTable *table)
{
    if (device->pos() + count > end)
        streamReadError(table);
}
} // namespace

// ---- keys ----

void CKTBTable::initNextID()
{
    if (m_nextID.isValid())
        return;
    CKTBFieldSchema *pk = m_schema ? m_schema->primaryKeyFieldSchema() : nullptr;
    const int category = pk ? dataTypeCategory(static_cast<KTBDataType>(pk->dataType())) : dcInteger;
    switch (category) {
    case dcInt64:
        m_nextID = QVariant(static_cast<qulonglong>(0));
        break;
    case dcText:
        m_nextID = createGUIDStr();
        break;
    case dcGUID:
        m_nextID = GUIDToVariant(createGUID());
        break;
    default:
        m_nextID = 0;
        break;
    }
}

void CKTBTable::advanceNextID(const QVariant &value)
{
    if (!m_nextID.isValid() || !variantTypeIsNumeric(value.userType()) || !numericLess(value, m_nextID))
        m_nextID = nextVariantValue(value);
}

// The key after 2147483647 wraps round as 32-bit keys always have; done in unsigned arithmetic
// so the step is defined.
static int32_t nextIntegerID(int32_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key) + 1u); }

int32_t CKTBTable::nextIntegerKey(CKTBRecord *record)
{
    initNextID();
    if (!m_idGenerator) {
        const int32_t key = m_nextID.toInt();
        m_nextID = nextIntegerID(key);
        return key;
    }
    QVariant value = m_nextID;
    m_idGenerator->generate(static_cast<IKTBRecord *>(record), value);
    const int32_t key = value.toInt();
    if (!m_nextID.isValid() || key >= m_nextID.toInt())
        m_nextID = nextIntegerID(key);
    return key;
}

QVariant CKTBTable::nextKeyValue(CKTBRecord *record)
{
    initNextID();
    if (!m_idGenerator) {
        advanceNextID(m_nextID);
        return m_nextID;
    }
    QVariant value = m_nextID;
    m_idGenerator->generate(static_cast<IKTBRecord *>(record), value);
    advanceNextID(value);
    return value;
}

void CKTBTable::raiseHighestId(int64_t id)
{
    if (!m_nextID.isValid() || m_nextID.toLongLong() <= id)
        m_nextID = m_nextID.userType() == QMetaType::ULongLong ? QVariant(static_cast<qulonglong>(id + 1))
                                                                : QVariant(static_cast<qlonglong>(id + 1));
}

void CKTBTable::writeRecordKey(CKTBRecord *record, const QVariant &key)
{
    CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
    if (!pk)
        return;
    switch (dataTypeCategory(static_cast<KTBDataType>(pk->dataType()))) {
    case dcInteger:
        record->storeInteger(pk, key.toInt());
        break;
    case dcText:
        if (pk->dataType() == dtText)
            record->storeText(pk, key.toString());
        else
            record->storeString(pk, key.toString());
        break;
    case dcInt64:
        if (pk->dataType() == dtInt64)
            record->storeInt64(pk, key.toLongLong());
        else
            record->storeUInt64(pk, key.toULongLong());
        break;
    case dcGUID:
        record->storeGUID(pk, variantToGUID(key));
        break;
    default:
        record->storeVariant(pk, key);
        break;
    }
    record->setStatusByte(pk, record->statusByte(pk) & ~(KTBSlot::Null | KTBSlot::DataNull));
}

void CKTBTable::clearRecordKey(CKTBRecord *record)
{
    CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
    if (pk)
        record->setStatusByte(pk, record->statusByte(pk) | KTBSlot::Null | KTBSlot::DataNull);
}

// ---- creation ----

CKTBRecord *CKTBTable::createRecord()
{
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    const QList<int32_t> &nested = m_schema->nestedFieldPositions();
    CKTBRecord *record = nested.isEmpty() ? new CKTBRecord(this) : new CKTBContainNestedTableRecord(this);
    record->AddRef();
    try {
        if (CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema()) {
            if (dataTypeCategory(static_cast<KTBDataType>(pk->dataType())) == dcInteger)
                writeRecordKey(record, nextIntegerKey(record));
            else
                writeRecordKey(record, nextKeyValue(record));
        }
        for (int32_t position : nested) {
            CKTBFieldSchema *fs = m_schema->fieldSchemaAt(position);
            if (!record->nestedTable(fs))
                record->createNestedTable(fs);
            CKTBTable *t = record->nestedTable(fs);
            if (!t || t->mode() == mdLoading)
                continue;
            CKTBDatabase *db = t->ownerDatabase();
            if (db && db->mode() < mdLoading)
                raise(KTBMsg::TableLevelAboveDatabase, KTBCode::TableLevelAboveDatabase);
            if (t->mode() == mdDesign && m_mode >= mdLoading)
                t->enterLoadingFromDesign();
            if (m_mode == mdOperating && t->mode() == mdLoading)
                t->enterOperating();
        }
    } catch (...) {
        record->Release();
        throw;
    }
    return record;
}

CKTBRecord *CKTBTable::newRecordChecked()
{
    checkModifiable();
    if (m_mode == mdDesign || !m_schema)
        return createRecord();
    for (int i = 0; i < m_schema->fieldCount(); ++i)
        if (m_schema->fieldSchemaAt(i)->fieldKind() == fkNestedTable)
            return createRecord();
    // Records made one by one share the slot layout the first was laid out with: the schema
    // changes only while the table is designed, which drops it.
    QMutexLocker lock(mutex());
    if (!m_newRecordLayout || m_newRecordLayout->schema != m_schema) {
        delete m_newRecordLayout;
        m_newRecordLayout = new CKTBRecordLayout;
        m_newRecordLayout->schema = m_schema;
    }
    CKTBRecordLayoutScope layout(m_newRecordLayout);
    return createRecord();
}

IKTBRecord *CKTBTable::newRecord()
{
    return static_cast<IKTBRecord *>(newRecordChecked());
}

IKTBRecord *CKTBTable::newRecord(const QString &fieldNames, const QVariant &values)
{
    checkModifiable();
    QStringList names;
    QVariantList list;
    const bool isList = values.userType() == QMetaType::QVariantList || values.userType() == QMetaType::QStringList;
    if (isList) {
        names = splitString(fieldNames, QLatin1Char(';'));
        list = values.toList();
        if (names.count() != list.count())
            raise(KTBMsg::FieldValueCountMismatch, KTBCode::FieldValueCountMismatch);
    }
    CKTBRecord *record = createRecord();
    try {
        if (isList) {
            for (int i = 0; i < names.count(); ++i)
                setFieldValue(record, names[i], list[i]);
        } else {
            setFieldValue(record, fieldNames, values);
        }
    } catch (const KTBFieldException &e) {
        record->Release();
        ktbError(e.message(), e.code());
    } catch (...) {
        record->Release();
        throw;
    }
    return static_cast<IKTBRecord *>(record);
}

void CKTBTable::setFieldValue(CKTBRecord *record, const QString &fieldName, const QVariant &value)
{
    CKTBFieldSchemas *fields = m_schema->fieldSchemaList();
    CKTBFieldSchema *fs = fields ? fields->findField(fieldName) : nullptr;
    if (!fs) {
        QString message = format(getKVNi18nStr(KVNMsg::InvalidEditFieldName), fieldName, QStringLiteral("%1"));
        message = format(message, name(), QStringLiteral("%2"));
        ktbTableError(message, static_cast<IKTBTable *>(this), KTBCode::InvalidEditFieldName);
    }
    CKTBField *field = record->fieldAt(fs->index());
    if (fs->dataType() == dtText)
        field->setAsString(value.toString());
    else
        field->setAsVariant(value);
}

// ---- placement ----

void CKTBTable::renumberRecords(int32_t startIndex)
{
    ++m_changeCount;
    const int count = m_records.count();
    for (int i = startIndex < 0 ? 0 : startIndex; i < count; ++i)
        m_records[i]->setRecNo(i);
}

int32_t CKTBTable::indexOfRecord(const CKTBRecord *record) const
{
    const int64_t n = record ? record->recNo64() : -1;
    if (n >= 0 && n < m_records.count() && m_records[static_cast<int>(n)] == record)
        return static_cast<int32_t>(n);
    return m_records.indexOf(const_cast<CKTBRecord *>(record));
}

int32_t CKTBTable::indexOf(IKTBRecord *record)
{
    if (!record)
        return -1;
    for (int i = 0; i < m_records.count(); ++i)
        if (static_cast<IKTBRecord *>(m_records[i]) == record)
            return i;
    return -1;
}

IKTBRecord *CKTBTable::records(int32_t index)
{
    if (index < 0 || index >= m_records.count())
        raise(KTBMsg::IndexOutOfBound, KTBCode::IndexOutOfBound);
    IKTBRecord *intf = static_cast<IKTBRecord *>(m_records[index]);
    intf->AddRef();
    return intf;
}

void CKTBTable::attachRecord(int32_t position, CKTBRecord *record)
{
    int32_t at = position;
    if (position < 0 || position >= m_records.count()) {
        // A long list grows as a reserved one does, on huge pages where it can: at the counts
        // where a list grown one record at a time doubles.
        const int n = m_records.count();
        if (n >= (1 << 16) && (n & (n - 1)) == 0)
            reserveRecords(int64_t(n) * 2);
        m_records.append(record);
        at = m_records.count() - 1;
    } else {
        m_records.insert(position, record);
    }
    renumberRecords(at);
    CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
    if (pk && pk->dataType() != dtLongInt) {
        advanceNextID(record->idValue());
    } else {
        const int32_t id = record->id();
        if (!(m_nextID.isValid() && id < m_nextID.toInt()))
            m_nextID = nextIntegerID(id);
    }
}

int32_t CKTBTable::detachAt(int32_t index)
{
    CKTBRecord *record = m_records[index];
    record->AddRef();
    m_records.Delete(index);
    renumberRecords(index);
    record->setRecNo(-1);
    return static_cast<int32_t>(record->Release());
}

void CKTBTable::setRecords(const QVector<CKTBRecord *> &records)
{
    for (CKTBRecord *record : records)
        record->AddRef();
    m_records.clear();
    ++m_changeCount;
    for (CKTBRecord *record : records) {
        m_records.append(record);
        record->Release();
    }
    renumberRecords(0);
}

namespace {
CKTBRecord *recordOf(IKTBRecord *record)
{
    return record ? dynamic_cast<CKTBRecord *>(record) : nullptr;
}
} // namespace

int32_t CKTBTable::insert(int32_t index, IKTBRecord *record)
{
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    if (!record)
        raise(KTBMsg::ObjectIsNil, KTBCode::ObjectIsNil);
    CKTBRecord *r = recordOf(record);
    if (!r)
        raise(KTBMsg::RecordTableMismatch, KTBCode::RecordTableMismatch);
    return insertAt(index, r);
}

int32_t CKTBTable::insertAt(int32_t index, CKTBRecord *record)
{
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    checkModifiable();
    if (!record)
        raise(KTBMsg::ObjectIsNil, KTBCode::ObjectIsNil);
    if (record->ownerTable() != this)
        raise(KTBMsg::RecordTableMismatch, KTBCode::RecordTableMismatch);
    if (record->recNo64() != -1)
        raise(KTBMsg::RecordAlreadyInTable, KTBCode::RecordAlreadyInTable);
    const int32_t count = m_records.count();
    if (index < -1 || index > count)
        raise(KTBMsg::IndexOutOfBound, KTBCode::IndexOutOfBound);
    const int32_t position = index == -1 ? count : index;
    const QVariant savedNextID = m_nextID;
    bool assigned = false;
    CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
    if (pk && !replaying()) {
        if (record->isFieldNull(pk)) {
            initNextID();
            if (dataTypeCategory(static_cast<KTBDataType>(pk->dataType())) == dcInteger) {
                writeRecordKey(record, m_nextID);
                m_nextID = nextVariantValue(m_nextID);
            } else {
                // nextID of these keys is the last key handed out.
                advanceNextID(m_nextID);
                writeRecordKey(record, m_nextID);
            }
            assigned = true;
        } else if (m_mode == mdOperating && findRecordByKey(record->idValue())) {
            raiseFmt(KTBMsg::RecordIDExists, record->idValue().toString(), KTBCode::RecordIDExists);
        }
    }
    if (m_mode == mdLoading) {
        attachRecord(index, record);
        return position;
    }
    try {
        QVector<CKTBRecord *> list;
        list << record;
        QVariantList positions;
        positions << (position == count ? QVariant(-1) : m_records[position]->idValue());
        insertRecordsThroughModel(list, positions);
    } catch (...) {
        m_nextID = savedNextID;
        if (assigned)
            clearRecordKey(record);
        throw;
    }
    return position;
}

void CKTBTable::placeRecords(const QVector<CKTBRecord *> &records, const QVariantList &positions)
{
    for (int i = 0; i < records.count(); ++i) {
        CKTBRecord *record = records[i];
        int32_t at = -1;
        const QVariant key = i < positions.count() ? positions[i] : QVariant(-1);
        if (!(variantTypeIsNumeric(key.userType()) && key.toLongLong() == -1)) {
            CKTBRecord *before = findRecordByKey(key);
            at = before ? static_cast<int32_t>(before->recNo64()) : -1;
        }
        attachRecord(at, record);
        if (m_idHash)
            m_idHash->add(record);
        if (m_indexFiles && m_mode == mdOperating)
            m_indexFiles->addRecord(record);
    }
}

void CKTBTable::insertRecordsThroughModel(const QVector<CKTBRecord *> &records, const QVariantList &positions)
{
    if (CKTBModel *model = ownerModel()) {
        model->insertRecords(records, positions, nullptr, true);
        return;
    }
    // A table outside any model has no events or commands: its records are placed directly.
    placeRecords(records, positions);
}

void CKTBTable::deleteRecordsThroughModel(const QVector<CKTBRecord *> &records)
{
    if (CKTBModel *model = ownerModel()) {
        model->deleteRecords(records);
        return;
    }
    for (CKTBRecord *record : records) {
        const int32_t index = indexOfRecord(record);
        if (index < 0)
            continue;
        if (m_idHash)
            m_idHash->remove(record);
        if (m_indexFiles && m_mode == mdOperating)
            m_indexFiles->removeRecord(record);
        detachAt(index);
    }
}

int32_t CKTBTable::insertRecordVector(const QVector<CKTBRecord *> &records)
{
    if (records.isEmpty())
        return 0;
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    checkModifiable();
    for (CKTBRecord *record : records) {
        if (!record)
            raise(KTBMsg::RecordInterfaceNull, KTBCode::RecordInterfaceNull);
        if (record->ownerTable() != this)
            raise(KTBMsg::RecordTableMismatch, KTBCode::RecordTableMismatch);
        if (record->recNo64() != -1)
            raise(KTBMsg::RecordAlreadyInTable, KTBCode::RecordAlreadyInTable);
    }
    initNextID();
    const QVariant savedNextID = m_nextID;
    QVariant counter = m_nextID;
    QVector<CKTBRecord *> keyless;
    CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
    if (pk) {
        BatchKeys seen;
        for (CKTBRecord *record : records) {
            if (record->isFieldNull(pk)) {
                keyless << record;
                continue;
            }
            if (m_mode != mdOperating)
                continue;
            const QVariant key = record->idValue();
            if (findRecordByKey(key) || !seen.insert(key))
                raiseFmt(KTBMsg::RecordIDExists, key.toString(), KTBCode::RecordIDExists);
            if (!variantTypeIsNumeric(key.userType()) || !numericLess(key, counter))
                counter = nextVariantValue(key);
        }
    }
    try {
        for (CKTBRecord *record : keyless) {
            writeRecordKey(record, counter);
            counter = nextVariantValue(counter);
        }
        if (m_mode == mdLoading)
            for (CKTBRecord *record : records)
                attachRecord(-1, record);
        else
            insertRecordsThroughModel(records, QVariantList());
    } catch (...) {
        for (CKTBRecord *record : keyless)
            clearRecordKey(record);
        m_nextID = savedNextID;
        throw;
    }
    return records.count();
}

int32_t CKTBTable::insertRecords(IKTBRecordList *records)
{
    CKTBRecordList *list = CKTBRecordList::fromInterface(records);
    if (!list)
        return 0;
    return insertRecordVector(list->toVector());
}

int32_t CKTBTable::appendRecords(IKTBRecordList *records)
{
    CKTBRecordList *list = CKTBRecordList::fromInterface(records);
    if (!list)
        return 0;
    return appendRecordVector(list->toVector());
}

int32_t CKTBTable::appendFrom(IKTBTable *table)
{
    CKTBTable *source = table ? dynamic_cast<CKTBTable *>(table) : nullptr;
    if (!source)
        return 0;
    QVector<CKTBRecord *> list;
    for (int i = 0; i < source->recordCount(); ++i)
        list << source->recordAt(i);
    return appendRecordVector(list);
}

int32_t CKTBTable::appendRecordVector(const QVector<CKTBRecord *> &records)
{
    if (records.isEmpty())
        return 0;
    if (tableKind() == tkPropTable && m_records.count() > 0)
        raise(KTBMsg::InsertIntoAttributeTable, KTBCode::InsertIntoAttributeTable);
    checkModifiable();
    QVector<CKTBRecord *> copies = copyForeignRecords(records);
    int32_t n = 0;
    try {
        n = insertRecordVector(copies);
    } catch (...) {
        for (CKTBRecord *copy : copies)
            copy->Release();
        throw;
    }
    for (CKTBRecord *copy : copies)
        copy->Release();
    return n;
}

QVector<CKTBRecord *> CKTBTable::copyForeignRecords(const QVector<CKTBRecord *> &source)
{
    QVector<CKTBRecord *> copies;
    if (source.isEmpty())
        return copies;
    for (CKTBRecord *record : source)
        if (!record)
            raise(KTBMsg::RecordInterfaceNull, KTBCode::RecordInterfaceNull);
    CKTBTable *from = source.first()->ownerTable();
    CKTBTableSchema *fromSchema = from ? from->schema() : nullptr;
    const int count = m_schema->fieldCount();
    QVector<CKTBFieldSchema *> map(count, nullptr);
    for (int i = 0; i < count && fromSchema; ++i) {
        CKTBFieldSchema *fs = m_schema->fieldSchemaAt(i);
        if (fs->fieldKind() == fkCalc && m_mode == mdOperating)
            continue;
        CKTBFieldSchemas *fields = fromSchema->fieldSchemaList();
        map[i] = fields ? fields->findField(fs->fieldName()) : nullptr;
    }
    initNextID();
    QVariant counter = m_nextID;
    CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
    CKTBFieldSchema *sourcePk = fromSchema ? fromSchema->primaryKeyFieldSchema() : nullptr;
    if (sourcePk) {
        for (CKTBRecord *record : source) {
            if (record->isFieldNull(sourcePk))
                continue;
            const QVariant key = record->idValue();
            if (!variantTypeIsNumeric(key.userType()) || !numericLess(key, counter))
                counter = nextVariantValue(key);
        }
    }
    QSet<QString> used;
    for (int i = 0; i < m_records.count(); ++i)
        used.insert(keyText(m_records[i]->idValue()));
    try {
        for (CKTBRecord *record : source) {
            CKTBRecord *copy = createRecord();
            copies << copy;
            for (int i = 0; i < count; ++i) {
                CKTBFieldSchema *fs = m_schema->fieldSchemaAt(i);
                CKTBFieldSchema *sfs = map[i];
                if (fs == pk) {
                    QVariant key = copy->idValue();
                    if (sfs && sfs == sourcePk && !record->isFieldNull(sfs))
                        key = record->idValue();
                    if (used.contains(keyText(key))) {
                        key = counter;
                        counter = nextVariantValue(counter);
                    }
                    writeRecordKey(copy, key);
                    used.insert(keyText(key));
                    continue;
                }
                if (!sfs || fs->dataType() == dtTable)
                    continue;
                if (record->isFieldNull(sfs)) {
                    copy->setNull(fs, true);
                    continue;
                }
                if (record->isInvalid(sfs))
                    continue;
                copy->storeVariant(fs, record->fieldAsVariant(sfs));
            }
        }
    } catch (...) {
        for (CKTBRecord *copy : copies)
            copy->Release();
        throw;
    }
    return copies;
}

// ---- removal ----

namespace {
// The records and what their deletion takes along, each once; the gathering marks are cleared
// again before the records go.
void gatherForDeletion(const QVector<CKTBRecord *> &records, CKTBRecordObjectList &gathered)
{
    auto unmark = [&gathered]() {
        for (CKTBRecord *record : gathered)
            record->setDeleteMark(record->deleteMark() & ~1u);
    };
    try {
        for (CKTBRecord *record : records)
            if (!(record->deleteMark() & 1u))
                record->collectForDeletion(&gathered);
    } catch (...) {
        unmark();
        throw;
    }
    unmark();
}
} // namespace

void CKTBTable::removeAt(int32_t index)
{
    checkModifiable();
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    if (index < 0 || index >= m_records.count())
        raiseFmtInt(KTBMsg::RecordNumberInvalid, index, KTBCode::RecordNumberInvalid);
    if (m_mode == mdLoading) {
        detachAt(index);
        return;
    }
    QVector<CKTBRecord *> list;
    list << m_records[index];
    if (replaying()) {
        deleteRecordsThroughModel(list);
        return;
    }
    CKTBRecordObjectList gathered(true); // holds the records while they go
    gatherForDeletion(list, gathered);
    deleteRecordsThroughModel(QVector<CKTBRecord *>(gathered.begin(), gathered.end()));
}

void CKTBTable::remove(IKTBRecord *record)
{
    CKTBRecord *r = recordOf(record);
    removeAt(r && r->ownerTable() == this ? static_cast<int32_t>(r->recNo64()) : -1);
}

void CKTBTable::removeRecordsByKeys(const QVariantList &keys)
{
    checkModifiable();
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    QVector<CKTBRecord *> found;
    QSet<CKTBRecord *> once;
    for (const QVariant &key : keys) {
        CKTBRecord *record = findRecordByKey(key);
        if (record && !once.contains(record)) {
            once.insert(record);
            found << record;
        }
    }
    if (found.isEmpty())
        return;
    if (m_mode == mdLoading) {
        for (CKTBRecord *record : found)
            detachAt(indexOfRecord(record));
        return;
    }
    if (m_context)
        m_context->beginLockObserver();
    try {
        CKTBRecordObjectList gathered(true);
        if (replaying())
            for (CKTBRecord *record : found)
                gathered.append(record);
        else
            gatherForDeletion(found, gathered);
        deleteRecordsThroughModel(QVector<CKTBRecord *>(gathered.begin(), gathered.end()));
    } catch (...) {
        if (m_context)
            m_context->endLockObserver();
        throw;
    }
    if (m_context)
        m_context->endLockObserver();
}

void CKTBTable::removeByIDs(IKTBIntegerList *ids)
{
    if (!ids)
        return;
    QVariantList keys;
    for (int i = 0; i < ids->count(); ++i)
        keys << ids->items(i);
    removeRecordsByKeys(keys);
}

void CKTBTable::removeByKeys(IKTBGVariantList *keys)
{
    if (!keys)
        return;
    QVariantList list;
    for (int i = 0; i < keys->count(); ++i)
        list << keys->items(i);
    removeRecordsByKeys(list);
}

void CKTBTable::clear()
{
    checkModifiable();
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    if (m_mode == mdLoading) {
        // Records still held elsewhere become detached instead of keeping a stale position.
        for (int i = m_records.count() - 1; i >= 0; --i)
            m_records[i]->setRecNo(-1);
        m_records.clear();
        ++m_changeCount;
    } else if (m_records.count() > 0) {
        QVector<CKTBRecord *> list;
        list.reserve(m_records.count());
        for (int i = m_records.count() - 1; i >= 0; --i)
            list << m_records[i];
        deleteRecordsThroughModel(list);
    }
    if (m_records.count() == 0)
        m_nextID = m_schema->primaryKeyMinVal();
}

void CKTBTable::dropRecords()
{
    if (m_records.count() == 0)
        return;
    // Only an operating table of a model has indexes, views and expressions over its records.
    CKTBModel *model = m_mode == mdOperating ? ownerModel() : nullptr;
    CKTBContext *context = model ? model->context() : nullptr;
    if (m_indexFiles && m_mode == mdOperating)
        m_indexFiles->clear();
    if (m_idHash)
        m_idHash->clear();
    for (int i = m_records.count() - 1; i >= 0; --i) {
        CKTBRecord *record = m_records[i];
        if (context) {
            record->setDetailList(nullptr);
            context->evaluators()->removeOwner(record);
            context->customMacros()->removeOwner(record);
        }
        record->setRecNo(-1);
    }
    m_records.clear();
    ++m_changeCount;
    m_nextID = m_schema->primaryKeyMinVal();
    if (context)
        ktbViewsTableReset(this);
}

// ---- moves ----

void CKTBTable::move(int32_t fromIndex, int32_t toIndex)
{
    if (m_mode == mdDesign)
        raise(KTBMsg::NotInDesignPeriod, KTBCode::NotInDesignPeriod);
    checkModifiable();
    if (fromIndex == toIndex)
        return;
    const int32_t count = m_records.count();
    if (fromIndex < 0 || fromIndex >= count)
        raiseFmtInt(KTBMsg::StartIndexOutOfBounds, fromIndex, KTBCode::StartIndexOutOfBounds);
    if (toIndex < 0 || toIndex >= count)
        raiseFmtInt(KTBMsg::EndIndexOutOfBounds, toIndex, KTBCode::EndIndexOutOfBounds);
    if (m_mode == mdLoading) {
        m_records.move(fromIndex, toIndex);
        ++m_changeCount;
        renumberRange(fromIndex, toIndex);
        return;
    }
    CKTBRecord *moved = m_records[fromIndex];
    const QVariant neighbourKey =
        m_records[fromIndex > toIndex ? fromIndex - 1 : fromIndex + 1]->idValue();
    const QVariant targetKey = m_records[toIndex]->idValue();
    checkMoveRules(moved);
    CKTBModel *m = ownerModel();
    CKTBCommandCenter *commands = m ? m->commandCenter() : nullptr;
    if (m_context)
        m_context->beginLockObserver();
    bool transaction = false;
    try {
        if (commands) {
            commands->beginTransaction();
            transaction = true;
        }
        if (fireBeforeMove(fromIndex, toIndex)) {
            std::unique_ptr<CKTBAdjustExprFieldInfos> adjust;
            if (undoReplaying())
                adjustRowRefMacros(fromIndex, toIndex);
            else if (!replaying())
                adjust.reset(collectRowRefAdjustments(fromIndex, toIndex));
            const bool indexed = m_indexFiles && m_mode == mdOperating;
            if (indexed)
                m_indexFiles->beforeRecordMove(moved);
            m_records.move(fromIndex, toIndex);
            ++m_changeCount;
            renumberRange(fromIndex, toIndex);
            ktbViewsRecordMoved(this, fromIndex, toIndex);
            if (indexed)
                m_indexFiles->afterRecordMove(moved);
            m_sortFields.clear();
            if (adjust)
                adjust->applyToTable(this);
            if (commandsRecorded())
                recordMoveCommand(moved, neighbourKey, targetKey,
                                  adjust && !adjust->isEmpty() ? adjust.release() : nullptr);
            fireAfterMove(fromIndex, toIndex);
        }
        if (transaction) {
            transaction = false;
            commands->endTransaction();
        }
    } catch (...) {
        if (transaction)
            commands->rollback();
        if (m_context)
            m_context->endLockObserver();
        throw;
    }
    if (m_context)
        m_context->endLockObserver();
}

void CKTBTable::renumberRange(int32_t fromIndex, int32_t toIndex)
{
    const int32_t low = fromIndex < toIndex ? fromIndex : toIndex;
    const int32_t high = fromIndex < toIndex ? toIndex : fromIndex;
    ++m_changeCount;
    for (int32_t i = low; i <= high; ++i)
        m_records[i]->setRecNo(i);
}

void CKTBTable::recordMoveCommand(CKTBRecord *moved, const QVariant &neighbourKey, const QVariant &targetKey,
                                  CKTBAdjustExprFieldInfos *adjustments)
{
    std::unique_ptr<CKTBAdjustExprFieldInfos> adjust(adjustments);
    CKTBModel *m = ownerModel();
    CKTBCommandCenter *commands = m ? m->commandCenter() : nullptr;
    if (!commands || !commands->canAddCommand())
        return;
    auto *command = new CKTBMoveRecordCommand(m);
    IKTBCommand *intf = command;
    intf->AddRef();
    try {
        command->setTransient(!commandEnabled());
        command->setRecord(moved);
        command->setPlaceID(neighbourKey);
        command->setTargetID(targetKey);
        command->setAdjustments(adjust.release());
        commands->addCommand(intf);
    } catch (...) {
        intf->Release();
        throw;
    }
    intf->Release();
}

// ---- searches by key ----

CKTBRecord *CKTBTable::findRecordByID(int32_t id)
{
    if (!m_schema || !m_schema->primaryKeyFieldSchema())
        return nullptr;
    if (m_idHash && !m_idHash->isEmpty())
        return m_idHash->find(id);
    const QVariant wanted(id);
    for (int i = 0; i < m_records.count(); ++i)
        if (sameVariant(QVariant(m_records[i]->id()), wanted))
            return m_records[i];
    return nullptr;
}

CKTBRecord *CKTBTable::findRecordByKey(const QVariant &key)
{
    if (!m_schema || !m_schema->primaryKeyFieldSchema())
        return nullptr;
    if (m_idHash && !m_idHash->isEmpty())
        return m_idHash->find(key);
    for (int i = 0; i < m_records.count(); ++i)
        if (sameVariant(m_records[i]->idValue(), key))
            return m_records[i];
    return nullptr;
}

IKTBRecord *CKTBTable::findByID(int32_t id)
{
    CKTBRecord *record = findRecordByID(id);
    if (!record)
        return nullptr;
    record->AddRef();
    return static_cast<IKTBRecord *>(record);
}

IKTBRecord *CKTBTable::findByKey(const QVariant &key)
{
    CKTBRecord *record = findRecordByKey(key);
    if (!record)
        return nullptr;
    record->AddRef();
    return static_cast<IKTBRecord *>(record);
}

IKTBRecord *CKTBTable::findByKey(uint64_t key)
{
    return findByKey(QVariant(static_cast<qulonglong>(key)));
}

// ---- the record block ----

void CKTBTable::saveRecordsToStream(QIODevice *device, bool withComputed, bool unicode)
{
    qint64 lengthAt = -1;
    if (unicode) {
        writeIntToStream(device, -1);
        writeIntToStream(device, kEngineVersionNumber);
        writeIntToStream(device, kAnsiCodePage);
        writeIntToStream(device, m_records.count());
    } else {
        lengthAt = device->pos();
        writeIntToStream(device, 0);
    }
    writeToStream(device, static_cast<char>(withComputed ? 1 : 0));
    for (int i = 0; i < m_records.count(); ++i)
        m_records[i]->saveToDevice(device, withComputed, unicode);
    if (!unicode) {
        const qint64 end = device->pos();
        device->seek(lengthAt);
        writeIntToStream(device, static_cast<int>(end - lengthAt - 4));
        device->seek(end);
    }
}

void CKTBTable::recordBlockLayout(bool, QVector<int32_t> &positions, QVector<int32_t> &kinds)
{
    // A block written by this table's own schema: every field in schema order.
    const int count = m_schema->fieldCount();
    positions.resize(count);
    kinds.resize(count);
    for (int i = 0; i < count; ++i) {
        positions[i] = i;
        kinds[i] = m_schema->fieldSchemaAt(i)->fieldKind();
    }
}

void CKTBTable::loadRecordsFromStream(QIODevice *device, bool simpleDataIntf)
{
    if (!device)
        return;
    if (m_mode != mdLoading)
        ktbError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), KTBCode::LoadingPeriodOnly);
    for (int i = m_records.count() - 1; i >= 0; --i)
        m_records[i]->setRecNo(-1);
    m_records.clear();
    ++m_changeCount;
    try {
        readRecordBlock(device, simpleDataIntf);
    } catch (...) {
        for (int i = m_records.count() - 1; i >= 0; --i)
            m_records[i]->setRecNo(-1);
        m_records.clear();
        ++m_changeCount;
        throw;
    }
    supplyPropertyRecord();
}

void CKTBTable::supplyPropertyRecord()
{
    m_suppliedPropertyRecord = tableKind() == tkPropTable && m_records.count() == 0;
    if (!m_suppliedPropertyRecord)
        return;
    CKTBRecord *record = createRecord();
    attachRecord(-1, record);
    record->Release();
}

void CKTBTable::readRecordBlock(QIODevice *device, bool simpleDataIntf)
{
    const qint64 size = device->size();
    needBytes(device, 4, size, this);
    const int32_t head = readIntFromStream(device);
    bool unicode = false;
    qint64 end = size;
    int64_t expected = -1;
    if (head == -1) {
        needBytes(device, 12, size, this);
        readIntFromStream(device); // engine version
        readIntFromStream(device); // code page
        expected = readIntFromStream(device);
        if (expected < 0)
            streamReadError(this);
        unicode = true;
    } else {
        if (head < 0 || device->pos() + head > size)
            streamReadError(this);
        end = device->pos() + head;
    }
    needBytes(device, 1, end, this);
    const bool withComputed = readByteFromStream(device) != 0;
    QVector<int32_t> positions;
    QVector<int32_t> kinds;
    recordBlockLayout(simpleDataIntf, positions, kinds);
    int64_t read = 0;
    reserveRecords(expected);
    CKTBRecordInput in(device, this);
    while (in.pos() < end && (expected < 0 || read < expected)) {
        CKTBRecord *record = createRecord();
        try {
            record->loadFromInput(in, withComputed, simpleDataIntf, positions, kinds, unicode);
            if (in.pos() > end)
                streamReadError(this);
            attachRecord(-1, record);
        } catch (...) {
            record->Release();
            throw;
        }
        record->Release();
        ++read;
    }
    // A header that promises more records than the stream holds is a damaged block.
    if (expected >= 0 && read < expected)
        streamReadError(this);
    if (expected < 0 && in.pos() != end)
        streamReadError(this);
}

void CKTBTable::reserveRecords(int64_t expected)
{
    // A header can promise any count; beyond this the list grows as records come.
    constexpr int64_t most = int64_t(1) << 22;
    if (expected <= 0)
        return;
    const int count = int(std::min(expected, most));
    m_records.reserve(count);
    ktbheap::adviseHugePages(m_records.data(), size_t(count) * sizeof(CKTBRecord *));
}

bool CKTBTable::loadRecordsInflating(KInflateReader &reader)
{
    // Whatever a failed attempt touched is put back, so that reading the block whole after it
    // fails exactly as it would have alone: the table holds no records, and key generators and
    // nested tables (which read on their own) are left to that reader.
    if (m_mode != mdLoading || m_records.count() != 0 || m_idGenerator || !m_schema->nestedFieldPositions().isEmpty())
        return false;
    const QVariant nextID = m_nextID;
    try {
        CKTBRecordInput in(&reader, this);
        const int32_t head = in.fixed<int32_t>();
        bool unicode = false;
        int64_t end = -1;
        int64_t expected = -1;
        if (head == -1) {
            in.fixed<int32_t>(); // engine version
            in.fixed<int32_t>(); // code page
            expected = in.fixed<int32_t>();
            if (expected < 0)
                return restoreAfterAttempt(nextID);
            unicode = true;
        } else if (head < 0) {
            return restoreAfterAttempt(nextID);
        } else {
            end = in.pos() + head;
        }
        if (end >= 0 && in.pos() + 1 > end)
            return restoreAfterAttempt(nextID);
        const bool withComputed = in.fixed<uint8_t>() != 0;
        QVector<int32_t> positions;
        QVector<int32_t> kinds;
        recordBlockLayout(false, positions, kinds);
        if (kinds.contains(fkNestedTable))
            return restoreAfterAttempt(nextID);
        int64_t read = 0;
        reserveRecords(expected);
        // Records and their value blocks, texts aside: the heap can get ready for them.
        if (expected > 0)
            ktbheap::expect(size_t(expected) * (sizeof(CKTBRecord) + size_t(std::max(0, m_schema->recordSize()))));
        CKTBRecordLayoutScope layout(m_schema);
        CKTBRecordAttachScope attaching(this);
        ktbheap::Run run;
        // A plain integer key is counted here, as createRecord and attachRecord would count it.
        CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
        const bool plainKeys = pk && pk->dataType() == dtLongInt && m_schema->defaultFieldIndexes().isEmpty();
        int32_t nextKey = m_nextID.isValid() ? m_nextID.toInt() : 0;
        // The header form runs to the end of the expansion, the length form to its length.
        while ((end < 0 ? !in.atEnd() : in.pos() < end) && (expected < 0 || read < expected)) {
            CKTBRecord *record = plainKeys ? createLoadingRecord(pk, nextKey) : createRecord();
            try {
                record->loadFromInput(in, withComputed, false, positions, kinds, unicode);
                if (end >= 0 && in.pos() > end)
                    throw CKTBRecordInput::Unanswered();
                if (plainKeys)
                    appendLoadedRecord(record, pk, nextKey);
                else
                    attachRecord(-1, record);
            } catch (...) {
                record->Release();
                throw;
            }
            record->Release();
            ++read;
        }
        if ((expected >= 0 && read < expected) || (expected < 0 && in.pos() != end) || !reader.finish())
            return restoreAfterAttempt(nextID);
        if (plainKeys && read > 0)
            m_nextID = nextKey;
    } catch (...) {
        return restoreAfterAttempt(nextID);
    }
    supplyPropertyRecord();
    return true;
}

CKTBRecord *CKTBTable::createLoadingRecord(CKTBFieldSchema *key, int32_t &nextKey)
{
    CKTBRecord *record = new CKTBRecord(this);
    record->AddRef();
    uint8_t *s = record->slot(key);
    std::memcpy(s + 1, &nextKey, 4);
    s[0] &= uint8_t(~(KTBSlot::Null | KTBSlot::Invalid | KTBSlot::DataNull));
    nextKey = nextIntegerID(nextKey);
    return record;
}

void CKTBTable::appendLoadedRecord(CKTBRecord *record, CKTBFieldSchema *key, int32_t &nextKey)
{
    m_records.append(record);
    ++m_changeCount;
    record->setRecNo(m_records.count() - 1);
    // The key as fieldAsInteger reads it; an illegal one raises there.
    const uint8_t *s = record->values() + key->recordOffset();
    int32_t id = 0;
    if (s[0] & KTBSlot::Invalid)
        id = record->fieldAsInteger(key);
    else if (!(s[0] & KTBSlot::Null))
        std::memcpy(&id, s + 1, 4);
    if (id >= nextKey)
        nextKey = nextIntegerID(id);
}

bool CKTBTable::restoreAfterAttempt(const QVariant &nextID)
{
    for (int i = m_records.count() - 1; i >= 0; --i)
        m_records[i]->setRecNo(-1);
    m_records.clear();
    ++m_changeCount;
    m_nextID = nextID;
    return false;
}

CKTBRecord *CKTBTable::readRecordFromStream(QIODevice *device, bool withComputed, bool split,
                                            const QVector<int32_t> &fieldPositions, const QVector<int32_t> &storedKinds,
                                            bool unicode)
{
    CKTBRecordInput in(device, this);
    return readRecordFromInput(in, withComputed, split, fieldPositions, storedKinds, unicode);
}

CKTBRecord *CKTBTable::readRecordFromInput(CKTBRecordInput &in, bool withComputed, bool split,
                                           const QVector<int32_t> &fieldPositions, const QVector<int32_t> &storedKinds,
                                           bool unicode)
{
    CKTBRecord *record = createRecord();
    m_records.append(record);
    ++m_changeCount;
    record->Release();
    try {
        record->loadFromInput(in, withComputed, split, fieldPositions, storedKinds, unicode);
    } catch (...) {
        m_records.Delete(m_records.count() - 1);
        throw;
    }
    if (m_schema->primaryKeyFieldSchema())
        advanceNextID(record->idValue());
    record->setRecNo(m_records.count() - 1);
    return record;
}

bool CKTBTable::readRecordBlock(CKTBRecordInput &in, int64_t end, const QVector<int32_t> &fieldPositions,
                                const QVector<int32_t> &storedKinds)
{
    bool nested = false;
    for (int i = 0; i < m_schema->fieldCount() && !nested; ++i)
        nested = m_schema->fieldSchemaAt(i)->fieldKind() == fkNestedTable;
    CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
    const bool plainKeys = !nested && pk && pk->dataType() == dtLongInt && m_schema->defaultFieldIndexes().isEmpty();
    std::optional<CKTBRecordLayoutScope> layout;
    if (!nested)
        layout.emplace(m_schema);
    if (!plainKeys) {
        while (in.pos() < end) {
            const int64_t at = in.pos();
            readRecordFromInput(in, true, false, fieldPositions, storedKinds, true);
            if (in.pos() <= at || in.pos() > end)
                return false;
        }
        return true;
    }
    CKTBRecordAttachScope attaching(this);
    int32_t nextKey = m_nextID.isValid() ? m_nextID.toInt() : 0;
    struct KeepNext {
        CKTBTable *table;
        int32_t &key;
        bool any = false;
        ~KeepNext()
        {
            if (any)
                table->m_nextID = key;
        }
    } keep{this, nextKey};
    while (in.pos() < end) {
        const int64_t at = in.pos();
        // A record that fails does not count among the keys.
        const int32_t keyBefore = nextKey;
        CKTBRecord *record = createLoadingRecord(pk, nextKey);
        try {
            record->loadFromInput(in, true, false, fieldPositions, storedKinds, true);
            if (in.pos() <= at || in.pos() > end) {
                record->Release();
                nextKey = keyBefore;
                return false;
            }
            appendLoadedRecord(record, pk, nextKey);
            keep.any = true;
        } catch (...) {
            record->Release();
            nextKey = keyBefore;
            throw;
        }
        record->Release();
    }
    return true;
}

void CKTBTable::loadRecordsFromStream(IStream *stream, bool simpleDataIntf)
{
    if (!stream)
        return;
    KStreamImpl device(stream, QIODevice::ReadWrite);
    loadRecordsFromStream(&device, simpleDataIntf);
}

void CKTBTable::saveRecordsToStream(IStream *stream, bool withComputed, bool unicode)
{
    if (!stream)
        return;
    KStreamImpl device(stream, QIODevice::ReadWrite);
    saveRecordsToStream(&device, withComputed, unicode);
}
