// Record insertion and deletion through the model: placement at key positions, events,
// deferred constraints, commands and the rollback of a failed call; taking records out of their
// tables again.
#include "ktbviews.h"
#include "ktbmodel.h"
#include "ki18n.h"
#include "ktbadjustexpr.h"
#include "ktbmacrodefs.h"
#include "ktbmacros.h"
#include "ktbrowrefparams.h"
#include "ktbtablecompanions.h"
#include "ktbcommandcenter.h"
#include "ktbcontainers.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbinsertedrecords.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbrecordlist.h"
#include "ktbintvariantlists.h"
#include "ktbrecordsorter.h"
#include "ktbruledefs.h"
#include "ktbtempproviders.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbschemainterfaces.h"
#include <algorithm>
#include <memory>

namespace {
// The condition macros of the record's table whose condition the record satisfies.
std::vector<CKTBConditionMacro *> matchingConditionMacros(CKTBContext *context, CKTBRecord *record)
{
    // A missing context, container, owner table or macro set gives an empty result, so callers can
    // loop over it without asking first.
    std::vector<CKTBConditionMacro *> found;
    CKTBConditionMacroContainer *container = context ? context->conditionMacros() : nullptr;
    CKTBConditionMacroSet *set = container && record->ownerTable() ? container->find(record->ownerTable()) : nullptr;
    if (!set)
        return found;
    // The macros are copied out before any of them is asked to match, so evaluating a condition
    // never happens inside the set's own iteration.
    std::vector<CKTBConditionMacro *> macros;
    set->forEach([&](CKTBContainedMacro *contained) {
        if (auto *macro = dynamic_cast<CKTBConditionMacro *>(contained))
            macros.push_back(macro);
    });
    for (CKTBConditionMacro *macro : macros)
        if (macro->tableObject() && macro->matches(record))
            found.push_back(macro);
    return found;
}

// Whether the record's table has condition macros in the context at all.
bool hasConditionMacros(CKTBContext *context, CKTBRecord *record)
{
    CKTBConditionMacroContainer *container = context ? context->conditionMacros() : nullptr;
    return container && record->ownerTable() && container->find(record->ownerTable());
}

// The record's list of the condition macros that hold it keeps one reference per macro.
void holdConditionMacro(CKTBRecord *record, CKTBConditionMacro *macro)
{
    // The list is made on first need, since most of the work on a record with no parametrised
    // macro never touches it. queueRecordDependants reads it and drops it when the record is
    // deleted.
    CKTBRecordDetailList *list = record->detailList();
    if (!list) {
        list = new CKTBRecordDetailList(true);
        record->setDetailList(list);
    }
    // Going through IKTBProvider picks one fixed IUnknown pointer for the macro. indexOf compares
    // pointers, so a different base would let the same macro be entered twice.
    IUnknown *item = static_cast<IKTBProvider *>(macro);
    if (list->indexOf(item) < 0)
        list->append(item);
}
// Raised when a key names no record of the table, when keys of one batch cannot be resolved among
// themselves, or when the primary key field yields no lookup hash.
[[noreturn]] void insertPosError()
{
    ktbError(getKTBi18nStr(KTBModelMsg::InsertPosError), KTBCode::Unnumbered);
}

// The text under which a key is looked up among a table's record IDs: numbers by value, so the
// integer 5 and the 64-bit 5 meet.
QString keyText(const QVariant &key)
{
    // Integers and doubles share one spelling where their values agree: the integer 5 and the
    // double 5.0 both give "5". Unsigned 64-bit values have a branch of their own, because values
    // above the signed maximum would turn negative in toLongLong.
    const int type = key.userType();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::number(key.toDouble(), 'g', 17); // no figure rounded: a key, every digit
    if (type == QMetaType::ULongLong || type == QMetaType::UInt)
        return QString::number(key.toULongLong());
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short || type == QMetaType::UShort ||
        type == QMetaType::Char || type == QMetaType::UChar || type == QMetaType::Long || type == QMetaType::ULong)
        return QString::number(key.toLongLong());
    // The leading letter keeps texts apart from numbers: the string "5" becomes "s5" and does not
    // meet the integer 5, which is "5".
    return QLatin1Char('s') + key.toString();
}

// insertFull uses this one test both to queue calculations and to detach references after a
// failure, so a kind added here takes part in both.
bool isExpressionKind(int kind) { return kind == fkExpr || kind == fkCalc || kind == fkNullExprData; }

// Owns the batches of one insertRecords call and frees them however that call ends, by return or
// by exception. The methods that receive the vector by reference only borrow the batches and must
// not delete them.
class KBatchList {
public:
    ~KBatchList()
    {
        for (CKTBInsertBatch *batch : items)
            delete batch;
    }
    std::vector<CKTBInsertBatch *> items;
};

// Whether the record's schema has nested-table fields at all.
bool setNestedTablesMode(CKTBRecord *record, int mode)
{
    // The result depends on the schema alone, not on whether a nested table existed or changed its
    // mode. insertFull relies on this: a false result lets it skip the following records of the
    // same schema.
    CKTBTableSchema *schema = record->tableSchema();
    if (!schema)
        return false;
    bool any = false;
    const int count = schema->fieldCount();
    for (int i = 0; i < count; ++i) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(i);
        if (fs->fieldKind() != fkNestedTable)
            continue;
        any = true;
        // A nested table that is absent is passed over, and one already in the wanted mode is left
        // alone, so calling this twice with the same mode changes nothing the second time.
        if (CKTBTable *nested = record->nestedTable(fs))
            if (nested->mode() != mode)
                nested->changeMode(mode);
    }
    return any;
}

// Whether the value check of an inserted record's field can fail: a plain data field that is
// neither required, unique, constrained nor a key macro code accepts any stored value, so no
// field object need be made to ask it.
bool hasStoredValueCheck(CKTBTableSchema *schema, CKTBFieldSchema *fs)
{
    if (fs->fieldKind() != fkNormalData)
        return true; // keys, enumerations and expression fields check values of their own
    return fs->isUnique() || fs->required() || fs->constraintParser() || schema->isKeyValueMacroCodeField(fs);
}
} // namespace

