// How a record follows its relations (masters through foreign keys, parents of a tree, detail
// records, owners of nested tables), evaluates compiled expressions with itself as variable
// source, and gathers what its deletion takes along.
#include "kconvert.h"
#include "ki18n.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbkeyvalues.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbnestedtable.h"
#include "ktbpropertytable.h"
#include "ktbrecord.h"
#include "ktbrecordrelations.h"
#include "ktbrecordstream.h"
#include "ktbrefchecks.h"
#include "ktbruledefs.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "ktbproviderdata.h"
#include "ktbmacrodefs.h"
#include "ktbmacroconditionparser.h"
#include "ktbvariables.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include "kxpprogram.h"
#include "kxpoperatornodeinterfaces.h"
#include <QSet>
#include <memory>

namespace {
// The two %s are filled one at a time by level(): first the table name, then the ID of the record
// that was met twice.
constexpr const char *kParentChainCircular = "Parent chain of Table[%s] returns to the record with ID %s";

// A null schema gives a null table, so callers can chain schema lookups and test just the final
// table pointer.
CKTBTable *tableOfSchema(CKTBTableSchema *schema) { return schema ? schema->tableObject() : nullptr; }

// Decides whether a foreign key value and a master key value mean the same record when no index is
// used.
bool sameKey(const QVariant &a, const QVariant &b)
{
    // Two nulls do not match each other either: a record with an empty foreign key must not turn
    // up as a detail of a record whose ID is still null.
    if (a.isNull() || b.isNull())
        return false;
    // The text comparison lets keys of different variant types meet, for example the integer 5 and
    // the string "5".
    return a == b || a.toString() == b.toString();
}

} // namespace

namespace KTBRelations {
// The records of table whose field fs holds key: through the field's index outside the
// loading level, else by a scan.
void recordsHolding(CKTBTable *table, CKTBFieldSchema *fs, const QVariant &key, std::vector<CKTBRecord *> &out)
{
    // A null table is an ordinary input here, since callers pass the results of tableOfSchema and
    // nestedTable unchecked. Nothing is then added to out.
    if (!table || !fs)
        return;
    // Without an index list, or without an index for this field, control falls through to the
    // scan. Both roads add to out without clearing it, which detailRecords relies on when it calls
    // this once per nested table.
    if (table->mode() != CKTBTable::mdLoading)
        if (CKTBIndexFiles *indexes = table->indexFileList())
            if (CKTBIndexFile *index = indexes->find(fs->index())) {
                index->collectRecords(key, out);
                // Leaving here keeps the scan from adding the same records a second time.
                return;
            }
    CKTBRecordObjectList &records = table->recordVector();
    // isFieldNull goes through checkedSlot, so a record whose key slot is marked Invalid raises
    // here instead of being passed over.
    for (int i = 0; i < records.count(); ++i)
        if (!records[i]->isFieldNull(fs) && sameKey(records[i]->fieldAsVariant(fs), key))
            out.push_back(records[i]);
}

// The detail records that a foreign key relates to the master key: in the key's own table, or
// for a key of a nested table schema in every nested table of that field.
void detailRecords(CKTBFieldSchema *key, const QVariant &masterKey, std::vector<CKTBRecord *> &out)
{
    CKTBTableSchema *schema = key->tableSchemaObject();
    if (!schema)
        return;
    // A schema with an owner field describes nested tables: there is one such table in each holder
    // record, not a single table that could be searched once.
    CKTBFieldSchema *ownerField = schema->ownerFieldSchemaObject();
    if (!ownerField) {
        recordsHolding(tableOfSchema(schema), key, masterKey, out);
        return;
    }
    CKTBTable *holder = tableOfSchema(ownerField->tableSchemaObject());
    if (!holder)
        return;
    CKTBRecordObjectList &records = holder->recordVector();
    // Matches are appended in holder order: three holders with 2, 0 and 1 matching rows add 3
    // records. A holder without a nested table passes null, which recordsHolding accepts.
    for (int i = 0; i < records.count(); ++i)
        recordsHolding(records[i]->nestedTable(ownerField), key, masterKey, out);
}

} // namespace KTBRelations

