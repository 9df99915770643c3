/*
 * Implements the functions that expressions can call on models, databases, tables, records and
 * fields, such as tree tests, lookups and value readers. For each call, matchParamObj compares the
 * argument types with fixed shapes, and doExecute then resolves the arguments to engine objects
 * and writes into the result. The helpers return borrowed pointers: the argument list or the
 * owning table keeps the objects alive. Small factories create the functions, and
 * ktbCreateModelFunctionFactory hands these out by position.
 */
#include "ktbmodelfunctions.h"
#include "ki18n.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbproviderdata.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "kxpdata.h"
#include "kxpnode.h"
#include <QSet>
#include <new>
#include <vector>

namespace {

// ---- argument access -----------------------------------------------------------------------

// The argument node without a reference (the list keeps it).
IKXPNode *arg(IKXPNodeList *params, int index)
{
    // The engine's own list class gives access to the stored object without touching the reference
    // count, which is the shorter path for the usual case.
    auto *list = dynamic_cast<CKXPNodeList *>(params);
    if (list)
        return static_cast<IKXPNode *>(list->itemObjs(index));
    // Through the interface, items returns a counted reference, so it is dropped at once. The
    // pointer is then valid only as long as the list holds the node, and callers must not release
    // it.
    IKXPNode *node = params->items(index);
    if (node)
        node->Release();
    return node;
}

bool isProviderType(uint8_t type) { return ktbIsProviderDataType(type); }

// The object a model-object argument holds, as the engine class asked for.
template <class T> T *heldObject(IKXPNode *node)
{
    // asInterface hands over a counted reference, which has to be given back below on success and
    // on a failed cast alike.
    IUnknown *held = node->asInterface();
    if (!held)
        return nullptr;
    // The cast checks the real class at run time, so an argument holding some other kind of object
    // gives null and not a wrong pointer.
    T *object = dynamic_cast<T *>(held);
    held->Release(); // the argument's value keeps it alive
    return object;
}

IKTBProvider *providerArgument(IKXPNode *node)
{
    // The type test has to come first: the pointer read next is cast without a check, which is
    // right only for provider types.
    if (!isProviderType(node->dataType()))
        return nullptr;
    // The raw pointer must go back to KInterfaceObject before the dynamic_cast, because only a
    // typed pointer lets the cast find the IKTBProvider part of the object.
    auto *object = static_cast<KInterfaceObject *>(node->asPointer());
    return object ? dynamic_cast<IKTBProvider *>(object) : nullptr;
}

// A field can arrive in two forms: as a field object, or as a provider value whose provider is a
// field. Both lead to the same CKTBField, so callers needn't tell them apart.
CKTBField *resolveFieldArgument(IKXPNode *node)
{
    if (node->dataType() == edtField)
        return heldObject<CKTBField>(node);
    IKTBProvider *provider = providerArgument(node);
    // Providers of another kind have no field behind them, so they give null, as do arguments that
    // aren't providers.
    if (!provider || provider->providerKind() != pkField)
        return nullptr;
    return dynamic_cast<CKTBField *>(provider);
}

// Takes a record directly, or else goes from a field to its owner. Null means that neither way led
// to a record.
CKTBRecord *resolveRecordArgument(IKXPNode *node)
{
    if (node->dataType() == edtRecord)
        return heldObject<CKTBRecord>(node);
    CKTBField *field = resolveFieldArgument(node);
    return field ? field->ownerRecord() : nullptr;
}

// Extends the same climb by one step, from field to record to table. A provider argument bound to
// a field therefore reaches its table through resolveRecordArgument and resolveFieldArgument.
CKTBTable *resolveTableArgument(IKXPNode *node)
{
    if (node->dataType() == edtTable)
        return heldObject<CKTBTable>(node);
    CKTBRecord *record = resolveRecordArgument(node);
    return record ? record->ownerTable() : nullptr;
}

IKTBProvider *providerOf(CKTBField *field) { return static_cast<IKTBProvider *>(field); }

// True for a foreign key whose master table is the record's own table, which is what makes the
// records a tree. In a table of departments, a ParentID field pointing back at departments passes,
// while a CompanyID field pointing at companies doesn't. A null field gives false, so callers can
// pass a failed lookup straight in.
bool isParentKeyField(CKTBField *field)
{
    CKTBFieldSchema *schema = field ? field->schema() : nullptr;
    CKTBRecord *record = field ? field->ownerRecord() : nullptr;
    return schema && record && schema->fieldKind() == fkForeignKey && schema->masterTableSchema() &&
           schema->masterTableSchema() == record->tableSchema();
}

// The field's master record, without a reference kept.
CKTBRecord *masterOf(CKTBField *field)
{
    // masterRecord returns a counted reference, so it is released below even when the cast to the
    // engine class fails.
    IKTBRecord *master = static_cast<IKTBField *>(field)->masterRecord();
    if (!master)
        return nullptr;
    auto *record = dynamic_cast<CKTBRecord *>(master);
    master->Release(); // its table keeps it
    return record;
}

// A field of a record by name, or null; never raises for an unknown name.
CKTBField *fieldNamed(CKTBRecord *record, const QString &name)
{
    CKTBTableSchema *schema = record ? record->tableSchema() : nullptr;
    CKTBFieldSchema *fs = schema ? schema->fieldSchemaList()->findField(name) : nullptr;
    return fs ? record->fieldAt(fs->index()) : nullptr;
}

// Walks up the parent links from start's field at the position, looking for a value. Stops at
// a record without parent, and at a record seen before: parent links may form a cycle.
bool ancestorChainHolds(CKTBField *start, const QVariant &value)
{
    // The parent key sits at the same index in each record of the table, so one index serves the
    // whole climb. It is read before the loop tests for null, so start must not be null.
    const int position = start->index();
    QSet<CKTBRecord *> seen;
    CKTBField *current = start;
    while (current) {
        // The start field's own value is tested before any climb, so a direct parent counts. If
        // record 3 has parent 2 and record 2 has parent 1, looking for 1 from record 3 compares 2,
        // moves to record 2, compares 1 and returns true.
        IKTBProvider *provider = providerOf(current);
        if (!provider->isIllegal() && !provider->isNull() && provider->asVariant() == value)
            return true;
        CKTBRecord *master = masterOf(current);
        // The start record isn't in the set at first, so a cycle may pass through it once more.
        // With A and B as each other's parent, a climb from A adds B, then A, and ends on meeting
        // B again.
        if (!master || seen.contains(master))
            return false;
        seen.insert(master);
        current = master->fieldAt(position);
    }
    return false;
}

// These overloads turn an engine object into the IUnknown that setObject takes. Null stays null,
// so a failed lookup can be passed on untested, and no reference is added.
IUnknown *intfOf(CKTBRecord *record) { return record ? static_cast<IKTBRecord *>(record) : nullptr; }
// The table needs two casts, because its IKTBTable part is reached by way of
// CKTBTableInterfacePart.
IUnknown *intfOf(CKTBTable *table) { return table ? static_cast<IKTBTable *>(static_cast<CKTBTableInterfacePart *>(table)) : nullptr; }
IUnknown *intfOf(CKTBField *field) { return field ? static_cast<IKTBField *>(field) : nullptr; }
IUnknown *intfOf(CKTBDatabase *database) { return database ? static_cast<IKTBDatabase *>(database) : nullptr; }

// ---- parameter type sets -------------------------------------------------------------------

typedef std::vector<uint8_t> TypeSet;

// The first set is taken by value, so joining onto kProviders extends a copy and leaves the shared
// set as it was.
TypeSet join(TypeSet a, const TypeSet &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// These are the codes of the single-value provider factories. Shape tables further down are built
// from this set and from kNames when the program starts, so both must stay defined above them.
const TypeSet kProviders = {30, 31, 32, 33, 34, 35, 36, 37, 38};
// The types accepted where a function wants a name. Their text is then read with asString.
const TypeSet kNames = {edtString, edtBlob, edtStringProvider, edtBlobProvider};

// One accepted call shape: the types allowed at each position.
typedef std::vector<TypeSet> Shape;

// Tries the shapes in turn and accepts the first that fits. The answer is dmtExact or dmtNone,
// never dmtConvertible, so a type that is acceptable only after conversion must be listed in the
// shape itself.
int32_t matchShapes(const std::vector<Shape> &shapes, int32_t count, IKXPNodeList *params)
{
    for (const Shape &shape : shapes) {
        // A shape fits only its own number of arguments, so optional arguments are written as
        // several shapes. A call of kChildShapes with two arguments skips the first shape and is
        // tested against a record followed by a name.
        if (int32_t(shape.size()) != count)
            continue;
        bool fits = true;
        for (int32_t i = 0; i < count && fits; ++i) {
            IKXPNode *node = arg(params, i);
            // A missing node counts as type 0, so the search below can run without a separate null
            // case.
            const uint8_t type = node ? node->dataType() : uint8_t(0);
            fits = std::find(shape[size_t(i)].begin(), shape[size_t(i)].end(), type) != shape[size_t(i)].end();
        }
        if (fits)
            return dmtExact;
    }
    return dmtNone;
}

} // namespace

// ---- framework -------------------------------------------------------------------------------

class CKTBFunction : public CKXPCustomFunction, private IKTBFunction {
public:
    // Functions built on this class share one catalog title, translated at each call.
    QString catalog() override { return getKTBi18nStr("Platform Function"); }

protected:
    // Adds IID_IKTBFunction to the interfaces that the base class knows. The caller receives a
    // counted reference and has to release it. ktbIsModelFunction depends on this answer to tell
    // these functions from others.
    HRESULT _QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IKTBFunction) {
            AddRef();
            *out = static_cast<IKTBFunction *>(this);
            return S_OK;
        }
        return CKXPCustomFunction::_QueryInterface(iid, out);
    }