// ---- interface forms

void CKTBModel::insertRecords(IKTBRecordList *records, IKTBIntegerList *positions)
{
    // The integers are keys, that is, IDs of the records to insert before, and not row indexes.
    // Without a position list the keys stay empty and every record is appended later on.
    QVariantList keys;
    if (positions)
        for (int32_t i = 0, n = positions->count(); i < n; ++i)
            keys.append(QVariant(int(positions->items(i))));
    insertRecordList(records, keys);
}

void CKTBModel::insertRecords(IKTBRecordList *records, IKTBGVariantList *positions)
{
    // Here the keys keep the type they came with, so records can also be placed before IDs that
    // are not integers.
    QVariantList keys;
    if (positions)
        for (int32_t i = 0, n = positions->count(); i < n; ++i)
            keys.append(positions->items(i));
    insertRecordList(records, keys);
}

void CKTBModel::deleteRecords(IKTBRecordList *records)
{
    checkModifiable();
    CKTBRecordList *list = CKTBRecordList::fromInterface(records);
    if (!list || list->size() == 0)
        return;
    // The list may change while handlers run: work on a copy that holds its own references.
    CKTBRecordObjectList held(true);
    for (int32_t i = 0; i < list->size(); ++i)
        held.append(list->recordAt(i));
    // The vector holds bare pointers; they stay valid because held lives until the deletion has
    // returned. Both are filled before the first handler can run.
    QVector<CKTBRecord *> copy;
    copy.reserve(held.count());
    for (int i = 0; i < held.count(); ++i)
        copy.append(held[i]);
    deleteRecordList(copy);
}

void CKTBModel::insertRecordList(IKTBRecordList *records, const QVariantList &positions)
{
    checkModifiable();
    CKTBRecordList *list = CKTBRecordList::fromInterface(records);
    if (!list || list->size() == 0)
        return;
    // As in deleteRecords, the caller's list is copied with references first, because before and
    // after events may alter it during the insertion.
    CKTBRecordObjectList held(true);
    for (int32_t i = 0; i < list->size(); ++i)
        held.append(list->recordAt(i));
    QVector<CKTBRecord *> copy;
    copy.reserve(held.count());
    for (int i = 0; i < held.count(); ++i)
        copy.append(held[i]);
    insertRecordList(copy, positions);
}

void CKTBModel::insertRecordList(const QVector<CKTBRecord *> &records, const QVariantList &positions)
{
    checkModifiable();
    if (records.isEmpty())
        return;
    // The whole list is checked before anything is inserted, so an unfit record at index 3 leaves
    // records 0 to 2 untouched. A null record is reported in the same way as one from another
    // model, with its index.
    for (int i = 0; i < records.count(); ++i) {
        CKTBRecord *record = records[i];
        CKTBTable *table = record ? record->ownerTable() : nullptr;
        if (!table || table->ownerModel() != this)
            ktbModelErrorFmtInt(getKTBi18nStr(KTBModelMsg::RecordNotOfType), i, modelIntf(),
                                KTBModelCode::RecordNotOfType);
        // A record placed twice would stand in two places of its table.
        if (record->recNo64() != -1)
            ktbModelError(getKTBi18nStr(KTBMsg::RecordAlreadyInTable), modelIntf(), KTBCode::RecordAlreadyInTable);
    }
    // No adjustment texts are passed and each record goes to its own owner table, so one call may
    // fill several tables.
    insertRecords(records, positions, nullptr, false);
}

// ---- insertion

void CKTBModel::insertRecords(const QVector<CKTBRecord *> &records, const QVariantList &positions,
                              CKTBAdjustExprFieldInfos *adjustInfos, bool singleTable)
{
    if (records.isEmpty())
        return;
    // A working copy of the keys is padded to the number of records: three records with the
    // positions [7] get the keys 7, -1, -1. Positions beyond the last record are never read.
    QVariantList keys = positions;
    // Missing keys append, so a short list cannot read past its end.
    while (keys.count() < records.count())
        keys.append(QVariant(int(-1)));
    KBatchList batches;
    for (int i = 0; i < records.count(); ++i) {
        CKTBRecord *record = records[i];
        // With singleTable set, the first record's table stands for all of them, and a single
        // batch results.
        CKTBTable *table = singleTable ? records[0]->ownerTable() : record->ownerTable();
        CKTBInsertBatch *batch = nullptr;
        // The search runs from the newest batch backwards, so a run of records of one table finds
        // its batch at the first step. Within a batch the records keep their input order, which
        // placement depends on when several share a key.
        for (auto it = batches.items.rbegin(); it != batches.items.rend(); ++it)
            if ((*it)->table == table) {
                batch = *it;
                break;
            }
        if (!batch) {
            batches.items.push_back(new CKTBInsertBatch(table));
            batch = batches.items.back();
        }
        batch->add(record, keys[i]);
    }
    // The mode of the first record's table decides for the whole call. While loading, the records
    // are merely placed: no events, rules, value checks, ID hash entries or commands.
    if (records[0]->ownerTable()->mode() == mLoading) {
        placeRecords(batches.items, records.count());
        return;
    }
    // The observer lock must be closed on both ways out, so the exception is caught only to end
    // the lock and is then passed on unchanged.
    m_context->beginLockObserver();
    try {
        insertFull(records, keys, batches.items, adjustInfos);
    } catch (...) {
        m_context->endLockObserver();
        throw;
    }
    m_context->endLockObserver();
}