namespace {
using KTBRelations::detailRecords;
using KTBRelations::recordsHolding;

// The record a path step leads to from record: an empty step to the owner record of a nested
// table, a foreign key to its master.
CKTBRecord *stepFrom(CKTBRecord *record, CKTBSchemaDef *step)
{
    if (!record)
        return nullptr;
    // A null step in a path means one level up, from a row of a nested table to the record that
    // holds that table.
    if (!step) {
        CKTBTable *table = record->ownerTable();
        return table ? table->ownerRecord() : nullptr;
    }
    // A step that is neither null nor a foreign key field leads nowhere; the null result ends the
    // walk in walkSteps.
    CKTBFieldSchema *key = step->asFieldSchema();
    return key && key->fieldKind() == fkForeignKey ? record->masterRecordOf(key) : nullptr;
}

// Follows the steps of a reference beginning at position from. Callers that have already made the
// first step by other means pass 1: with 3 steps, steps 1 and 2 are then walked. If from is at or
// past the end, the starting record itself is the answer.
CKTBRecord *walkSteps(CKTBRecord *record, CKTBRefInfo *ref, int32_t from)
{
    // The loop stops at the first null record, so an empty foreign key halfway along makes the
    // whole path end in null.
    for (int32_t i = from; record && i < ref->stepCount(); ++i)
        record = stepFrom(record, ref->pathField(i));
    return record;
}

// The count is tested before position 0 is asked for, so an empty table gives null, as a missing
// one does.
CKTBRecord *firstRecord(CKTBTable *table)
{
    return table && table->recordVector().count() > 0 ? table->recordAt(0) : nullptr;
}

// A missing, invalid or null result counts as false. For delete rules this means that a condition
// which cannot be decided refuses the deletion.
bool isTrue(IKXPData *result) { return result && !result->isInvalid() && !result->isNull() && result->asBoolean(); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Masters and parents

CKTBRecord *CKTBRecord::masterRecordOf(CKTBFieldSchema *key)
{
    // An empty key has no master. A key slot marked Invalid does not end here quietly: isFieldNull
    // raises for it.
    if (!key || isFieldNull(key))
        return nullptr;
    CKTBTableSchema *masterSchema = key->masterTableSchema();
    // A key that points back into its own schema is looked up in the table this record stands in.
    // For rows of a nested table one schema serves many tables, so the schema's own table object
    // would be the wrong place to search.
    CKTBTable *master = masterSchema == tableSchema() ? ownerTable() : tableOfSchema(masterSchema);
    if (!master)
        return nullptr;
    CKTBFieldSchema *pk = masterSchema->primaryKeyFieldSchema();
    // The category tested is that of the master's primary key, while the value is read from the
    // foreign key. Both must be of integer category, because fieldAsInteger raises for any other
    // slot type.
    if (pk && pk->valueCategory() == dcInteger)
        return master->findRecordByID(fieldAsInteger(key));
    return master->findRecordByKey(fieldAsVariant(key));
}

// Picks the field that links a record to its parent in the same table. No such field in the schema
// gives null, an empty name gives the first one, and a name that matches none of them raises.
CKTBFieldSchema *CKTBRecord::parentKey(const QString &name)
{
    CKTBTableSchema *schema = tableSchema();
    const std::vector<CKTBFieldSchema *> keys = schema ? schema->selfForeignKeyFields() : std::vector<CKTBFieldSchema *>();
    if (keys.empty())
        return nullptr;
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return keys.front();
    // Names are compared without regard to case, after the surrounding spaces have been cut.
    for (CKTBFieldSchema *key : keys)
        if (key->fieldName().compare(wanted, Qt::CaseInsensitive) == 0)
            return key;
    ktbErrorFmt(getKTBi18nStr(KTBMsg::NotForeignKeyField), wanted, KTBCode::NotForeignKeyField);
}

// Counts the masters above this record along the parent key. A record without a parent is at level
// 0, its child at 1, a grandchild at 2. Without a parent key in the schema the first
// masterRecordOf call gives null and the result is 0.
int32_t CKTBRecord::level(const QString &parentFieldName)
{
    CKTBFieldSchema *key = parentKey(parentFieldName);
    int32_t count = 0;
    // The set starts with this record, so a record that is its own parent is caught on the first
    // step.
    QSet<CKTBRecord *> seen{this};
    for (CKTBRecord *parent = masterRecordOf(key); parent; parent = parent->masterRecordOf(key)) {
        // Stored data may close a parent chain; the walk stops there instead of circling.
        if (seen.contains(parent)) {
            // The message is filled in two passes. Passing a literal %s as the second value keeps
            // the second placeholder alive until the record's ID is put there by the next call.
            QString message = format(getKTBi18nStr(kParentChainCircular), ownerTable()->name(), QStringLiteral("%s"));
            ktbRecordError(format(message, parent->idValue().toString(), QStringLiteral("%s")), this,
                           KTBCode::CircularForeignKeyValue);
        }
        seen.insert(parent);
        ++count;
    }
    return count;
}

// A record is a leaf when no record of the same table names its ID in the parent key. A table
// without a parent key consists of leaves only. A record that is its own parent counts as its own
// child and so is not a leaf.
bool CKTBRecord::isLeaf(const QString &parentFieldName)
{
    CKTBFieldSchema *key = parentKey(parentFieldName);
    if (!key)
        return true;
    std::vector<CKTBRecord *> children;
    recordsHolding(ownerTable(), key, idValue(), children);
    return children.empty();
}

// Tests just whether the parent key is empty. A key that holds an ID with no matching record makes
// this false, although level() gives 0 for the same record.
bool CKTBRecord::isRoot(const QString &parentFieldName)
{
    CKTBFieldSchema *key = parentKey(parentFieldName);
    return !key || isFieldNull(key);
}

// Tells whether other records point at this one. By default just the restricting relations count,
// those that would block a deletion; includeAll adds the cascading ones, whose details would be
// deleted along with this record.
bool CKTBRecord::hasDetail(bool includeAll)
{
    CKTBTableSchema *schema = tableSchema();
    if (!schema)
        return false;
    const QVariant key = idValue();
    for (CKTBFieldSchema *detail : schema->detailForeignKeyFields()) {
        if (detail->cascadeDelete() && !includeAll)
            continue;
        // A fresh vector for each key, because detailRecords appends. The search ends with the
        // first key that has a detail.
        std::vector<CKTBRecord *> found;
        detailRecords(detail, key, found);
        if (!found.empty())
            return true;
    }
    return false;
}

// Raises if the field at index is not a foreign key, but returns null if the key is empty or no
// master is found. Callers must keep these two outcomes apart.
IKTBRecord *CKTBRecord::masterRecord(int32_t index)
{
    CKTBFieldSchema *fs = schemaAt(index);
    if (!fs || fs->fieldKind() != fkForeignKey)
        ktbFieldSchemaError(getKTBi18nStr(KTBMsg::NotForeignKeyMaster), fs, KTBCode::NotForeignKeyMaster);
    CKTBRecord *master = masterRecordOf(fs);
    if (!master)
        return nullptr;
    // One reference is counted for the caller, who has to release it.
    master->AddRef();
    return static_cast<IKTBRecord *>(master);
}

// ---------------------------------------------------------------------------------------------
// References and paths

CKTBRecord *CKTBRecord::resolveRecord(CKTBRefInfo *ref)
{
    // Turns a reference into the record it means, seen from this record. refTableKind decides
    // where the walk starts: here, at the owner of the nested table, in a property table, or at
    // the first record of another table. Null means that no record is reached, which callers treat
    // as an empty value.
    CKTBTableSchema *schema = tableSchema();
    if (!ref || !schema)
        return nullptr;
    switch (refTableKind(schema, ref)) {
    case 1: return this;
    case 2:
    case 4: return walkSteps(this, ref, 0);
    case 3: {
        CKTBTable *table = ownerTable();
        // From a row of a nested table the walk starts at the owner record, which takes the place
        // of step 0; hence it continues at step 1. In other tables step 0 is a real step and is
        // walked from this record.
        if (table && table->tableKind() == tkNestedTable)
            return walkSteps(table->ownerRecord(), ref, 1);
        return walkSteps(this, ref, 0);
    }
    // This case follows no path: the table of the reference's schema gives its record directly.
    case 5: return ktbPropertyTableRecord(tableOfSchema(ref->schema()));
    case 6: {
        // Step 1 names the field whose schema tells which table to start in. With fewer than two
        // steps, or if step 1 is not a field, there is no table and the result is null.
        auto *field = ref->stepCount() > 1 ? dynamic_cast<CKTBFieldSchema *>(ref->pathField(1)) : nullptr;
        CKTBTable *table = field ? tableOfSchema(field->tableSchemaObject()) : nullptr;
        // The walk begins with that same step 1, now read from the first record of its table. An
        // empty table gives null.
        return walkSteps(firstRecord(table), ref, 1);
    }
    default: return nullptr;
    }
}

// Finds the table a reference means. A schema that is not nested has one table, whatever the path
// says; for a nested one the path decides which record's copy is meant.
CKTBTable *CKTBRecord::resolveTable(CKTBRefInfo *ref)
{
    CKTBTableSchema *target = ref ? ref->schema() : nullptr;
    if (!target)
        return nullptr;
    // Without steps, the record's own schema means the very table it stands in. For a nested row
    // this is the table inside its owner record, so the test has to come before the general
    // lookups below.
    if (target == tableSchema() && ref->stepCount() == 0)
        return ownerTable();
    CKTBFieldSchema *ownerField = target->ownerFieldSchemaObject();
    if (!ownerField)
        return tableOfSchema(target);
    // No steps and a nested target: the table is the one this record itself holds in that field.
    if (ref->stepCount() == 0)
        return nestedTable(ownerField);
    // The record the path reaches holds the nested table: the walk ends at its owner schema.
    ref->setSchema(ownerField->tableSchemaObject());
    CKTBRecord *holder = nullptr;
    // The schema of the caller's reference is changed for the duration of this call, so it must be
    // put back on both exits. Otherwise the next use of the same reference would resolve against
    // the owner schema.
    try {
        holder = resolveRecord(ref);
    } catch (...) {
        ref->setSchema(target);
        throw;
    }
    ref->setSchema(target);
    // If the path ends at no record, there is no nested table either.
    return holder ? holder->nestedTable(ownerField) : nullptr;
}

// Splits a path into the record it reaches and the position of its last field. A null record
// always comes with index -1. A record may also come with -1, when the record was reached but has
// no field of that name, so callers have to test both.
CKTBRecord *CKTBRecord::resolveFieldPath(const QString &path, int32_t &index)
{
    index = -1;
    const QString text = path.trimmed();
    CKTBTableSchema *schema = tableSchema();
    if (text.isEmpty() || !schema)
        return nullptr;
    // A name without a dot belongs to this record; no route has to be worked out.
    if (!text.contains(QLatin1Char('.'))) {
        CKTBFieldSchema *fs = schema->fieldSchemaList()->findField(text);
        index = fs ? fs->index() : -1;
        return this;
    }
    const QStringList parts = text.split(QLatin1Char('.'));
    // Paths whose steps before the last part all begin with ~, such as ~A.~B.C, are walked
    // directly over foreign keys. One step without the ~ sends the whole path to the schema's own
    // reference parsing below.
    bool keySteps = true;
    for (int i = 0; i + 1 < parts.size(); ++i)
        keySteps = keySteps && parts[i].trimmed().startsWith(QLatin1Char('~'));
    if (keySteps) {
        CKTBRecord *record = this;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            CKTBTableSchema *current = record->tableSchema();
            // Cuts the ~ and any spaces around it, so "~ A" names the field A.
            CKTBFieldSchema *key = current ? current->fieldSchemaList()->findField(parts[i].trimmed().mid(1).trimmed())
                                           : nullptr;
            // An unknown name, a field that is no foreign key, an empty key and a missing master
            // all end the walk with null, while index still holds -1.
            record = key && key->fieldKind() == fkForeignKey ? record->masterRecordOf(key) : nullptr;
            if (!record)
                return nullptr;
        }
        CKTBFieldSchema *fs = record->tableSchema()->fieldSchemaList()->findField(parts.last().trimmed());
        index = fs ? fs->index() : -1;
        return record;
    }
    // Other forms of path are parsed by the schema. The reference belongs to this function and has
    // to live until resolveRecord has used it.
    std::unique_ptr<CKTBRefVarInfoEx> ref(schema->createRefInfo(text));
    CKTBFieldSchema *fs = ref && ref->schema() ? ref->schema()->fieldSchemaList()->findField(ref->name()) : nullptr;
    if (!fs)
        return nullptr;
    CKTBRecord *record = resolveRecord(ref.get());
    // The position is reported only together with a record, which keeps index at -1 when the walk
    // fails.
    if (record)
        index = fs->index();
    return record;
}

CKTBField *CKTBRecord::findFieldByPath(const QString &path)
{
    int32_t index = -1;
    CKTBRecord *record = resolveFieldPath(path, index);
    // Both tests are needed: a known record with an unknown field name comes back as index -1.
    return record && index >= 0 ? record->fieldAt(index) : nullptr;
}

// The interface form of findFieldByPath: the same field, with one reference counted for the
// caller.
IKTBField *CKTBRecord::fieldByPath(const QString &path)
{
    CKTBField *field = findFieldByPath(path);
    if (!field)
        return nullptr;
    IKTBField *result = field;
    result->AddRef();
    return result;
}

// Here the path as a whole leads to a record and has no field name at its end. The caller gets one
// counted reference, or null if the path reaches nothing.
IKTBRecord *CKTBRecord::recordByPath(const QString &path)
{
    CKTBTableSchema *schema = tableSchema();
    std::unique_ptr<CKTBRefInfo> ref(schema ? schema->resolveRefInfo(path, true, true) : nullptr);
    CKTBRecord *record = ref ? resolveRecord(ref.get()) : nullptr;
    if (!record)
        return nullptr;
    record->AddRef();
    return static_cast<IKTBRecord *>(record);
}

// The path first leads from this record to a start record; from there the search climbs by the
// path's last foreign key. The result is true if other is the start record or lies above it. With
// the chain 4 to 3 to 2 to 1 and a path from 4 to 3, other = 1 gives true and other = 4 gives
// false.
bool CKTBRecord::isAncestorOf(IKTBRecord *other, const QString &path)
{
    CKTBTableSchema *schema = tableSchema();
    if (!other || !schema)
        return false;
    std::unique_ptr<CKTBRefInfo> ref(schema->resolveRefInfo(path, true, true));
    CKTBRecord *record = ref ? resolveRecord(ref.get()) : nullptr;
    // An object that implements the interface without being a CKTBRecord cannot be compared and
    // gives false.
    auto *target = dynamic_cast<CKTBRecord *>(other);
    if (!record || !target)
        return false;
    if (record == target)
        return true;
    // Climbing makes sense just within one table, and without steps there is no key to climb by.
    if (record->ownerTable() != target->ownerTable() || ref->stepCount() == 0)
        return false;
    // If the last step is not a field, key is null, masterRecordOf(nullptr) returns null and the
    // loop below does not run.
    auto *key = dynamic_cast<CKTBFieldSchema *>(ref->pathField(ref->stepCount() - 1));
    QSet<CKTBRecord *> seen{record};
    for (CKTBRecord *r = record->masterRecordOf(key); r; r = r->masterRecordOf(key)) {
        if (r == target)
            return true;
        if (seen.contains(r))
            return false; // a closed chain does not reach other
        seen.insert(r);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

namespace {
// The stored value straight from the slot, as the record's typed readers give it, for the
// slot forms where that is plain; false leaves the read to them (they raise what they raise).
bool readSlotForProgram(const uint8_t *s, CKTBFieldSchema *fs, uint8_t varType, uint8_t read, KXPProgram::Reg &r)
{
    using ktbslot::valueAt;
    // Invalid is tested before Null, so a slot with both flags counts as invalid. Zeroing the
    // value for null gives the program a defined number to look at.
    if (s[0] & KTBSlot::Invalid) {
        r.action = KXPProgram::actInvalid;
        return true;
    }
    if (s[0] & KTBSlot::Null) {
        r.action = KXPProgram::actNull;
        r.i = 0;
        return true;
    }
    int64_t whole = 0;
    double real = 0;
    bool isReal = false;
    // The widths read here must agree with those storeInteger writes. dtShortInt is held in 16
    // bits although its range is that of 8.
    switch (ktbslot::slotType(fs)) {
    case dtLongInt: whole = valueAt<int32_t>(s); break;
    case dtShortInt:
    case dtSmallInt: whole = valueAt<int16_t>(s); break;
    case dtByte: whole = valueAt<uint8_t>(s); break;
    case dtWord: whole = valueAt<uint16_t>(s); break;
    case dtInt64:
        // An integer provider reads only integer-category fields (the record would refuse).
        if (varType == edtIntegerProvider)
            return false;
        whole = valueAt<int64_t>(s);
        break;
    // Fractional slots are served for float reads alone; for whole-number reads or integer
    // providers the typed readers decide.
    case dtDouble:
    case dtDecimal:
    case dtDateTime:
        if (varType == edtIntegerProvider || varType == edtInt64Provider || read != KXPProgram::rdFloat)
            return false;
        real = valueAt<double>(s);
        isReal = true;
        break;
    // Texts, booleans, blobs and the remaining types go back to the typed readers. The register
    // has not been touched on any road that returns false.
    default: return false;
    }
    r.action = KXPProgram::actValue;
    switch (read) {
    case KXPProgram::rdFloat: r.f = isReal ? real : double(whole); break;
    // A 64-bit value is cut to its low 32 bits and widened again: 4294967301 becomes 5.
    // readForProgram does the same on its slower road, so both give one answer.
    case KXPProgram::rdInteger: r.i = int64_t(int32_t(whole)); break;
    default: r.i = whole; break;
    }
    return true;
}

// Reads the fields an expression's compiled program binds straight from the records they
// live in, as the provider values the record would hand the expression would read them: no
// field object, provider binding or lock per variable.
class RecordFieldReader final : public KXPVarReader {
public:
    RecordFieldReader(CKTBRecord *record, CKTBParser *parser)
        : m_record(record), m_parser(parser), m_own(record->tableSchema())
    {
    }

    // Returning false hands the variable back to the ordinary provider route; returning true means
    // the register is filled, also when it holds null or invalid.
    bool readVar(int32_t slot, uint8_t varType, uint8_t read, KXPProgram::Reg &r) override
    {
        // The slot number is a position in the parser's list of references, so the reader must be
        // used with the parser the program's slots refer to.
        if (slot < 0 || slot >= m_parser->refInfoCount())
            return false;
        CKTBRefVarInfo *ref = m_parser->refVarInfos(slot);
        // References to models, tables, records, parameters, variables and macros are not read
        // here; onQueryVarValue has cases for them.
        if (ref->kind() != rkField)
            return false;
        CKTBFieldSchema *fs = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
        // A field of the record's own is the common case and needs no route.
        CKTBTableSchema *own = m_own;
        CKTBRecord *record = ref->stepCount() == 0 && own && ref->schema() == own ? m_record
                                                                                  : m_record->resolveRecord(ref);
        if (!record || !fs) {
            // The value stays without a provider: null.
            r.action = KXPProgram::actNull;
            r.i = 0;
            return true;
        }
        // The schema is passed along so that readForProgram can check that the field belongs to
        // the record that was reached.
        return record->readForProgram(fs, record == m_record ? own : record->tableSchema(), varType, read, r);
    }

private:
    // Both pointers are borrowed. The reader is built on the stack for one evaluation and must not
    // outlive the record or the parser.
    CKTBRecord *m_record;
    CKTBParser *m_parser;
    // The record's table schema, asked once per evaluation.
    CKTBTableSchema *m_own;
};
} // namespace

bool CKTBRecord::readForProgram(CKTBFieldSchema *fs, CKTBTableSchema *schema, uint8_t varType, uint8_t read,
                                KXPProgram::Reg &r)
{
    // Anything else the record's field object would answer differently is left to it.
    const int dataType = fs->dataType();
    // A field of another schema must be refused: its offset says nothing about this record's value
    // block. Table fields have no scalar value, and some pairs of provider and read kind are not
    // answered at all.
    if (dataType == dtTable || fs->tableSchemaObject() != schema ||
        !CKTBParser::providerFieldReads(varType, dataTypeCategory(KTBDataType(dataType)), read))
        return false;
    // peekSlot is used because slot() would report a change to the table for a mere read. If the
    // quick read declines, the typed readers below take over.
    if (const uint8_t *s = peekSlot(fs))
        if (readSlotForProgram(s, fs, varType, read, r))
            return true;
    // Must come before isFieldNull, which raises for an invalid slot.
    if (isInvalid(fs)) {
        r.action = KXPProgram::actInvalid;
        return true;
    }
    if (isFieldNull(fs)) {
        r.action = KXPProgram::actNull;
        r.i = 0;
        return true;
    }
    r.action = KXPProgram::actValue;
    const bool wide = varType == edtInt64Provider;
    switch (read) {
    // The value passes through the provider's own type before it becomes a double, so that type's
    // reader decides which fields are refused.
    case KXPProgram::rdFloat:
        if (varType == edtIntegerProvider)
            r.f = double(fieldAsInteger(fs));
        else if (wide)
            r.f = double(fieldAsInt64(fs));
        else
            r.f = fieldAsFloat(fs);
        break;
    case KXPProgram::rdInteger:
        r.i = wide ? int64_t(int32_t(fieldAsInt64(fs))) : int64_t(fieldAsInteger(fs));
        break;
    default: r.i = fieldAsInt64(fs); break;
    }
    return true;
}

// Evaluates a compiled expression with this record as the source of its variables. The reader and
// the event handler are installed for the one evaluation and removed on both exits. The returned
// data belongs to the parser, with no reference added, and is lost with it unless the caller
// counts one.
IKXPData *CKTBRecord::evaluateParser(CKTBParser *parser)
{
    IKXPParser *engineParser = parser ? parser->engineParser() : nullptr;
    if (!engineParser)
        return nullptr;
    CKTBTable *table = ownerTable();
    CKTBContext *context = table ? table->context() : nullptr;
    // While the model keeps its stored values instead of recalculating, an expression already
    // evaluated answers with its last result, except while the model switches modes.
    if (context && context->isRecalcDisabled() && !context->switchingMode()) {
        // A parser that has no assigned result yet is evaluated even while recalculation is off.
        IKXPData *last = parser->value();
        if (last && last->isAssigned())
            return last;
    }
    // held stays null if there is no context or the thread already has a provider hold. Every
    // endHold below depends on it, so begin and end remain paired.
    CKTBTempProviderList *held = context && !ktbThreadProviderHold() ? context->tempProviders() : nullptr;
    if (held)
        held->beginHold();
    // A compiled program reads the parser's plain field references through the reader.
    CKXPParser *engineObject = parser->engineParserObj();
    engineObject->setVarSource(parser);
    RecordFieldReader reader(this, parser);
    // The new reader lives in this stack frame. Putting the former one back on every exit keeps
    // the engine from holding a pointer to a dead object.
    KXPVarReader *previousReader = engineObject->varReader();
    engineObject->setVarReader(&reader);
    CKTBRecordVarValueEvent varValues(this);
    try {
        engineParser->setOnQueryVarValue(&varValues);
        // The parser travels as the context pointer and comes back as the context argument of
        // onQueryVarValue.
        engineParser->setQueryVarValueContext(parser);
        engineParser->evaluate(nullptr, nullptr, nullptr);
    } catch (...) {
        engineObject->setVarReader(previousReader);
        engineParser->setOnQueryVarValue(nullptr);
        if (held)
            held->endHold();
        throw;
    }
    engineObject->setVarReader(previousReader);
    engineParser->setOnQueryVarValue(nullptr);
    if (held)
        held->endHold();
    return parser->value();
}

// Runs a shared program with the reader alone: no event handler is installed and no provider hold
// is begun here. Unlike evaluateParser it needs a parser that is not null, because the reader uses
// it unchecked.
IKXPData *CKTBRecord::evaluateShared(CKTBParser *parser, CKTBSharedProgram *program)
{
    CKTBTable *table = ownerTable();
    CKTBContext *context = table ? table->context() : nullptr;
    // The last result a model that does not recalculate answers with is the parser's own.
    if (context && context->isRecalcDisabled() && !context->switchingMode())
        return nullptr;
    RecordFieldReader reader(this, parser);
    return ktbRunShared(program, &reader);
}

// No condition, or one that gives null or an invalid value, does not match.
bool CKTBRecord::matches(CKTBParser *condition) { return isTrue(evaluateParser(condition)); }

// Supplies the value of one variable during evaluateParser. The model, database and table come
// from the record's own table; for a record or a field the reference's path is followed first.
void CKTBRecord::onQueryVarValue(IKXPVarNode *node, void *context)
{
    auto *parser = static_cast<CKTBParser *>(context);
    CKTBRefVarInfo *ref = parser ? parser->nodeRef(node) : nullptr;
    IKXPData *value = node ? node->data() : nullptr;
    // node->data() counts a reference for the caller.
    struct Held {
        IKXPData *data;
        // Runs on every return below and also when a read raises, so no branch releases the value
        // itself.
        ~Held()
        {
            if (data)
                data->Release();
        }
    } held{value};
    // A node the parser has no reference for becomes null instead of stopping the evaluation.
    if (!ref || !value) {
        if (node)
            node->setIsNull(true);
        return;
    }
    CKTBTable *table = ownerTable();
    switch (ref->kind()) {
    case rkModel: {
        CKTBModel *model = table ? table->ownerModel() : nullptr;
        // The cast goes through IKTBModel to name one definite IUnknown base. The database, table
        // and record cases follow the same pattern.
        value->setAsInterface(model ? static_cast<IUnknown *>(static_cast<IKTBModel *>(model)) : nullptr);
        return;
    }
    case rkDatabase: {
        CKTBDatabase *database = table ? table->ownerDatabase() : nullptr;
        value->setAsInterface(database ? static_cast<IUnknown *>(static_cast<IKTBDatabase *>(database)) : nullptr);
        return;
    }
    case rkTable:
        value->setAsInterface(table ? static_cast<IUnknown *>(static_cast<IKTBTable *>(table)) : nullptr);
        return;
    case rkRecord: {
        CKTBRecord *record = resolveRecord(ref);
        value->setAsInterface(record ? static_cast<IUnknown *>(static_cast<IKTBRecord *>(record)) : nullptr);
        return;
    }
    case rkField:
        // resolveRecord may give null here; the missing record is passed on for
        // recordFieldToExprValue to deal with.
        recordFieldToExprValue(value, resolveRecord(ref), static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema());
        return;
    case rkParam:
        // A condition of a condition macro fills its '?' parameters from its own values.
        if (auto *condition = dynamic_cast<CKTBMacroConditionParser *>(parser))
            condition->queryVarValue(node, nullptr);
        else
            node->setIsNull(true);
        return;
    case rkVariable:
        variableToExprValue(table ? table->context() : nullptr, value, ref);
        return;
    default:
        // The macro layer follows the reference's path from this record itself.
        bindMacroReference(table ? table->context() : nullptr, value, ref, this, nullptr);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Expressions of the record

namespace {
// Lets evalExpr try a direct field lookup before it builds a parser. A.B and ~K.C pass, while A+B
// and "A B" do not. A number such as 12 passes too; if no field has that name, evalExpr simply
// goes on to the parser. Letters outside ASCII take the parser road.
bool isPlainFieldPath(const QString &text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '.' || u == '~';
        if (!ok)
            return false;
    }
    return true;
}

// A value reading the field live, of the provider kind of its value category; null for a table.
CKXPProviderData *newProviderValue(CKTBFieldSchema *fs)
{
    switch (fs->valueCategory()) {
    case dcInteger: return new CKXPIProviderData;
    case dcFloat: return new CKXPFProviderData;
    case dcText: return new CKXPSProviderData;
    case dcBoolean: return new CKXPBProviderData;
    case dcDateTime: return new CKXPDProviderData;
    case dcInt64:
        // Signed and unsigned 64-bit fields share one category, so the data type has to tell them
        // apart.
        if (fs->dataType() == dtUInt64)
            return new CKXPUInt64ProviderData;
        return new CKXPInt64ProviderData;
    case dcBlob: return new CKXPBlobProviderData;
    case dcGUID: return new CKXPGUIDProviderData;
    default: return nullptr;
    }
}

// Ends the context's open update levels around an evaluation that reads other data, so that
// what is pending is recalculated first; they are opened again afterwards.
struct UpdatesCleared {
    // Null if nothing needs clearing, which turns both the constructor and the destructor into
    // no-ops.
    CKTBContext *context;
    // What clearUpdate returned; restoreUpdate needs the same number to reopen the levels.
    int count = 0;
    UpdatesCleared(CKTBContext *c, bool needed) : context(needed ? c : nullptr)
    {
        if (context)
            count = context->clearUpdate();
    }
    // As a destructor this also runs when the evaluation raises, so the update levels are reopened
    // in that case too.
    ~UpdatesCleared()
    {
        if (context)
            context->restoreUpdate(count);
    }
};
} // namespace

// Evaluates a text for this record in one of three ways: a plain field path gives a value bound to
// the field, a known macro lends a copy of its parser, and anything else is parsed afresh. A
// result comes with one reference counted for the caller; an empty text gives null.
IKXPData *CKTBRecord::evalExpr(const QString &text)
{
    CKTBTable *table = ownerTable();
    if (!table || table->mode() == CKTBTable::mdDesign)
        ktbRecordError(getKTBi18nStr(KTBMsg::NotInDesignPeriod), this, KTBCode::NotInDesignPeriod);
    const QString code = text.trimmed();
    if (code.isEmpty())
        return nullptr;
    CKTBContext *context = table->context();
    if (isPlainFieldPath(code)) {
        // If no field is found, nothing is raised here and the text is treated as an expression.
        if (CKTBField *field = findFieldByPath(code)) {
            CKXPProviderData *value = newProviderValue(field->schema());
            if (!value)
                return nullptr;
            IKXPData *result = value;
            result->AddRef();
            value->setAsPointer(static_cast<KInterfaceObject *>(field));
            return result;
        }
    }
    std::unique_ptr<CKTBParser> parser;
    CKTBCustomMacroDefs *macros = tableSchema() ? tableSchema()->customMacroDefsObject() : nullptr;
    CKTBCustomMacroDef *macro = macros ? macros->findMacro(code) : nullptr;
    // The macro's parser is cloned because an evaluation changes its parser: variable source,
    // handler and last value are all set on it.
    if (macro && macro->parser() && macro->code().compare(code, Qt::CaseInsensitive) == 0)
        parser.reset(macro->parser()->clone());
    else
        parser.reset(createRecordExprParser(this, code, true, true));
    IKXPData *result = nullptr;
    // An expression without references depends on no data, so it needs neither a record nor the
    // closing of open update levels.
    if (parser->refInfoCount() == 0) {
        result = parser->evaluate(nullptr);
    } else {
        // The inner scope reopens the update levels as soon as the evaluation has ended.
        UpdatesCleared cleared(context, context != nullptr);
        result = evaluateParser(parser.get());
    }
    // The result belongs to the parser's tree: it is kept alive past the parser.
    if (result)
        result->AddRef();
    return result;
}

// Parses the text just to describe it; nothing is evaluated. The parser goes at the end of the
// call, and the description is returned with one reference for the caller.
IKTBVarInfo *CKTBRecord::createVarInfo(const QString &text)
{
    std::unique_ptr<CKTBParser> parser(createRecordExprParser(this, text, true, false));
    CKTBVarInfo *info = CKTBVarInfo::describe(parser.get());
    if (!info)
        return nullptr;
    IKTBVarInfo *result = info;
    result->AddRef();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Deletion checks

void CKTBRecord::collectForDeletion(CKTBRecordObjectList *list)
{
    CKTBTable *table = ownerTable();
    if (!table || !list)
        return;
    if (table->mode() == CKTBTable::mdDesign)
        ktbRecordError(getKTBi18nStr(KTBMsg::NotInDesignPeriod), this, KTBCode::NotInDesignPeriod);
    if (table->mode() == CKTBTable::mdLoading)
        return;
    if (table->tableKind() == tkPropTable)
        ktbRecordError(getKTBi18nStr(KTBMsg::DeleteInAttributeTable), this, KTBCode::DeleteInAttributeTable);
    // The list may already hold records from earlier calls; the checks below cover just those
    // added by this one.
    const int first = list->count();
    try {
        addForDeletion(list, this, true);
        // Every record in the list is already marked, so addForDeletion with cascade off does no
        // more than call checkRestrict. This has to wait until the cascade is complete, because a
        // detail that is deleted too must not block its master.
        for (int i = first; i < list->count(); ++i)
            addForDeletion(list, (*list)[i], false);
        checkDeleteRules(list, first);
    } catch (...) {
        // On failure the mark is taken from the whole list, from position 0 on, including records
        // of earlier calls. The list itself keeps its entries, and other bits of the mark stay as
        // they were.
        for (int i = 0; i < list->count(); ++i)
            (*list)[i]->setDeleteMark((*list)[i]->deleteMark() & ~1u);
        throw;
    }
}

// Details are added before their master and nested rows before their holder. If A has the
// cascading detail B, and B has C, the order becomes C, B, A.
void CKTBRecord::addForDeletion(CKTBRecordObjectList *list, CKTBRecord *record, bool cascade)
{
    CKTBTableSchema *schema = record->tableSchema();
    if (schema && !schema->detailForeignKeyFields().empty()) {
        if (cascade)
            collectCascade(list, record);
        else
            checkRestrict(record);
    }
    // A marked record is already in a list and must not be added twice. In the second pass this
    // return is what limits the call to the restrict check.
    if (record->deleteMark() & 1u)
        return;
    if (schema)
        for (int32_t position : schema->nestedFieldIndexes()) {
            CKTBTable *nested = record->nestedTable(schema->fieldSchemaAt(position));
            if (!nested)
                continue;
            CKTBRecordObjectList &rows = nested->recordVector();
            // Rows marked earlier are skipped, so a row chosen for deletion by itself is not
            // listed again with its holder.
            for (int i = 0; i < rows.count(); ++i)
                if (!(rows[i]->deleteMark() & 1u)) {
                    rows[i]->setDeleteMark(rows[i]->deleteMark() | 1u);
                    list->append(rows[i]);
                }
        }
    record->setDeleteMark(record->deleteMark() | 1u);
    list->append(record);
}

// The record must have a schema; addForDeletion has tested that before it calls. Relations that do
// not cascade are left to checkRestrict.
void CKTBRecord::collectCascade(CKTBRecordObjectList *list, CKTBRecord *record)
{
    const QVariant key = record->idValue();
    for (CKTBFieldSchema *detail : record->tableSchema()->detailForeignKeyFields()) {
        if (!detail->cascadeDelete())
            continue;
        std::vector<CKTBRecord *> found;
        detailRecords(detail, key, found);
        // Goes through the found details backwards: details found as 1, 2, 3 enter the list as 3,
        // 2, 1, each preceded by its own cascading details.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if (!((*it)->deleteMark() & 1u))
                addForDeletion(list, *it, true);
    }
}

// Raises if a record that stays behind refers to this one through a relation that does not
// cascade. It relies on the marks, so it is meaningful once the cascade has marked everything that
// goes.
void CKTBRecord::checkRestrict(CKTBRecord *record)
{
    const QVariant key = record->idValue();
    for (CKTBFieldSchema *detail : record->tableSchema()->detailForeignKeyFields()) {
        if (detail->cascadeDelete())
            continue;
        std::vector<CKTBRecord *> found;
        detailRecords(detail, key, found);
        for (CKTBRecord *r : found)
            if (!(r->deleteMark() & 1u)) {
                QString message = format(getKTBi18nStr(KTBMsg::RecordHasSubTableRecord), ownerTable()->name(),
                                         QStringLiteral("%s"));
                message = format(message, key.toString(), QStringLiteral("%s"));
                ktbRecordError(message, this, KTBCode::RecordHasSubTableRecord);
            }
    }
}

void CKTBRecord::checkDeleteRules(CKTBRecordObjectList *list, int from)
{
    // A first look for any rule at all, so that lists without delete rules skip the provider hold
    // and the evaluation.
    bool anyRules = false;
    for (int i = from; i < list->count() && !anyRules; ++i) {
        CKTBTableSchema *schema = (*list)[i]->tableSchema();
        anyRules = schema && schema->deleteRuleDefsObject() && schema->deleteRuleDefsObject()->ruleCount() > 0;
    }
    if (!anyRules)
        return;
    CKTBTable *table = ownerTable();
    CKTBContext *context = table ? table->context() : nullptr;
    CKTBTempProviderList *held = context ? context->tempProviders() : nullptr;
    // One hold spans all rules of all records. It is ended in the handler and after the loop,
    // since an unmet rule leaves this function by raising.
    if (held)
        held->beginHold();
    try {
        for (int i = from; i < list->count(); ++i) {
            CKTBRecord *record = (*list)[i];
            CKTBTableSchema *schema = record->tableSchema();
            CKTBRuleDefs *rules = schema ? schema->deleteRuleDefsObject() : nullptr;
            for (int32_t r = 0; rules && r < rules->ruleCount(); ++r) {
                CKTBRuleDef *rule = rules->ruleAt(r);
                // A rule without a condition is passed over. Otherwise anything but a true result,
                // null included, raises with the rule's own message. The condition is evaluated
                // with the listed record as its source, while all records are still in place.
                if (rule->condition() && !isTrue(record->evaluateParser(rule->condition())))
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