private:
    // IKTBFunction brings its own set of the IUnknown methods. Forwarding them to the base class
    // keeps a single reference count, whichever interface pointer a caller uses.
    HRESULT QueryInterface(REFIID iid, void **out) override { return CKXPCustomFunction::QueryInterface(iid, out); }
    ULONG AddRef() override { return CKXPCustomFunction::AddRef(); }
    ULONG Release() override { return CKXPCustomFunction::Release(); }
    bool isTableFunction() override { return false; }
    // This is the value that ktbIsModelFunction reports.
    bool isModelFunction() override { return true; }
};

class CKXPProviderValueFunc : public CKTBFunction {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        // The shape takes one argument: a provider, a field or an edtData value. Being static, it
        // is built on the first call and reused after that.
        static const std::vector<Shape> shapes = {{join(kProviders, {edtField, edtData})}};
        return matchShapes(shapes, count, params);
    }
};

class CKXPTableParamFunc : public CKTBFunction {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        // A record or field is accepted as well as a table, because resolveTableArgument can climb
        // from either to the owning table.
        static const std::vector<Shape> shapes = {{join(kProviders, {edtTable, edtRecord, edtField})}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // An argument that leads to no table gives a null result and raises no error. A provider
        // that isn't bound to a field passes matchParamObj and ends here.
        CKTBTable *table = resolveTableArgument(arg(params, 0));
        if (!table)
            result->setIsNull(true);
        else
            evaluateTable(table, result);
    }
    // Called only with a table that was found, so implementations need no null test. The pointer
    // is borrowed and must not be released.
    virtual void evaluateTable(CKTBTable *table, CKXPCustomData *result) = 0;
};