void CKTBModel::placeRecords(std::vector<CKTBInsertBatch *> &batches, int recordCount)
{
    for (CKTBInsertBatch *batch : batches) {
        // The keys are copied because placeBatch overwrites the ones it has used. The batch keeps
        // its own list as it was given.
        QVariantList keys = batch->positions;
        // The count is that of the whole call, not of this batch. With two tables receiving one
        // record each, both still go through placeBatch.
        if (recordCount == 1)
            placeSingle(batch->table, batch->records[0], keys[0]);
        else
            placeBatch(batch, keys);
        // removeInsertedRecords reads this flag to know how far placement came. It is set after
        // the batch has been placed without an exception.
        batch->placed = true;
    }
}

void CKTBModel::placeSingle(CKTBTable *table, CKTBRecord *record, const QVariant &key)
{
    // The new record goes directly before the record whose ID equals the key. With the IDs 10, 20,
    // 30 and the key 20 it is attached at index 1, giving 10, new, 20, 30. An unknown key raises
    // the error before the table has changed.
    if (ktbIsAppendKey(key)) {
        table->attachRecord(-1, record);
        return;
    }
    const int count = table->recordCount();
    for (int i = 0; i < count; ++i)
        if (ktbSameKey(table->recordAt(i)->idValue(), key)) {
            table->attachRecord(i, record);
            return;
        }
    insertPosError();
}

void CKTBModel::placeBatch(CKTBInsertBatch *batch, QVariantList &keys)
{
    CKTBTable *table = batch->table;
    const int n = batch->records.count();
    // When every key means append, no lookup is needed and the records are attached one by one in
    // input order.
    if (batch->allAppend) {
        for (int i = 0; i < n; ++i)
            table->attachRecord(-1, batch->records[i]);
        return;
    }
    // The hash is chosen by the primary key field, so that keys are compared in the manner of its
    // type. The new order is built in a linked chain beside the table, which makes each insertion
    // before a known record cheap.
    std::unique_ptr<CKTBInsertRecordHash> hash(createInsertRecordHash(table->schema()->primaryKeyFieldSchema()));
    if (!hash)
        insertPosError();
    CKTBInsertRecordHashNode *head = nullptr;
    CKTBInsertRecordHashNode *tail = nullptr;
    // Every node stands in the chain, also those whose key a later record shadows in the hash:
    // the chain, not the hash, frees them.
    auto freeChain = [&head]() {
        while (head) {
            CKTBInsertRecordHashNode *next = head->next;
            delete head;
            head = next;
        }
    };
    auto appendNode = [&](CKTBRecord *record) {
        auto *node = new CKTBInsertRecordHashNode;
        node->record = record;
        node->previous = tail;
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        return node;
    };
    try {
        const int existing = table->recordCount();
        // The existing records enter the chain in their present order, each findable by its ID,
        // before the first new record looks for its place.
        for (int i = 0; i < existing; ++i) {
            CKTBRecord *record = table->recordAt(i);
            hash->insert(record->idValue(), appendNode(record));
        }
        std::vector<bool> placed(static_cast<size_t>(n), false);
        int placedCount = 0;
        bool progress = true;
        // A key may name another record of the same batch, so passes repeat while they place
        // something. Take the IDs 1 and 2 in the table, A (ID 10) before 11 and B (ID 11) before
        // 2. The first pass skips A and places B, giving 1, B, 2; the second finds B and gives 1,
        // A, B, 2.
        while (progress && placedCount < n) {
            progress = false;
            for (int i = 0; i < n; ++i) {
                if (placed[static_cast<size_t>(i)])
                    continue;
                CKTBRecord *record = batch->records[i];
                CKTBInsertRecordHashNode *node = nullptr;
                if (ktbIsAppendKey(keys[i])) {
                    node = appendNode(record);
                } else if (hash->contains(keys[i])) {
                    CKTBInsertRecordHashNode *before = hash->value(keys[i]);
                    node = new CKTBInsertRecordHashNode;
                    node->record = record;
                    // The node is linked directly before its target. Two records with the same key
                    // therefore keep their input order: X and then Y, both before 2, end as X, Y,
                    // 2. A target at the front makes the new node the head.
                    node->next = before;
                    node->previous = before->previous;
                    if (before->previous)
                        before->previous->next = node;
                    else
                        head = node;
                    before->previous = node;
                } else {
                    continue;
                }
                // From here on the new record can itself be named as a position, also by records
                // later in the same pass.
                hash->insert(record->idValue(), node);
                placed[static_cast<size_t>(i)] = true;
                keys[i] = QVariant(int(-2));
                ++placedCount;
                progress = true;
            }
        }
        // Left over are keys that name no record at all and keys that wait for each other, such as
        // A before B and B before A. The table itself has not been touched up to this point.
        if (placedCount < n)
            insertPosError();
        QVector<CKTBRecord *> order;
        order.reserve(existing + n);
        for (CKTBInsertRecordHashNode *node = head; node; node = node->next)
            order.append(node->record);
        // The finished order replaces the table's records in one step, so none of them is shifted
        // once per insertion.
        table->setRecords(order);
        CKTBFieldSchema *pk = table->schema()->primaryKeyFieldSchema();
        for (int i = 0; i < n; ++i) {
            CKTBRecord *record = batch->records[i];
            // A table without a primary key field is treated like one with an integer key and
            // reports id(). For other key types the ID value itself is handed to the table.
            if (pk && pk->dataType() != dtLongInt)
                table->advanceNextID(record->idValue());
            else
                table->raiseHighestId(record->id());
        }
    } catch (...) {
        // The hash refers to nodes that the chain owns, so it is emptied before the nodes are
        // deleted, here and at the normal end.
        hash->clear();
        freeChain();
        throw;
    }
    hash->clear();
    freeChain();
}

