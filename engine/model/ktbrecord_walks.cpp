// How a record finds the records that reach it along a reference (the walk back through the
// foreign keys and nested-table owners of the path), and the record lists built from references.
#include "ki18n.h"
#include "kconvert.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbpropertytable.h"
#include "ktbrecord.h"
#include "ktbrecordlist.h"
#include "ktbrecordrelations.h"
#include "ktbrefchecks.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "kpointerset.h"
#include <QSet>
#include <memory>

namespace {
CKTBTable *tableOfSchema(CKTBTableSchema *schema) { return schema ? schema->tableObject() : nullptr; }

CKTBFieldSchema *ownerFieldOf(CKTBTableSchema *schema) { return schema ? schema->ownerFieldSchemaObject() : nullptr; }

CKTBFieldSchema *stepKey(CKTBRefInfo *ref, int32_t index)
{
    CKTBSchemaDef *step = ref->pathField(index);
    CKTBFieldSchema *key = step ? step->asFieldSchema() : nullptr;
    return key && key->fieldKind() == fkForeignKey ? key : nullptr;
}

// The schema each step of the path is read on, from the walk's target schema on; the last entry
// is where the path ends. An empty step leaves a nested schema for its owner's schema, or jumps
// to a property table (the schema of the next step, or the reference's own at the end).
std::vector<CKTBTableSchema *> pathSchemas(CKTBRefInfo *ref, CKTBTableSchema *start)
{
    const int32_t n = ref->stepCount();
    std::vector<CKTBTableSchema *> schemas{start};
    CKTBTableSchema *current = start;
    for (int32_t i = 0; i < n && current; ++i) {
        CKTBSchemaDef *step = ref->pathField(i);
        if (step) {
            CKTBFieldSchema *key = step->asFieldSchema();
            current = key ? key->masterTableSchema() : nullptr;
        } else if (CKTBFieldSchema *owner = ownerFieldOf(current)) {
            current = owner->tableSchemaObject();
        } else if (i + 1 < n) {
            auto *next = dynamic_cast<CKTBFieldSchema *>(ref->pathField(i + 1));
            current = next ? next->tableSchemaObject() : nullptr;
        } else {
            current = ref->schema();
        }
        schemas.push_back(current);
    }
    return schemas;
}

void appendAll(CKTBTable *table, std::vector<CKTBRecord *> &out)
{
    if (!table)
        return;
    for (int i = 0; i < table->recordCount(); ++i)
        out.push_back(table->recordAt(i));
}

// Scratch objects of the walks, kept per thread and handed out one per user: a walk's visitor
// may start another walk, and a list or set made and freed for every walk cost more than the walk.
template <class T> class Scratch {
public:
    Scratch()
    {
        std::vector<T *> &spares = pool().spares;
        if (spares.empty()) {
            m_item = new T;
        } else {
            m_item = spares.back();
            spares.pop_back();
        }
    }
    ~Scratch()
    {
        m_item->clear();
        std::vector<T *> &spares = pool().spares;
        if (spares.size() < 8)
            spares.push_back(m_item);
        else
            delete m_item;
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    T &operator*() const { return *m_item; }
    T *operator->() const { return m_item; }

private:
    struct Pool {
        std::vector<T *> spares;
        ~Pool()
        {
            for (T *t : spares)
                delete t;
        }
    };
    static Pool &pool()
    {
        static thread_local Pool p;
        return p;
    }
    T *m_item;
};

// A list of records that gives back storage it grew very large for.
struct RecordScratch : std::vector<CKTBRecord *> {
    void clear()
    {
        if (capacity() > 65536)
            std::vector<CKTBRecord *>().swap(*this);
        else
            std::vector<CKTBRecord *>::clear();
    }
};
using RecordSet = KPointerSet<CKTBRecord *>;

// The records of the schema a path starts on that reach one of current (records of the schema
// the path ends on) along steps [0, steps), in place of current.
void walkBack(CKTBRefInfo *ref, const std::vector<CKTBTableSchema *> &schemas, int32_t steps,
              std::vector<CKTBRecord *> &current, bool &wholeTarget)
{
    wholeTarget = false;
    Scratch<RecordScratch> nextList;
    std::vector<CKTBRecord *> &next = *nextList;
    for (int32_t d = steps - 1; d >= 0 && !current.empty(); --d) {
        next.clear();
        CKTBTableSchema *readOn = schemas[static_cast<size_t>(d)];
        if (CKTBFieldSchema *key = stepKey(ref, d)) {
            Scratch<RecordScratch> foundList;
            Scratch<RecordSet> seen;
            for (CKTBRecord *master : current) {
                foundList->clear();
                KTBRelations::detailRecords(key, master->idValue(), *foundList);
                for (CKTBRecord *r : *foundList)
                    if (seen->insert(r))
                        next.push_back(r);
            }
        } else if (ref->pathField(d)) {
            // A step that is no foreign key leads nowhere.
        } else if (CKTBFieldSchema *owner = ownerFieldOf(readOn)) {
            for (CKTBRecord *holder : current)
                appendAll(holder->nestedTable(owner), next);
        } else {
            // A jump to a property table: whatever record it starts on reaches the table's record.
            wholeTarget = d == 0;
            current.clear();
            if (!wholeTarget)
                appendAll(tableOfSchema(readOn), current);
            return;
        }
        current.swap(next);
    }
}

// The records the walk from record starts with: the record itself, or the owner record when the
// path ends on the schema that owns the record's nested table.
bool startRecords(CKTBRecord *record, CKTBTableSchema *end, std::vector<CKTBRecord *> &out)
{
    CKTBTableSchema *own = record->tableSchema();
    if (!end || end == own) {
        out.push_back(record);
        return true;
    }
    CKTBFieldSchema *owner = ownerFieldOf(own);
    CKTBTable *table = record->ownerTable();
    CKTBRecord *holder = table ? table->ownerRecord() : nullptr;
    if (owner && holder && owner->tableSchemaObject() == end) {
        out.push_back(holder);
        return true;
    }
    return false;
}
} // namespace

bool CKTBRecord::visitTableRecords(CKTBTableSchema *schema, CKTBTable *table,
                                   const std::function<bool(CKTBRecord *)> &visitor)
{
    if (!schema)
        return true;
    auto visitAll = [&](CKTBTable *t) {
        if (!t || (table && t != table))
            return true;
        for (int i = 0; i < t->recordCount(); ++i)
            if (!visitor(t->recordAt(i)))
                return false;
        return true;
    };
    CKTBFieldSchema *owner = ownerFieldOf(schema);
    if (!owner)
        return visitAll(tableOfSchema(schema));
    std::vector<CKTBRecord *> holders;
    if (!visitTableRecords(owner->tableSchemaObject(), nullptr, [&](CKTBRecord *r) {
            holders.push_back(r);
            return true;
        }))
        return false;
    for (CKTBRecord *holder : holders)
        if (!visitAll(holder->nestedTable(owner)))
            return false;
    return true;
}

void CKTBRecord::walkRefRecords(CKTBRefInfo *ref, CKTBTableSchema *targetSchema, CKTBTable *table,
                                const std::function<bool(CKTBRecord *)> &visitor)
{
    if (!ref || !targetSchema)
        return;
    const int32_t n = ref->stepCount();
    if (n == 0 && ref->schema() == targetSchema) {
        if (tableSchema() == targetSchema && (!table || table == ownerTable()))
            visitor(this);
        return;
    }
    if (targetSchema->tableKind() == tkPropTable) {
        visitTableRecords(targetSchema, table, visitor);
        return;
    }
    const std::vector<CKTBTableSchema *> schemas = pathSchemas(ref, targetSchema);
    if (static_cast<int32_t>(schemas.size()) != n + 1)
        return;
    Scratch<RecordScratch> reachedList;
    std::vector<CKTBRecord *> &reached = *reachedList;
    if (!startRecords(this, schemas.back(), reached))
        return;
    bool wholeTarget = false;
    walkBack(ref, schemas, n, reached, wholeTarget);
    if (wholeTarget) {
        visitTableRecords(targetSchema, table, visitor);
        return;
    }
    for (CKTBRecord *r : reached) {
        if (r->tableSchema() != targetSchema || (table && r->ownerTable() != table))
            continue;
        if (!visitor(r))
            return;
    }
}

void CKTBRecord::walkRefTables(CKTBRefInfo *ref, CKTBTableSchema *targetSchema,
                               const std::function<bool(CKTBTable *)> &visitor)
{
    if (!ref || !targetSchema)
        return;
    CKTBFieldSchema *owner = ownerFieldOf(targetSchema);
    if (!owner) {
        CKTBTable *table = ref->stepCount() == 0 && tableSchema() == targetSchema ? ownerTable()
                                                                                  : tableOfSchema(targetSchema);
        if (table)
            visitor(table);
        return;
    }
    if (ref->stepCount() == 0) {
        if (tableSchema() == targetSchema)
            visitor(ownerTable());
        else if (CKTBTable *nested = tableSchema() == owner->tableSchemaObject() ? nestedTable(owner) : nullptr)
            visitor(nested);
        return;
    }
    // The nested tables held by the owner records that reach this record: the path without its
    // first step (the one from the nested table to its owner) starts on the owner's schema.
    std::vector<CKTBTableSchema *> schemas = pathSchemas(ref, targetSchema);
    if (static_cast<int32_t>(schemas.size()) != ref->stepCount() + 1)
        return;
    Scratch<RecordScratch> holderList;
    std::vector<CKTBRecord *> &holders = *holderList;
    if (!startRecords(this, schemas.back(), holders))
        return;
    bool wholeTarget = false;
    if (ref->pathField(0)) {
        // The path leaves the nested schema by a foreign key: the nested records themselves.
        walkBack(ref, schemas, ref->stepCount(), holders, wholeTarget);
        QSet<CKTBTable *> seen;
        auto visitTable = [&](CKTBTable *t) {
            if (!t || seen.contains(t))
                return true;
            seen.insert(t);
            return visitor(t);
        };
        if (wholeTarget) {
            visitTableRecords(owner->tableSchemaObject(), nullptr, [&](CKTBRecord *h) {
                return visitTable(h->nestedTable(owner));
            });
            return;
        }
        for (CKTBRecord *r : holders)
            if (!visitTable(r->ownerTable()))
                return;
        return;
    }
    std::vector<CKTBTableSchema *> rest(schemas.begin() + 1, schemas.end());
    std::unique_ptr<CKTBRefInfo> tail(new CKTBRefInfo);
    tail->setSchema(ref->schema());
    for (int32_t i = 1; i < ref->stepCount(); ++i)
        tail->addStep(ref->pathField(i));
    walkBack(tail.get(), rest, tail->stepCount(), holders, wholeTarget);
    if (wholeTarget) {
        visitTableRecords(owner->tableSchemaObject(), nullptr, [&](CKTBRecord *h) {
            CKTBTable *nested = h->nestedTable(owner);
            return !nested || visitor(nested);
        });
        return;
    }
    for (CKTBRecord *h : holders)
        if (h->tableSchema() == owner->tableSchemaObject())
            if (CKTBTable *nested = h->nestedTable(owner))
                if (!visitor(nested))
                    return;
}

// ---------------------------------------------------------------------------------------------
// Record lists from references

namespace {
void walkMasters(CKTBRecord *record, CKTBRefInfo *ref, int32_t from, CKTBRecordObjectList *out)
{
    for (int32_t i = from; record && i < ref->stepCount(); ++i) {
        CKTBSchemaDef *step = ref->pathField(i);
        if (!step) {
            CKTBTable *table = record->ownerTable();
            record = table ? table->ownerRecord() : nullptr;
        } else {
            CKTBFieldSchema *key = step->asFieldSchema();
            record = key && key->fieldKind() == fkForeignKey ? record->masterRecordOf(key) : nullptr;
        }
        if (record)
            out->append(record);
    }
}

CKTBRecord *firstOf(CKTBTable *table) { return table && table->recordCount() > 0 ? table->recordAt(0) : nullptr; }
} // namespace

void CKTBRecord::collectRecords(CKTBRefInfo *ref, CKTBRecordObjectList *out)
{
    CKTBTableSchema *schema = tableSchema();
    if (!ref || !out || !schema)
        return;
    switch (refTableKind(schema, ref)) {
    case 2:
    case 4:
    case 10: walkMasters(this, ref, 0, out); break;
    case 3:
    case 9: {
        CKTBTable *table = ownerTable();
        CKTBRecord *holder = table && table->tableKind() == tkNestedTable ? table->ownerRecord() : nullptr;
        if (holder) {
            out->append(holder);
            walkMasters(holder, ref, 1, out);
        } else {
            walkMasters(this, ref, 0, out);
        }
        break;
    }
    case 5:
        if (CKTBRecord *first = ktbPropertyTableRecord(tableOfSchema(ref->schema())))
            out->append(first);
        break;
    case 6:
    case 12: {
        auto *field = ref->stepCount() > 1 ? dynamic_cast<CKTBFieldSchema *>(ref->pathField(1)) : nullptr;
        CKTBRecord *first = firstOf(field ? tableOfSchema(field->tableSchemaObject()) : nullptr);
        if (first) {
            out->append(first);
            walkMasters(first, ref, 1, out);
        }
        break;
    }
    default: break;
    }
}

IKTBRecordList *CKTBRecord::recordsByPath(const QString &path)
{
    CKTBTableSchema *schema = tableSchema();
    std::unique_ptr<CKTBRefInfo> ref(schema ? schema->resolveRefInfo(path, true, true) : nullptr);
    CKTBRecordObjectList found(false);
    if (ref)
        collectRecords(ref.get(), &found);
    QVector<CKTBRecord *> records;
    for (int i = 0; i < found.count(); ++i)
        records << found[i];
    return newRecordListInterface(records);
}

namespace {
// The reference from target to the record's schema through the one path of masters between them:
// the text is resolved as the code of the record's primary key, which makes the schema look for it.
CKTBRefInfo *pathTo(CKTBTableSchema *target, CKTBTableSchema *own, const QString &text)
{
    std::unique_ptr<CKTBRefVarInfo> ref(new CKTBRefVarInfo);
    CKTBFieldSchema *pk = own->primaryKeyFieldSchema();
    ref->setName(pk ? pk->fieldName() : own->fieldSchemaAt(0)->fieldName());
    QString errorText;
    int32_t errorCode = -1;
    if (!target->resolvePath(text, ref.get(), true, errorText, errorCode)) {
        if (errorText.isEmpty()) {
            errorText = format(getKTBi18nStr(KTBMsg::ReferencePathInvalid), text, QStringLiteral("%s"));
            errorCode = KTBCode::ReferencePathInvalid;
        }
        ktbTableSchemaError(errorText, target, errorCode);
    }
    return ref.release();
}
} // namespace

IKTBRecordList *CKTBRecord::relatedRecords(const QString &tableName, const QString &path, bool includeChildren)
{
    CKTBTableSchema *own = tableSchema();
    CKTBTableSchemaOwner *owner = own ? own->owner() : nullptr;
    const QString text = tableName.trimmed();
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString tablePart = dot < 0 ? text : text.left(dot).trimmed();
    CKTBTableSchema *target = owner && !tablePart.isEmpty() ? owner->findTableSchema(QString(), tablePart) : nullptr;
    if (target && dot >= 0) {
        CKTBFieldSchema *fs = target->fieldSchemaList()->findField(text.mid(dot + 1).trimmed());
        target = fs && fs->fieldKind() == fkNestedTable ? fs->nestedTableSchema() : nullptr;
    }
    if (!target)
        ktbErrorFmt(getKTBi18nStr(KTBMsg::TableNameInvalid), tableName, KTBCode::Unnumbered);

    std::unique_ptr<CKTBRefInfo> ref;
    const QString ownName = own->fullName();
    if (!path.trimmed().isEmpty()) {
        ref.reset(pathTo(target, own, path));
        if (ref->schema() != own)
            ref.reset(pathTo(target, own, path + QLatin1Char('.') + ownName));
    } else if (target == own) {
        const std::vector<CKTBFieldSchema *> &keys = own->selfForeignKeyFields();
        if (keys.empty())
            ktbErrorFmt(getKTBi18nStr(KTBMsg::ReferencePathInvalid), tableName, KTBCode::ReferencePathInvalid);
        if (keys.size() > 1)
            ktbErrorFmt(getKTBi18nStr(KTBMsg::ReferencePathNotUnique), tableName, KTBCode::ReferencePathNotUnique);
        ref.reset(new CKTBRefInfo);
        ref->setSchema(own);
        ref->addStep(keys.front());
    } else {
        ref.reset(pathTo(target, own, ownName));
    }

    std::unique_ptr<CKTBRecordList> list(new CKTBRecordList);
    QSet<CKTBRecord *> seen;
    std::vector<CKTBRecord *> found;
    walkRefRecords(ref.get(), target, nullptr, [&](CKTBRecord *r) {
        if (!seen.contains(r)) {
            seen.insert(r);
            found.push_back(r);
        }
        return true;
    });
    const std::vector<CKTBFieldSchema *> parentKeys =
        includeChildren ? target->selfForeignKeyFields() : std::vector<CKTBFieldSchema *>();
    // Each record once, its descendants right after it, depth first.
    std::function<void(CKTBRecord *)> addWithChildren = [&](CKTBRecord *r) {
        list->add(r);
        for (CKTBFieldSchema *key : parentKeys) {
            std::vector<CKTBRecord *> children;
            KTBRelations::recordsHolding(r->ownerTable(), key, r->idValue(), children);
            for (CKTBRecord *child : children)
                if (!seen.contains(child)) {
                    seen.insert(child);
                    addWithChildren(child);
                }
        }
    };
    for (CKTBRecord *r : found)
        addWithChildren(r);
    list->AddRef();
    return static_cast<IKTBRecordList *>(list.release());
}