class CKXPRecordParamFunc : public CKTBFunction {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        // edtTable is left out, since a table alone doesn't say which of its records is meant.
        static const std::vector<Shape> shapes = {{join(kProviders, {edtRecord, edtField})}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // As with tables, an argument without a record makes the result null before evaluateRecord
        // is reached.
        CKTBRecord *record = resolveRecordArgument(arg(params, 0));
        if (!record)
            result->setIsNull(true);
        else
            evaluateRecord(record, result);
    }
    // The record is never null here, and it is borrowed from the argument or its table.
    virtual void evaluateRecord(CKTBRecord *record, CKXPCustomData *result) = 0;
};

// Name is returned as written, because expressions call the function by it, while the description
// and the parameter hint are translated. Result must agree with the setter used in the function's
// body.
#define K_MODEL_FUNCTION_TEXTS(Name, Result, Description, Params)                                  \
    QString name() override { return QStringLiteral(Name); }                                      \
    QString description() override { return getKTBi18nStr(Description); }                        \
    QString paramProposal() override { return getKTBi18nStr(Params); }                           \
    uint8_t resultDataType() override { return Result; }

// createFunction returns null when memory runs out, because of the nothrow new.
#define K_MODEL_FUNCTION_FACTORY(Class)                                                            \
    class Class##Factory : public IKXPFunctionBaseFactory {                                       \
    public:                                                                                       \
        CKXPFunctionBase *createFunction() override { return new (std::nothrow) Class; }          \
    };

// ---- record trees and details ----------------------------------------------------------------

namespace {
// First the parent key field, then the ID to look for. edtNull is allowed for the ID, so a call
// with a null ID is accepted and answers false.
const std::vector<Shape> kTreeShapes = {
    {{edtField, edtIntegerProvider, edtStringProvider, edtGUIDProvider, edtUInt64Provider},
     {edtNull, edtInteger, edtString, edtInt64, edtGUID, edtUInt64, edtIntegerProvider, edtStringProvider,
      edtInt64Provider, edtGUIDProvider, edtUInt64Provider}}};
// Either one argument that is a field or a record, or a record followed by the name of its parent
// key field.
const std::vector<Shape> kChildShapes = {
    {{edtIntegerProvider, edtStringProvider, edtInt64Provider, edtGUIDProvider, edtUInt64Provider, edtRecord, edtField}},
    {{edtRecord}, kNames}};

// The parent key field that HasChildRecord and HasBrotherRecord ask about, or null.
CKTBField *parentKeyArgument(int32_t count, IKXPNodeList *params)
{
    // Settles which parent key is meant: a field argument stands for itself, while a record
    // argument needs a choice among the fields of its table.
    IKXPNode *first = arg(params, 0);
    CKTBField *field = nullptr;
    if (first->dataType() == edtRecord) {
        CKTBRecord *record = heldObject<CKTBRecord>(first);
        CKTBTableSchema *schema = record ? record->tableSchema() : nullptr;
        // A table without a foreign key to itself has no tree. Leaving here also protects the
        // front() call below, which must not run on an empty list.
        if (!schema || schema->selfForeignKeyFields().empty())
            return nullptr;
        // With one argument the first self-referring foreign key is used; with two, the second
        // names the field. An unknown name gives null.
        field = count == 1 ? record->fieldAt(schema->selfForeignKeyFields().front()->index())
                           : fieldNamed(record, arg(params, 1)->asString());
    } else {
        field = resolveFieldArgument(first);
    }
    // The test applies to both ways in, so naming an ordinary field, or passing one directly,
    // gives null as well.
    return isParentKeyField(field) ? field : nullptr;
}

// Gives null when the record, its table or the table's index list is missing, so callers have one
// test to make.
CKTBIndexFiles *indexesOf(CKTBRecord *record)
{
    CKTBTable *table = record ? record->ownerTable() : nullptr;
    return table ? table->indexFileList() : nullptr;
}
} // namespace

class CKXPIsChildRecordFunc : public CKTBFunction {
public:
    // Tells whether the field's record lies below the record with the given ID, at any depth. With
    // 1 as parent of 2 and 2 as parent of 3, asking with record 3's parent key field and the ID 1
    // gives true.
    K_MODEL_FUNCTION_TEXTS("IsChildRecord", edtBoolean, "The judge child field record function",
                           "field: Field-the parent key field,pID: Integer-parent key field`s ID")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kTreeShapes, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // The answer is set to false first, so each early return below leaves a definite false and
        // not an unset result.
        result->setAsBoolean(false);
        if (arg(params, 1)->isNull())
            return;
        CKTBField *field = resolveFieldArgument(arg(params, 0));
        if (!isParentKeyField(field))
            return;
        QVariant key = arg(params, 1)->asVariant();
        // A signed 64-bit ID is turned into the unsigned type before the climb compares it. 5
        // stays 5, while -1 becomes 18446744073709551615, so it matches only a key that compares
        // equal to that large value.
        if (key.type() == QVariant::LongLong)
            key = QVariant(qulonglong(key.toLongLong()));
        result->setAsBoolean(ancestorChainHolds(field, key));
    }
};