void CKTBModel::insertFull(const QVector<CKTBRecord *> &records, const QVariantList &keys,
                           std::vector<CKTBInsertBatch *> &batches, CKTBAdjustExprFieldInfos *adjustInfos)
{
    const int n = records.count();
    // 1. Numeric positions for the events.
    QVector<int32_t> numeric(n, -1);
    {
        // The events get row indexes, while the keys are record IDs. The indexes are worked out
        // before anything is inserted: with the IDs 10, 20, 30, two records that both have the key
        // 30 are both announced at index 2. Each table is scanned once, when its first keyed
        // record turns up.
        QHash<CKTBTable *, QHash<QString, int32_t>> positionsByTable;
        for (int i = 0; i < n; ++i) {
            if (ktbIsAppendKey(keys[i]))
                continue;
            CKTBTable *table = records[i]->ownerTable();
            auto it = positionsByTable.find(table);
            if (it == positionsByTable.end()) {
                it = positionsByTable.insert(table, QHash<QString, int32_t>());
                it->reserve(table->recordCount());
                for (int r = 0; r < table->recordCount(); ++r)
                    it->insert(keyText(table->recordAt(r)->idValue()), r);
            }
            // An ID that is not found gives -1, the same value as for appending. The error for it
            // comes later, when placeRecords looks for the position.
            numeric[i] = it->value(keyText(keys[i]), -1);
        }
    }
    // 2. Before events; a refusal inserts nothing.
    beginTransaction();
    for (int i = 0; i < n; ++i) {
        bool accepted = false;
        try {
            accepted = records[i]->ownerTable()->fireBeforeInsert(records[i], numeric[i]);
        } catch (...) {
            // The rollback has a try block of its own, so that an exception from it cannot take
            // the place of the handler's, which the caller is to receive.
            try {
                rollback();
            } catch (...) {
            }
            throw;
        }
        // One refusal stops the whole call, including records accepted before it. Nothing has been
        // inserted yet, so the transaction is ended and not rolled back.
        if (!accepted) {
            endTransaction();
            return;
        }
    }
    // During undo or redo the insert rules and value checks are skipped, so a state that stood
    // before is put back without being judged again.
    const bool replaying = inUndoRedo();
    // Tells the catch block what has to be taken back. It is raised before a step starts, so a
    // step that breaks off halfway is covered too: from 2 on nested tables return to loading, from
    // 3 on expression fields drop their references.
    int stage = 0;
    int hashed = 0;
    bool updateOpen = false;
    bool commandRecorded = false;
    CKTBInsertRecordCommand *command = nullptr;
    try {
        // 3. Insert rules.
        if (!replaying)
            checkInsertRules(records);
        stage = 1;
        // 4. Fields whose checks wait for the end of the ignore level.
        if (m_context->isIgnoringFieldConstraint()) {
            for (CKTBRecord *record : records) {
                CKTBTableSchema *schema = record->tableSchema();
                const int count = schema->fieldCount();
                for (int f = 0; f < count; ++f) {
                    CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
                    // A required field with a default expression is not noted here; a unique field
                    // is noted in any case.
                    if ((fs->required() && fs->defaultExpr().isEmpty()) || fs->isUnique())
                        m_context->addDeferredConstraintField(record->fieldAt(f));
                }
            }
        }
        // 5. and 6. Placement, ID lookup and field indexes.
        placeRecords(batches, n);
        for (CKTBRecord *record : records) {
            CKTBTable *table = record->ownerTable();
            if (CKTBRecordIDHash<CKTBRecord *> *ids = table->idHash())
                ids->add(record);
            if (CKTBIndexFiles *indexes = table->indexFileList())
                indexes->addRecord(record);
            ++hashed;
        }
        // This is a loop of its own, so a view first hears of a record when all records of the
        // call are in their tables, ID lookups and indexes.
        for (CKTBRecord *record : records)
            ktbViewsRecordInserted(record);
        // 7. Value checks.
        if (!replaying) {
            // The checks come after all records have been placed and indexed, so the other new
            // records are already there when a value is checked for uniqueness. An exception here
            // takes the whole call back.
            for (CKTBRecord *record : records) {
                CKTBTableSchema *schema = record->tableSchema();
                const int count = schema->fieldCount();
                for (int f = 0; f < count; ++f) {
                    CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
                    if (fs->fieldKind() == fkNestedTable || !hasStoredValueCheck(schema, fs))
                        continue;
                    CKTBField *field = record->fieldAt(f);
                    if (fs->isUnique())
                        field->checkUniqueStored();
                    field->validateStored(0);
                }
            }
        }
        stage = 2;
        // 8. Command and update level.
        if (commandCenter()->canAddCommand()) {
            command = new CKTBInsertRecordCommand(this);
            // This reference belongs to the method. It is released once the command centre has the
            // command, or in the catch block if that point is not reached.
            static_cast<IKTBCommand *>(command)->AddRef();
        }
        // Providers gathered from here on wait for endUpdate. updateOpen tells the catch block
        // whether the level still has to be cancelled.
        beginUpdate();
        updateOpen = true;
        // 10. The condition macros that now count a new record are computed again; those with
        // parameters hold the record, so that its deletion finds them.
        // A table's condition macros and nested fields are looked up once for its run of records.
        CKTBTable *withoutMacros = nullptr;
        for (CKTBRecord *record : records) {
            // This remembers just the last table found without macros. A change of tables in the
            // list costs another lookup but skips nothing that counts.
            if (record->ownerTable() == withoutMacros)
                continue;
            if (!hasConditionMacros(m_context, record)) {
                withoutMacros = record->ownerTable();
                continue;
            }
            for (CKTBConditionMacro *macro : matchingConditionMacros(m_context, record)) {
                if (macro->hasParams())
                    holdConditionMacro(record, macro);
                m_context->pendingProviders().append(static_cast<IKTBProvider *>(macro));
            }
        }
        // 12. Nested tables of the new records run.
        CKTBTableSchema *flatSchema = nullptr;
        for (CKTBRecord *record : records) {
            if (record->tableSchema() == flatSchema)
                continue;
            if (!setNestedTablesMode(record, mOperating))
                flatSchema = record->tableSchema();
        }
        stage = 3;
        // 13. Expression fields join the dependency graphs; the records' modify rules are made.
        for (CKTBRecord *record : records)
            record->bindAll();
        stage = 4;
        // 14. Expression fields that must be calculated go on the pending list.
        for (CKTBRecord *record : records) {
            CKTBTableSchema *schema = record->tableSchema();
            const int count = schema->fieldCount();
            for (int f = 0; f < count; ++f) {
                if (!isExpressionKind(schema->fieldSchemaAt(f)->fieldKind()))
                    continue;
                CKTBField *field = record->fieldAt(f);
                if (field->isCalculated())
                    m_context->pendingProviders().append(static_cast<IKTBProvider *>(field));
            }
        }
        stage = 5;
        // 16. The command keeps every record's image and key.
        if (command) {
            // These are the keys as insertRecords completed them, not the copy placeBatch has used
            // up, so they still name the records' places.
            for (int i = 0; i < n; ++i)
                command->addInsertedRecord(records[i], keys[i]);
            commandCenter()->addCommand(static_cast<IKTBCommand *>(command));
            commandRecorded = true;
            static_cast<IKTBCommand *>(command)->Release();
            // The pointer is cleared after its release, so a failure further down does not release
            // it a second time.
            command = nullptr;
        }
        // 17. Texts of an undone deletion come back.
        if (adjustInfos)
            adjustInfos->applyOldTexts(this);
        // 18. Pending providers are recalculated.
        endUpdate();
        updateOpen = false;
        stage = 6;
        // 19. and 20.
        for (CKTBRecord *record : records)
            record->ownerTable()->fireAfterInsert(record);
        endTransaction();
    } catch (...) {
        // Every failure takes the records out again, late ones included, so the caller never
        // sees records inserted while it receives an exception.
        if (stage >= 3)
            for (CKTBRecord *record : records) {
                CKTBTableSchema *schema = record->tableSchema();
                for (int f = 0, count = schema->fieldCount(); f < count; ++f)
                    if (isExpressionKind(schema->fieldSchemaAt(f)->fieldKind()))
                        try {
                            record->fieldAt(f)->detachRefs(false);
                        } catch (...) {
                        }
            }
        if (stage >= 2)
            for (CKTBRecord *record : records)
                try {
                    setNestedTablesMode(record, mLoading);
                } catch (...) {
                }
        if (updateOpen)
            try {
                cancelUpdate();
            } catch (...) {
            }
        if (command)
            static_cast<IKTBCommand *>(command)->Release();
        // A recorded command is undone by the rollback; whatever it left is taken out below.
        try {
            rollback();
        } catch (...) {
        }
        for (int i = 0; i < hashed; ++i) {
            CKTBRecord *record = records[i];
            // The rollback may already have taken this record out through the recorded command;
            // then there is nothing left to remove from the lookups.
            if (record->recNo64() == -1)
                continue;
            CKTBTable *table = record->ownerTable();
            CKTBRecordIDHash<CKTBRecord *> *ids = table->idHash();
            // The entry goes only if it leads to this very record, so another record found under
            // the same ID keeps its own.
            if (ids && !ids->isEmpty() && ids->value(record->idValue()) == record)
                ids->remove(record);
            if (CKTBIndexFiles *indexes = table->indexFileList())
                try {
                    indexes->removeRecord(record);
                } catch (...) {
                }
        }
        (void)commandRecorded;
        removeInsertedRecords(batches);
        throw;
    }
    // 21. Views hear of the new rows once view observers exist; the string-keyed lists of the
    // tables are the tables' own.
}