class CKXPIsParentRecordFunc : public CKTBFunction {
public:
    // The reverse of IsChildRecord: the field names the upper record, and the ID names the one
    // that may lie below it.
    K_MODEL_FUNCTION_TEXTS("IsParentRecord", edtBoolean, "The judge parent field record function",
                           "pIDField: Field-parent key field, ID: Integer-child record`s id")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kTreeShapes, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        result->setAsBoolean(false);
        if (arg(params, 1)->isNull())
            return;
        const QVariant id = arg(params, 1)->asVariant();
        CKTBField *field = resolveFieldArgument(arg(params, 0));
        if (!isParentKeyField(field))
            return;
        CKTBRecord *owner = field->ownerRecord();
        // The ID is looked up in the table of the field's own record. An ID that no record has
        // gives false.
        CKTBRecord *descendant = owner->ownerTable() ? owner->ownerTable()->findRecordByKey(id) : nullptr;
        if (!descendant)
            return;
        // The climb starts at the lower record's parent key and looks for the upper record's ID.
        // For upper record 1 and ID 3, with 3 under 2 under 1, it compares 2, then 1, and gives
        // true. A record given its own ID is therefore not its own parent, unless the links run in
        // a circle.
        result->setAsBoolean(ancestorChainHolds(descendant->fieldAt(field->index()), owner->idValue()));
    }
};

class CKXPHasChildRecordFunc : public CKTBFunction {
public:
    // Answers from the index on the parent key and doesn't scan the table. A table without that
    // index gives false.
    K_MODEL_FUNCTION_TEXTS("HasChildRecord", edtBoolean, "Return whether the record has a child record record",
                           "pIDField: Field-Parent key field")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kChildShapes, count, params); }
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override
    {
        result->setAsBoolean(false);
        CKTBField *field = parentKeyArgument(count, params);
        if (!field)
            return;
        CKTBRecord *record = field->ownerRecord();
        CKTBIndexFiles *indexes = indexesOf(record);
        CKTBIndexFile *index = indexes ? indexes->findFile(field->schema()->fieldName()) : nullptr;
        // The parent key index is searched for this record's own ID. An entry under that value
        // means that some record names this one as its parent. The value stored in this record's
        // own parent key plays no part.
        if (index && index->find(record->idValue()))
            result->setAsBoolean(true);
    }
};

class CKXPHasBrotherRecordFunc : public CKTBFunction {
public:
    // Brothers are records that share the same parent key value, so here the index is searched for
    // the field's value and not for the record's ID.
    K_MODEL_FUNCTION_TEXTS("HasBrotherRecord", edtBoolean, "Return whether brother records exists",
                           "pIDField: Field-Parent key field")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kChildShapes, count, params); }
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override
    {
        result->setAsBoolean(false);
        CKTBField *field = parentKeyArgument(count, params);
        if (!field)
            return;
        CKTBIndexFiles *indexes = indexesOf(field->ownerRecord());
        CKTBIndexFile *index = indexes ? indexes->find(field->index()) : nullptr;
        if (!index)
            return;
        CKTBIndexTreeNode *node = index->find(providerOf(field)->asVariant());
        // The record itself stands under its parent key value, so one entry isn't enough. If only
        // record 2 has parent 1, the count is 1 and the answer false; once record 3 has parent 1
        // too, the count is 2 and the answer true.
        if (node && node->data && node->data->count() > 1)
            result->setAsBoolean(true);
    }
};