void CKTBModel::checkInsertRules(const QVector<CKTBRecord *> &records)
{
    // The schemas are looked through first, so that a call without any insert rules opens no hold
    // and evaluates nothing.
    bool anyRules = false;
    for (CKTBRecord *record : records) {
        CKTBTableSchema *schema = record->tableSchema();
        anyRules = anyRules || (schema && schema->insertRuleDefsObject()->ruleCount() > 0);
    }
    if (!anyRules)
        return;
    CKTBTempProviderList *held = m_context->tempProviders();
    // Temporary providers are held for the whole run of evaluations. The hold is closed on both
    // ways out, also when a rule raises its error.
    if (held)
        held->beginHold();
    try {
        for (CKTBRecord *record : records) {
            CKTBRuleDefs *rules = record->tableSchema()->insertRuleDefsObject();
            for (int32_t r = 0; r < rules->ruleCount(); ++r) {
                CKTBRuleDef *rule = rules->ruleAt(r);
                if (!rule->condition())
                    continue;
                IKXPData *result = record->evaluateParser(rule->condition());
                // A condition must come out as true. No result, an invalid one and a null one
                // refuse the record just as false does, so a condition over an empty field may
                // need to allow for null itself.
                if (!result || result->isInvalid() || result->isNull() || !result->asBoolean())
                    ktbRuleError(static_cast<IKTBRecord *>(record), rule->constraintErrMsg(), KTBCode::Unnumbered);
            }
        }
    } catch (...) {
        if (held)
            held->endHold();
        throw;
    }
    if (held)
        held->endHold();
}

// ---- deletion

void CKTBModel::deleteRecordList(const QVector<CKTBRecord *> &records)
{
    checkModifiable();
    if (records.isEmpty())
        return;
    // As for insertion, the whole list is checked first, so an unfit record stops the call before
    // any other has been deleted.
    for (int i = 0; i < records.count(); ++i) {
        CKTBTable *table = records[i] ? records[i]->ownerTable() : nullptr;
        if (!table || table->ownerModel() != this)
            ktbModelErrorFmtInt(getKTBi18nStr(KTBModelMsg::RecordNotOfType), i, modelIntf(),
                                KTBModelCode::RecordNotOfType);
    }
    if (m_mode == mOperating) {
        CKTBRecordObjectList list(true);
        for (CKTBRecord *record : records)
            list.append(record);
        // Handed to the sorter, which uses it to collect the records. One whose delete mark has
        // the lowest bit set adds nothing.
        auto gather = [](CKTBRecord *record, CKTBRecordObjectList &gathered) {
            if (!(record->deleteMark() & 1u))
                record->collectForDeletion(&gathered);
        };
        std::unique_ptr<CKTBRecordObjectList> ordered(sortRecordsForDelete(&list, gather));
        QVector<CKTBRecord *> sorted;
        // Without a sorted list the vector stays empty, and deleteRecords then returns at once.
        // The bare pointers in it are kept alive by ordered until the deletion is over.
        if (ordered) {
            sorted.reserve(ordered->count());
            for (CKTBRecord *record : *ordered)
                sorted.append(record);
        }
        deleteRecords(sorted);
        return;
    }
    // In the other modes the records are deleted one at a time, without the sorting or a common
    // command for the list.
    for (CKTBRecord *record : records)
        record->Delete();
}