class CKXPHasDetailRecordFunc : public CKTBFunction {
public:
    // The second argument chooses between two roads: a Boolean is handed to the record's own
    // hasDetail, while a name leads to one detail table whose foreign key indexes are searched
    // here.
    K_MODEL_FUNCTION_TEXTS("HasDetailRecord", edtBoolean,
                           "Return whether the record has a detailed table record,if no the 2-nd parameter or the 2-nd "
                           "parameter is null, else represents the table itself",
                           "field: Field, tableName: KString-detail table name")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        // This set must be declared before the shapes, which copy it into both the call with one
        // argument and the call with two.
        static const TypeSet first = join(kProviders, {edtRecord, edtField});
        static const std::vector<Shape> shapes = {
            {first}, {first, {edtString, edtBoolean, edtBlob, edtStringProvider, edtBooleanProvider, edtBlobProvider}}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override
    {
        result->setAsBoolean(false);
        CKTBRecord *record = resolveRecordArgument(arg(params, 0));
        if (!record || !record->ownerTable())
            return;
        if (count == 2) {
            const uint8_t type = arg(params, 1)->dataType();
            // Must be decided before the argument is read as text, or a Boolean would be taken for
            // a table name.
            if (type == edtBoolean || type == edtBooleanProvider) {
                result->setAsBoolean(record->hasDetail(arg(params, 1)->asBoolean()));
                return;
            }
        }
        // Spaces around the name are dropped before it is split at the dot.
        const QString name = count == 2 ? arg(params, 1)->asString().trimmed() : QString();
        // Only the first dot divides the name. With "sales.orders", dot is 5, so left gives
        // "sales" and mid(6) gives "orders"; "a.b.c" splits into "a" and "b.c". Without a dot the
        // whole text is the table name and the database part is empty.
        const int dot = name.indexOf(QLatin1Char('.'));
        CKTBTable *detail = dot < 0 ? record->ownerTable()->findTable(QString(), name)
                                    : record->ownerTable()->findTable(name.left(dot), name.mid(dot + 1));
        CKTBTableSchema *own = record->tableSchema();
        // Without a schema there are no foreign keys to try, and without indexes nothing to
        // search, so either case answers false.
        if (!detail || !detail->schema() || !detail->indexFileList())
            return;
        const QVariant key = record->idValue();
        // Only foreign keys whose master is the record's table can name it.
        for (CKTBFieldSchema *fk : detail->schema()->foreignKeyFields()) {
            if (fk->masterTableSchema() != own)
                continue;
            // A foreign key without an index is passed over and its records aren't scanned, so a
            // detail record reachable only through it isn't reported.
            CKTBIndexFile *index = detail->indexFileList()->findFile(fk->fieldName());
            if (!index)
                continue;
            // findRecord returns a counted reference. Only its existence matters, so it is
            // released at once, and the first hit ends the search.
            if (IKTBRecord *found = index->findRecord(key)) {
                found->Release();
                result->setAsBoolean(true);
                return;
            }
        }
    }
};

// ---- value readers -----------------------------------------------------------------------------

#define K_VALUE_READER(Class, Name, Result, Description, Read, Write)                              \
    class Class : public CKXPProviderValueFunc {                                                  \
    public:                                                                                       \
        K_MODEL_FUNCTION_TEXTS(Name, Result, Description, "field: Field")                         \
        void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override            \
        {                                                                                         \
            result->Write(arg(params, 0)->Read());                                                \
        }                                                                                         \
    };

// Read and Write are method names, so the AsInteger line becomes result->setAsInteger(arg(params,
// 0)->asInteger()). Any conversion is done by the argument node. For each reader, the result type,
// the getter and the setter have to go together.
K_VALUE_READER(CKXPAsStringFunc, "AsString", edtString, "Return node string value", asString, setAsString)
K_VALUE_READER(CKXPAsIntegerFunc, "AsInteger", edtInteger, "Return node as integer value", asInteger, setAsInteger)
K_VALUE_READER(CKXPAsInt64Func, "AsInt64", edtInt64, "Return node as 64-bit integer value", asInt64, setAsInt64)
K_VALUE_READER(CKXPAsFloatFunc, "AsFloat", edtFloat, "Return node as float", asFloat, setAsFloat)
K_VALUE_READER(CKXPAsBooleanFunc, "AsBoolean", edtBoolean, "Return node as Boolean value", asBoolean, setAsBoolean)

class CKXPAsExprFunc : public CKXPProviderValueFunc {
public:
    // Returns the expression belonging to the provider behind the argument, not its value.
    K_MODEL_FUNCTION_TEXTS("AsExpression", edtString, "Return the node expression string", "field: Field")
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        IKXPNode *node = arg(params, 0);
        IKTBProvider *provider = nullptr;
        // A field object is its own provider, but it arrives through asInterface, so it can't go
        // through providerArgument, which accepts only provider types.
        if (node->dataType() == edtField) {
            CKTBField *field = heldObject<CKTBField>(node);
            provider = field ? providerOf(field) : nullptr;
        } else if (node->dataType() != edtData) {
            // An edtData argument is accepted by the base class shape but gets no provider here,
            // so it gives an empty string.
            provider = providerArgument(node);
        }
        result->setAsString(provider ? provider->expression() : QString());
    }
};

namespace {
// Unlike the shape in CKXPProviderValueFunc, this one leaves out edtData, so the functions using
// it receive a provider or a field.
const std::vector<Shape> kStoredFieldShapes = {{join(kProviders, {edtField})}};
} // namespace

class CKXPLookupFunc : public CKTBFunction {
public:
    K_MODEL_FUNCTION_TEXTS("Lookup", edtString, "Return Lookup Field Value", "field: Field")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kStoredFieldShapes, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // A provider that isn't a field passes the type test but resolves to null here, which
        // gives an empty text.
        CKTBField *field = resolveFieldArgument(arg(params, 0));
        // Pick lists have no items to show yet; the field's own text stands.
        result->setAsString(field ? providerOf(field)->asString() : QString());
    }
};

class CKXPDataIsNullFunc : public CKTBFunction {
public:
    // A field is asked for dataIsNull, whichever way it arrives, while other providers have only
    // isNull to ask. An argument that leads to no object counts as null.
    K_MODEL_FUNCTION_TEXTS("DataIsNull", edtBoolean, "Returns whether stored Data is null function",
                           "field: Field-field or macro")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kStoredFieldShapes, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        IKXPNode *node = arg(params, 0);
        if (node->dataType() == edtField) {
            CKTBField *field = heldObject<CKTBField>(node);
            // A field argument that holds no field answers true, and the test order keeps
            // dataIsNull from being called on it.
            result->setAsBoolean(!field || static_cast<IKTBField *>(field)->dataIsNull());
            return;
        }
        // The remaining accepted types are providers, so the provider's kind decides which
        // question to ask.
        IKTBProvider *provider = providerArgument(node);
        if (!provider)
            result->setAsBoolean(true);
        else if (provider->providerKind() == pkField)
            result->setAsBoolean(static_cast<IKTBField *>(dynamic_cast<CKTBField *>(provider))->dataIsNull());
        else
            result->setAsBoolean(provider->isNull());
    }
};

class CKXPExtStatusFunc : public CKTBFunction {
public:
    K_MODEL_FUNCTION_TEXTS("ExtStatus", edtBoolean, "Function to return the ExtStatus Field Value of store field",
                           "field: Field")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kStoredFieldShapes, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        CKTBField *field = resolveFieldArgument(arg(params, 0));
        // The result is the field's flag5. An argument without a field gives false, because the
        // second half is then not evaluated.
        result->setAsBoolean(field && static_cast<IKTBField *>(field)->flag5());
    }
};

// ---- navigation and evaluation ---------------------------------------------------------------