void CKTBModel::queueRecordDependants(CKTBRecord *record)
{
    // Every condition macro that counts the record, also one whose parameter values were given
    // after the record joined (it holds no reference on the record then).
    for (CKTBConditionMacro *macro : matchingConditionMacros(m_context, record))
        m_context->pendingProviders().append(static_cast<IKTBProvider *>(macro));
    // The second way to dependants: macros noted by holdConditionMacro at insertion are queued
    // even if the record no longer satisfies their condition.
    if (CKTBRecordDetailList *details = record->detailList())
        for (IUnknown *item : *details) {
            IKTBProvider *provider = nullptr;
            if (item && item->QueryInterface(IID_IKTBProvider, reinterpret_cast<void **>(&provider)) == S_OK &&
                provider) {
                m_context->pendingProviders().append(provider);
                // Gives back the reference QueryInterface took. The list's own references go when
                // the detail list is dropped below.
                provider->Release();
            }
        }
    record->setDetailList(nullptr);
    // Evaluators and custom macros made for this record go with it, so none is left with an owner
    // that has gone from the table.
    m_context->evaluators()->removeOwner(record);
    m_context->customMacros()->removeOwner(record);
}

void CKTBModel::deleteRecords(const QVector<CKTBRecord *> &input)
{
    if (input.isEmpty())
        return;
    for (CKTBRecord *record : input) {
        CKTBTable *table = record ? record->ownerTable() : nullptr;
        if (!table || table->ownerModel() != this)
            ktbModelError(getKTBi18nStr(KTBModelMsg::RecordNotSameModel), modelIntf(), KTBModelCode::RecordNotSameModel);
    }
    // The records stay alive for the whole call, whatever the handlers do.
    CKTBRecordObjectList hold(true);
    for (CKTBRecord *record : input)
        hold.append(record);
    m_context->beginLockObserver();
    // Ending the lock is kept from throwing, because most callers of this lambda are about to pass
    // on an earlier exception.
    auto finish = [this]() {
        try {
            m_context->endLockObserver();
        } catch (...) {
        }
    };
    try {
        beginTransaction();
    } catch (...) {
        finish();
        throw;
    }
    QVector<CKTBRecord *> records;
    try {
        // Records that are already out of their table get no event. One refusal cancels the
        // deletion of the whole list, and since nothing has been removed yet, ending the
        // transaction is enough.
        for (CKTBRecord *record : input) {
            if (record->recNo64() == -1)
                continue;
            if (!record->ownerTable()->fireBeforeDelete(record)) {
                endTransaction();
                finish();
                return;
            }
        }
        // The positions are read again after the events, because a handler may have removed some
        // of the records itself. Only those still in a table go on.
        for (CKTBRecord *record : input)
            if (record->recNo64() != -1)
                records.append(record);
    } catch (...) {
        try {
            rollback();
        } catch (...) {
        }
        finish();
        throw;
    }
    if (records.isEmpty()) {
        endTransaction();
        finish();
        return;
    }
    CKTBDeleteRecordCommand *command = nullptr;
    CKTBAdjustExprFieldInfos *adjust = nullptr;
    bool updateOpen = false;
    try {
        if (commandCenter()->canAddCommand()) {
            command = new CKTBDeleteRecordCommand(this);
            static_cast<IKTBCommand *>(command)->AddRef();
        }
        beginUpdate();
        updateOpen = true;
        if (records.count() > 1)
            deleteBatch(command, records, adjust);
        else
            deleteSingle(command, records[0], adjust);
        // The new texts are applied after the records have left their tables. The command then
        // takes the list over, so that an undo can use it; without a command it is freed here.
        // Clearing the pointer keeps the catch block from deleting it again.
        if (adjust) {
            adjust->applyNewTexts(this);
            if (command)
                command->setAdjustments(adjust);
            else
                delete adjust;
            adjust = nullptr;
        }
        if (command) {
            commandCenter()->addCommand(static_cast<IKTBCommand *>(command));
            static_cast<IKTBCommand *>(command)->Release();
            command = nullptr;
        }
        endUpdate();
        updateOpen = false;
    } catch (...) {
        delete adjust;
        if (updateOpen)
            try {
                cancelUpdate();
            } catch (...) {
            }
        if (command)
            static_cast<IKTBCommand *>(command)->Release();
        try {
            rollback();
        } catch (...) {
        }
        finish();
        throw;
    }
    // The after events come once the update level is closed, with recalculation done. The records
    // are detached by then but still alive through hold.
    try {
        for (CKTBRecord *record : records)
            if (CKTBTable *table = record->ownerTable())
                table->fireAfterDelete(record);
        endTransaction();
    } catch (...) {
        try {
            rollback();
        } catch (...) {
        }
        finish();
        throw;
    }
    finish();
}

void CKTBModel::deleteSingle(CKTBDeleteRecordCommand *command, CKTBRecord *record, CKTBAdjustExprFieldInfos *&adjust)
{
    CKTBTable *table = record->ownerTable();
    // The key is the ID of the record that follows, or -1 for the last one, in the form insertion
    // expects. With the IDs 10, 20, 30, deleting 20 notes 30, and deleting 30 notes -1, which
    // means append.
    QVariant key(int(-1));
    const int position = static_cast<int>(record->recNo64());
    if (command && position + 1 < table->recordCount())
        key = table->recordAt(position + 1)->idValue();
    // The order matters: dependants and text adjustments are worked out from the record's values
    // and row number, and detachRecord resets that number to -1.
    queueRecordDependants(record);
    CKTBTableRecordMap map;
    map.add(table, record);
    adjust = collectExprFieldAdjustments(map);
    ktbViewsRecordDeleted(record);
    detachRecord(record);
    if (command)
        command->addRecord(record, key);
}