namespace {
// Writes an object result; a missing object leaves the result holding none.
void setObject(CKXPCustomData *result, IUnknown *object) { result->setAsInterface(object); }
} // namespace

class CKXPEvalExprFunc : public CKTBFunction {
public:
    // The result is edtData, as the type of the evaluated value isn't known until the expression
    // has run.
    K_MODEL_FUNCTION_TEXTS("EvalExpr", edtData, "The expression evaluation",
                           "value: Record[Table]-Record or Table type,ex: string-exprssion")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        static const std::vector<Shape> shapes = {{{edtRecord, edtTable}, kNames}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // The expression text is evaluated against the first argument, so the same text can give
        // another value for another record or table.
        const QString text = arg(params, 1)->asString();
        IKXPNode *first = arg(params, 0);
        // Stays null when the argument holds no object, and the result then holds none.
        IKXPData *value = nullptr;
        if (first->dataType() == edtRecord) {
            if (CKTBRecord *record = heldObject<CKTBRecord>(first))
                value = record->evalExpr(text);
        } else if (CKTBTable *table = heldObject<CKTBTable>(first)) {
            value = table->evalExpr(text);
        }
        // evalExpr's reference belongs to this method. If storing the value raises, the catch
        // block releases it before passing the exception on; otherwise the line after the block
        // does so. Exactly one of the two runs.
        try {
            setObject(result, value);
        } catch (...) {
            kSafeRelease(value);
            throw;
        }
        kSafeRelease(value);
    }
};

class CKXPFindDatabaseFunc : public CKTBFunction {
public:
    // A model argument without a model and a name that isn't found end alike: the result holds no
    // object, and no error is raised here.
    K_MODEL_FUNCTION_TEXTS("FindDatabase", edtDatabase, "Find database",
                           "model: Model-the model, dataBaseName: string-database name")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        static const std::vector<Shape> shapes = {{{edtModel}, kNames}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        CKTBModel *model = heldObject<CKTBModel>(arg(params, 0));
        setObject(result, intfOf(model ? model->findDatabase(arg(params, 1)->asString()) : nullptr));
    }
};

class CKXPFindTableFunc : public CKTBFunction {
public:
    // Searches a whole model or a single database, depending on the first argument.
    K_MODEL_FUNCTION_TEXTS("FindTable", edtTable, "The lookup table",
                           "dataBase:DataBase[Model]-database or model, tableName: string")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        static const std::vector<Shape> shapes = {{{edtModel, edtDatabase}, kNames}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        const QString name = arg(params, 1)->asString();
        IKXPNode *first = arg(params, 0);
        CKTBTable *table = nullptr;
        if (first->dataType() == edtModel) {
            // A model is searched with an empty database name, so only the table name is given.
            if (CKTBModel *model = heldObject<CKTBModel>(first))
                table = model->findTable(QString(), name, nullptr);
        } else if (CKTBDatabase *database = heldObject<CKTBDatabase>(first)) {
            // The cast picks the findTable of the engine side, which returns the CKTBTable that
            // intfOf needs.
            table = static_cast<CKTBDatabaseEngineOps *>(database)->findTable(name);
        }
        setObject(result, intfOf(table));
    }
};

class CKXPFindRecordFunc : public CKTBFunction {
public:
    // The second argument is the record's key, not its position in the table.
    K_MODEL_FUNCTION_TEXTS("FindRecord", edtRecord, "Search records", "table: Table, iD: Integer")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        static const std::vector<Shape> shapes = {
            {{edtTable},
             {edtInteger, edtString, edtGUID, edtUInt64, edtIntegerProvider, edtStringProvider, edtInt64Provider,
              edtGUIDProvider, edtUInt64Provider}}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        CKTBTable *table = heldObject<CKTBTable>(arg(params, 0));
        // The key is passed as a variant, so an integer, a string and a GUID reach the lookup in
        // their own types. A missing table is caught before the lookup, and the result then holds
        // no object.
        setObject(result, intfOf(table ? table->findRecordByKey(arg(params, 1)->asVariant()) : nullptr));
    }
};

class CKXPFindFieldFunc : public CKTBFunction {
public:
    // The type of the second argument decides how it is read: text types are field names, and the
    // others are positions.
    K_MODEL_FUNCTION_TEXTS("FindField", edtField, "Lookup Field",
                           "record: Record-record,index: Integer[fieldName: string]-index or field name")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        static const std::vector<Shape> shapes = {
            {{edtRecord},
             {edtInteger, edtString, edtInt64, edtBlob, edtGUID, edtUInt64, edtIntegerProvider, edtStringProvider,
              edtInt64Provider, edtBlobProvider, edtGUIDProvider, edtUInt64Provider}}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        CKTBRecord *record = heldObject<CKTBRecord>(arg(params, 0));
        IKXPNode *key = arg(params, 1);
        const uint8_t type = key->dataType();
        CKTBField *field = nullptr;
        if (record) {
            // The type alone decides, not the content: a string "3" looks for a field named 3,
            // while the integer 3 asks for the field at index 3.
            if (std::find(kNames.begin(), kNames.end(), type) != kNames.end())
                field = fieldNamed(record, key->asString());
            else
                field = record->fieldAt(key->asInteger());
        }
        setObject(result, intfOf(field));
    }
};

class CKXPGetRecordFunc : public CKTBFunction {
public:
    // Two kinds of nothing are told apart: an argument without a field sets the result to null,
    // while a field without an owner record gives a result that holds no object.
    K_MODEL_FUNCTION_TEXTS("GetRecord", edtRecord, "Return record", "field: Field")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return matchShapes(kStoredFieldShapes, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        CKTBField *field = resolveFieldArgument(arg(params, 0));
        if (!field)
            result->setIsNull(true);
        else
            setObject(result, intfOf(field->ownerRecord()));
    }
};