void CKTBModel::deleteBatch(CKTBDeleteRecordCommand *command, const QVector<CKTBRecord *> &records,
                            CKTBAdjustExprFieldInfos *&adjust)
{
    CKTBTableRecordMap map;
    for (CKTBRecord *record : records)
        map.add(record);
    QVector<QVariant> keys(records.count(), QVariant(int(-1)));
    if (command) {
        // Per table with several records, a chain over its positions: a record's key is the
        // next position still standing, so later records skip those deleted before them.
        QHash<CKTBTable *, QVector<int32_t>> nextOf;
        QHash<CKTBTable *, QVector<int32_t>> previousOf;
        for (int t = 0; t < map.count(); ++t) {
            CKTBTable *table = map.tableAt(t);
            if (map.recordsOf(table).count() < 2)
                continue;
            const int count = table->recordCount();
            QVector<int32_t> next(count), previous(count);
            // With the IDs 10, 20, 30, 40, deleting 30 and then 20 notes 40 for both, because 30
            // is already unlinked when 20 is reached. Deleting 20 first notes 30 for it and then
            // 40 for 30.
            for (int p = 0; p < count; ++p) {
                previous[p] = p - 1;
                next[p] = p + 1 < count ? p + 1 : -1;
            }
            nextOf.insert(table, next);
            previousOf.insert(table, previous);
        }
        for (int i = 0; i < records.count(); ++i) {
            CKTBRecord *record = records[i];
            CKTBTable *table = record->ownerTable();
            const int position = static_cast<int>(record->recNo64());
            auto it = nextOf.find(table);
            // A table that loses a single record has no chain; the direct neighbour is the answer.
            // Positions stay valid throughout this loop, as nothing is detached before
            // detachRecords.
            if (it == nextOf.end()) {
                if (position + 1 < table->recordCount())
                    keys[i] = table->recordAt(position + 1)->idValue();
                continue;
            }
            QVector<int32_t> &next = *it;
            QVector<int32_t> &previous = previousOf[table];
            const int following = next[position];
            if (following >= 0)
                keys[i] = table->recordAt(following)->idValue();
            // Unlinks the position from both sides, so that no later record of the list can get it
            // as its follower.
            if (previous[position] >= 0)
                next[previous[position]] = following;
            if (following >= 0)
                previous[following] = previous[position];
        }
    }
    // Each step runs over all records before the next begins. Detaching comes last, so the earlier
    // steps find every leaving record still at its old position.
    for (CKTBRecord *record : records)
        queueRecordDependants(record);
    adjust = collectExprFieldAdjustments(map);
    for (CKTBRecord *record : records)
        ktbViewsRecordDeleted(record);
    detachRecords(map);
    if (command)
        for (int i = 0; i < records.count(); ++i)
            command->addRecord(records[i], keys[i]);
}

CKTBAdjustExprFieldInfos *CKTBModel::collectExprFieldAdjustments(CKTBTableRecordMap &map)
{
    QMultiHash<QString, CKTBContainedMacro *> rowRefMacros;
    // Key-value macros named by the codes of the leaving records.
    std::vector<std::pair<CKTBKeyValueMacro *, QString>> keyMacros;
    bool keysCleared = false;
    // Until the texts after are printed the macros follow the change; afterwards the model is
    // as it was until the texts are applied.
    auto restore = [&] {
        for (auto it = rowRefMacros.constBegin(); it != rowRefMacros.constEnd(); ++it)
            if (auto *macro = dynamic_cast<CKTBRowRefMacro *>(it.value()))
                macro->definitionObject()->params()->parse(it.key());
        if (keysCleared)
            for (auto &entry : keyMacros)
                entry.first->setKeyCode(entry.second);
    };
    CKTBAdjustExprFieldInfos *list = nullptr;
    try {
        collectRowRefMacros(map, rowRefMacros);
        collectKeyValueMacros(map, keyMacros);
        // Null means no expression text is affected. Nothing has to be restored here, because a
        // row reference that changed would have been entered in the map.
        if (rowRefMacros.isEmpty() && keyMacros.empty())
            return nullptr;
        std::vector<KInterfaceObject *> macros;
        for (auto it = rowRefMacros.constBegin(); it != rowRefMacros.constEnd(); ++it)
            if (auto *macro = dynamic_cast<CKTBRowRefMacro *>(it.value()))
                macros.push_back(macro);
        for (auto &entry : keyMacros)
            macros.push_back(entry.first);
        // The macros are moved to their state after the deletion, the dependent fields' texts are
        // taken in that state, and then the macros are moved back. The caller applies the texts
        // once the records are gone and owns the returned list.
        const std::vector<CKTBField *> fields = ktbMacroDependentFields(m_context, macros);
        // Set before the loop, so that codes are also restored if the loop breaks off after
        // changing some of them.
        keysCleared = true;
        for (auto &entry : keyMacros)
            entry.first->setKeyCode(QStringLiteral("?"));
        list = ktbFieldAdjustments(fields);
    } catch (...) {
        delete list;
        restore();
        throw;
    }
    try {
        restore();
    } catch (...) {
        delete list;
        throw;
    }
    return list;
}