class CKXPGetTableFunc : public CKTBFunction {
public:
    // Starts from a record or a field and returns the owning table.
    K_MODEL_FUNCTION_TEXTS("GetTable", edtTable, "Return table", "record: Record[field: Field]-record or field")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        static const std::vector<Shape> shapes = {{join(kProviders, {edtRecord, edtField})}};
        return matchShapes(shapes, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        IKXPNode *node = arg(params, 0);
        CKTBRecord *record = nullptr;
        // Both branches only work out the record, and the table is then read in one place. A
        // record argument without a record, or any other argument without a field, gives a null
        // result.
        if (node->dataType() == edtRecord) {
            record = heldObject<CKTBRecord>(node);
            if (!record) {
                result->setIsNull(true);
                return;
            }
        } else {
            CKTBField *field = resolveFieldArgument(node);
            if (!field) {
                result->setIsNull(true);
                return;
            }
            record = field->ownerRecord();
        }
        // A record missing behind a field, or a record without a table, reaches this line and
        // leaves the result holding no object.
        setObject(result, intfOf(record ? record->ownerTable() : nullptr));
    }
};

// ---- table and record attributes -------------------------------------------------------------

#define K_TABLE_ATTRIBUTE(Class, Name, Result, Description, Params, Body)                          \
    class Class : public CKXPTableParamFunc {                                                     \
    public:                                                                                       \
        K_MODEL_FUNCTION_TEXTS(Name, Result, Description, Params)                                 \
        void evaluateTable(CKTBTable *table, CKXPCustomData *result) override { Body; }           \
    };

// Body is the whole statement of the method, with record and result in scope. A comma outside
// parentheses would split it into further macro arguments, so each body is kept to a single call.
#define K_RECORD_ATTRIBUTE(Class, Name, Result, Description, Body)                                 \
    class Class : public CKXPRecordParamFunc {                                                    \
    public:                                                                                       \
        K_MODEL_FUNCTION_TEXTS(Name, Result, Description, "record: Record")                       \
        void evaluateRecord(CKTBRecord *record, CKXPCustomData *result) override { Body; }        \
    };

// A table without a schema gives an empty name. The base class has already dealt with a missing
// table, so the body tests only the schema.
K_TABLE_ATTRIBUTE(CKXPGetPrimaryKeyNameFunc, "GetPrimaryKeyName", edtString, "Return primary key field name",
                  "table: Table",
                  result->setAsString(table->schema() ? table->schema()->primaryKeyFieldName() : QString()))
K_TABLE_ATTRIBUTE(CKXPGetRecordCountFunc, "GetRecordCount", edtInteger, "Return table records count", "table: Table",
                  result->setAsInteger(table->recordCount()))
K_TABLE_ATTRIBUTE(CKXPGetTableNameFunc, "GetTableName", edtString, "Return table name", "Table: Table- table object",
                  result->setAsString(static_cast<IKTBTable *>(static_cast<CKTBTableInterfacePart *>(table))->name()))
K_TABLE_ATTRIBUTE(CKXPGetTableTagFunc, "GetTableTag", edtInteger, "Return table tag", "table: Table",
                  result->setAsInteger(table->tag()))

K_RECORD_ATTRIBUTE(CKXPGetRecordIDFunc, "GetRecordID", edtInteger, "Return record ID",
                   result->setAsVariant(record->idValue()))
K_RECORD_ATTRIBUTE(CKXPGetRecordTagFunc, "GetRecordTag", edtInteger, "Return record tag",
                   result->setAsInteger(record->tag()))
K_RECORD_ATTRIBUTE(CKXPGetRecnoFunc, "GetRecno", edtInteger, "Return record NO", result->setAsInteger(record->recNo()))
K_RECORD_ATTRIBUTE(CKXPRecordIsLeafFunc, "RecordIsLeaf", edtBoolean, "Return whether record is a leaf node",
                   result->setAsBoolean(record->isLeaf(QString())))
K_RECORD_ATTRIBUTE(CKXPRecordIsRootFunc, "RecordIsRoot", edtBoolean, "Return whether record is a root node",
                   result->setAsBoolean(record->isRoot(QString())))
K_RECORD_ATTRIBUTE(CKXPGetRecordLevelFunc, "GetRecordLevel", edtInteger, "Return the level of node in the tree",
                   result->setAsInteger(record->level(QString())))

class CKXPCanDeleteFunc : public CKXPRecordParamFunc {
public:
    // Makes a trial run of the deletion: the records that would go are gathered, but none is
    // deleted, and the marks left on them are taken off again.
    K_MODEL_FUNCTION_TEXTS("CanDelete", edtBoolean, "The function judge whether records can be deleted",
                           "record: Record")
    void evaluateRecord(CKTBRecord *record, CKXPCustomData *result) override
    {
        // Set before the trial, so the bare return in the catch block already has its answer.
        result->setAsBoolean(false);
        CKTBRecordObjectList gathered(false);
        try {
            // Gathers the records that the deletion would take and raises an exception if the
            // deletion is refused.
            record->collectForDeletion(&gathered);
        } catch (...) {
            return; // a refused deletion answers false; the check has cleared its marks
        }
        // Clears only the lowest bit of each mark, so 5 becomes 4 and 4 stays 4. Without this
        // loop, merely asking would leave the records marked, and clearing the whole value would
        // lose the other bits.
        for (int i = 0; i < gathered.count(); ++i)
            gathered.at(i)->setDeleteMark(gathered.at(i)->deleteMark() & ~1u);
        // Reached only when the gathering ended without an exception and the marks have been
        // cleared.
        result->setAsBoolean(true);
    }
};

// ---- factories in registration order ---------------------------------------------------------

K_MODEL_FUNCTION_FACTORY(CKXPIsChildRecordFunc)
K_MODEL_FUNCTION_FACTORY(CKXPIsParentRecordFunc)
K_MODEL_FUNCTION_FACTORY(CKXPHasDetailRecordFunc)
K_MODEL_FUNCTION_FACTORY(CKXPHasChildRecordFunc)
K_MODEL_FUNCTION_FACTORY(CKXPHasBrotherRecordFunc)
K_MODEL_FUNCTION_FACTORY(CKXPAsStringFunc)
K_MODEL_FUNCTION_FACTORY(CKXPAsIntegerFunc)
K_MODEL_FUNCTION_FACTORY(CKXPAsInt64Func)
K_MODEL_FUNCTION_FACTORY(CKXPAsFloatFunc)
K_MODEL_FUNCTION_FACTORY(CKXPAsBooleanFunc)
K_MODEL_FUNCTION_FACTORY(CKXPAsExprFunc)
K_MODEL_FUNCTION_FACTORY(CKXPLookupFunc)
K_MODEL_FUNCTION_FACTORY(CKXPDataIsNullFunc)
K_MODEL_FUNCTION_FACTORY(CKXPExtStatusFunc)
K_MODEL_FUNCTION_FACTORY(CKXPEvalExprFunc)
K_MODEL_FUNCTION_FACTORY(CKXPFindDatabaseFunc)
K_MODEL_FUNCTION_FACTORY(CKXPFindTableFunc)
K_MODEL_FUNCTION_FACTORY(CKXPFindRecordFunc)
K_MODEL_FUNCTION_FACTORY(CKXPFindFieldFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetRecordFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetTableFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetPrimaryKeyNameFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetRecordCountFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetTableNameFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetTableTagFunc)
K_MODEL_FUNCTION_FACTORY(CKXPCanDeleteFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetRecordIDFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetRecordTagFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetRecnoFunc)
K_MODEL_FUNCTION_FACTORY(CKXPRecordIsLeafFunc)
K_MODEL_FUNCTION_FACTORY(CKXPRecordIsRootFunc)
K_MODEL_FUNCTION_FACTORY(CKXPGetRecordLevelFunc)

bool ktbIsModelFunction(IUnknown *function)
{
    void *out = nullptr;
    // A null function and one that doesn't know the interface both give false. Asking through
    // QueryInterface is needed because CKTBFunction inherits IKTBFunction privately, so outside
    // code can't simply convert the pointer.
    if (!function || function->QueryInterface(IID_IKTBFunction, &out) != S_OK || !out)
        return false;
    auto *model = static_cast<IKTBFunction *>(out);
    // The answer is read before Release, since the interface pointer must not be used after its
    // reference is given back.
    const bool result = model->isModelFunction();
    model->Release();
    return result;
}

// Gives a new factory for each position from 0 to 31 and null for others, so a caller can count up
// from 0 until it gets null. Nothing here keeps a pointer to the factory.
IKXPFunctionBaseFactory *ktbCreateModelFunctionFactory(int position)
{
    // The numbers follow the order of the factory list above. A new function needs its class, a
    // factory line and a case here. Inserting one in the middle shifts the positions after it, and
    // a gap in the numbers would stop a caller that counts until null.
    switch (position) {
    case 0: return new CKXPIsChildRecordFuncFactory;
    case 1: return new CKXPIsParentRecordFuncFactory;
    case 2: return new CKXPHasDetailRecordFuncFactory;
    case 3: return new CKXPHasChildRecordFuncFactory;
    case 4: return new CKXPHasBrotherRecordFuncFactory;
    case 5: return new CKXPAsStringFuncFactory;
    case 6: return new CKXPAsIntegerFuncFactory;
    case 7: return new CKXPAsInt64FuncFactory;
    case 8: return new CKXPAsFloatFuncFactory;
    case 9: return new CKXPAsBooleanFuncFactory;
    case 10: return new CKXPAsExprFuncFactory;
    case 11: return new CKXPLookupFuncFactory;
    case 12: return new CKXPDataIsNullFuncFactory;
    case 13: return new CKXPExtStatusFuncFactory;
    case 14: return new CKXPEvalExprFuncFactory;
    case 15: return new CKXPFindDatabaseFuncFactory;
    case 16: return new CKXPFindTableFuncFactory;
    case 17: return new CKXPFindRecordFuncFactory;
    case 18: return new CKXPFindFieldFuncFactory;
    case 19: return new CKXPGetRecordFuncFactory;
    case 20: return new CKXPGetTableFuncFactory;
    case 21: return new CKXPGetPrimaryKeyNameFuncFactory;
    case 22: return new CKXPGetRecordCountFuncFactory;
    case 23: return new CKXPGetTableNameFuncFactory;
    case 24: return new CKXPGetTableTagFuncFactory;
    case 25: return new CKXPCanDeleteFuncFactory;
    case 26: return new CKXPGetRecordIDFuncFactory;
    case 27: return new CKXPGetRecordTagFuncFactory;
    case 28: return new CKXPGetRecnoFuncFactory;
    case 29: return new CKXPRecordIsLeafFuncFactory;
    case 30: return new CKXPRecordIsRootFuncFactory;
    case 31: return new CKXPGetRecordLevelFuncFactory;
    default: return nullptr;
    }
}