void CKTBModel::collectKeyValueMacros(CKTBTableRecordMap &map, std::vector<std::pair<CKTBKeyValueMacro *, QString>> &macros)
{
    CKTBMacroContainer *container = m_context->keyValueMacros();
    for (int t = 0; t < map.count(); ++t) {
        CKTBTable *table = map.tableAt(t);
        CKTBKeyValueMacroSchema *schema = table->schema() ? table->schema()->keyValueMacroSchema() : nullptr;
        CKTBFieldSchema *codeField = schema ? schema->codeField() : nullptr;
        CKTBKeyValueMacroDefs *defs = table->keyValueMacroDefs();
        // A table is passed over if it has no code field, no definitions or no key-value macros in
        // the context, since no expression can then name its records by code.
        if (!codeField || !defs || !container || !container->find(table))
            continue;
        for (CKTBRecord *record : map.recordsOf(table)) {
            const QString code = record->fieldAsString(codeField).trimmed();
            CKTBKeyValueMacroDef *definition = code.isEmpty() ? nullptr : defs->find(code);
            auto *macro = definition ? dynamic_cast<CKTBKeyValueMacro *>(container->findMacro(table, definition)) : nullptr;
            if (!macro)
                continue;
            // Several leaving records can lead to the same macro. It is entered once, with its
            // code, so that it is changed and restored once.
            bool known = false;
            for (auto &entry : macros)
                known = known || entry.first == macro;
            if (!known)
                macros.emplace_back(macro, code);
        }
    }
}

// ---- detaching

void CKTBModel::detachOne(CKTBRecord *record)
{
    CKTBTable *table = record->ownerTable();
    CKTBRecordIDHash<CKTBRecord *> *ids = table->idHash();
    // The lookups are cleared first, while the record still has its position and stands in the
    // table's vector.
    if (ids && !ids->isEmpty())
        ids->remove(record);
    if (CKTBIndexFiles *indexes = table->indexFileList())
        indexes->removeRecord(record);
    const int position = static_cast<int>(record->recNo64());
    CKTBRecordObjectList &list = table->recordVector();
    // The stored position is trusted only when it points at the record.
    const int at = position >= 0 && position < list.count() && list[position] == record ? position
                                                                                          : list.indexOf(record);
    // The extra reference keeps the record alive over its removal from the list, so that its
    // number can still be set to -1. Records behind it keep their old numbers until the caller
    // runs renumberRecords.
    record->AddRef();
    if (at >= 0)
        list.Delete(at);
    record->setRecNo(-1);
    record->Release();
}

void CKTBModel::detachRecord(CKTBRecord *record)
{
    CKTBTable *table = record->ownerTable();
    const int position = static_cast<int>(record->recNo64());
    detachOne(record);
    // Numbering restarts at the gap: after position 3 is removed, the records before it are
    // already right. A record without a position has the table renumbered from the start.
    table->renumberRecords(position < 0 ? 0 : position);
}

void CKTBModel::detachRecords(CKTBTableRecordMap &map)
{
    for (int t = 0; t < map.count(); ++t) {
        CKTBTable *table = map.tableAt(t);
        QVector<CKTBRecord *> &records = map.recordsOf(table);
        if (records.isEmpty())
            ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
        // Removal goes from the highest position down, so the stored numbers of those still to go
        // remain right without renumbering in between. For the positions 2, 5 and 7 the order is
        // 7, 5, 2, followed by one renumbering from 2. The sort reorders the map's list, not the
        // caller's.
        std::stable_sort(records.begin(), records.end(),
                         [](CKTBRecord *a, CKTBRecord *b) { return a->recNo64() < b->recNo64(); });
        const int first = static_cast<int>(records.first()->recNo64());
        for (int i = records.count() - 1; i >= 0; --i)
            detachOne(records[i]);
        table->renumberRecords(first < 0 ? 0 : first);
    }
}

void CKTBModel::removeInsertedRecords(std::vector<CKTBInsertBatch *> &entries)
{
    for (CKTBInsertBatch *entry : entries) {
        // Batches are placed in list order, so the first one not placed ends the work.
        if (!entry->placed)
            break;
        // The records are sought by identity and not by stored position. Those a rollback has
        // already taken out are simply not met.
        QSet<CKTBRecord *> pending;
        for (CKTBRecord *record : entry->records)
            pending.insert(record);
        CKTBTable *table = entry->table;
        CKTBRecordObjectList &list = table->recordVector();
        // Starting at the count means that if no record is found, renumbering begins behind the
        // last one and changes nothing.
        int lowest = list.count();
        for (int p = list.count() - 1; p >= 0 && !pending.isEmpty(); --p) {
            CKTBRecord *record = list[p];
            if (!pending.remove(record))
                continue;
            record->AddRef();
            list.Delete(p);
            record->setRecNo(-1);
            record->Release();
            lowest = p;
        }
        table->renumberRecords(lowest);
    }
}

void CKTBModel::collectRowRefMacros(CKTBTableRecordMap &map, QMultiHash<QString, CKTBContainedMacro *> &macros)
{
    for (int t = 0; t < map.count(); ++t) {
        CKTBTable *table = map.tableAt(t);
        if (!table->rowRefEnabled())
            continue;
        CKTBMacroSet *set = m_context->rowRefMacros()->find(table);
        if (!set || set->count() == 0)
            continue;
        std::vector<int32_t> rows;
        const QVector<CKTBRecord *> &leaving = map.recordsOf(table);
        rows.reserve(static_cast<size_t>(leaving.count()));
        // Row references count from 1 and record numbers from 0, so a record at position 0 leaves
        // as row 1. This has to be read before the records are detached.
        for (CKTBRecord *record : leaving)
            rows.push_back(static_cast<int32_t>(record->recNo64()) + 1);
        for (int i = 0; i < set->count(); ++i) {
            auto *macro = dynamic_cast<CKTBRowRefMacro *>(set->items(i));
            CKTBRowRefParams *params = macro ? macro->definitionObject()->params() : nullptr;
            if (!params)
                continue;
            // The text is taken before the adjustment, because it is what the macro is later
            // restored from. A macro that adjustToRows reports as unaffected is not entered.
            const QString before = params->text();
            // Macros of different fields may share a former text: each is kept, so that each
            // gets its rows back and its fields' texts re-bound.
            if (params->adjustToRows(rows))
                macros.insert(before, macro);
        }
    }
}
