/*
 * Stores a table's design in two binary forms and reads it back: a plain one, whose groups simply
 * follow each other, and a tagged one, whose groups are sections a reader can skip by their
 * length. Both share the group functions below, so a write function and its read function must
 * agree on order and width. A table record holds a field list, the list holds field records, and a
 * nested table's field holds a table record again. A simple load makes data fields of expression
 * and calculated ones; the schema copy passes the plain form through memory.
 */
#include "ktbschemarecords.h"
#include "kbinaryio.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbcalcfieldschema.h"
#include "ktbconstants.h"
#include "ktbdefinitionlists.h"
#include "ktbenumfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbextprops.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbruledefs.h"
#include "ktbtableschema.h"
#include <QIODevice>

namespace {
// Stands at the head of a tagged table record, a nested table's included, followed by the record
// version.
const char *const TableSchemaMarker = "_TABLE_SCHEMA_";
constexpr int TableSchemaRecordVersion = 1;
// Keeps the stored kind of a field that a simple load turned into a data field: 4 for an
// expression field, 5 for a calculated one, 6 for a null-expression one.
const char *const OriginFieldKindProp = "_OriginFieldKind";
// Marks the companion field that a simple load adds, which has no entry of its own in the stream.
const char *const IsExtFieldProp = "_IsExtField";

// These numbers are the tags in stored records, so changing one makes existing records read
// wrongly or lose that group. Field and table records number their sections separately: 2 is the
// base group here and the attributes in a table record.
enum FieldSection : quint8 {
    SecBase = 2, SecExtProps = 3, SecPrimaryKey = 4, SecData = 5, SecForeignKey = 6,
    SecNormalData = 7, SecEnum = 8, SecCalc = 9, SecExpr = 10, SecNested = 11
};
enum TableSection : quint8 {
    SecAttributes = 2, SecTableExtProps = 3, SecFields = 4, SecMacros = 5, SecKeyValue = 6,
    SecConsts = 7, SecRules = 8, SecReadonlyRules = 9
};

// A stored type that names none its field can have; the field's name is the file's text, put in
// as it is.
[[noreturn]] void typeNotOfField(CKTBFieldSchema *fs, int type)
{
    // The name in the message is the one readBase has already set from the stream.
    ktbError(format(getKTBi18nStr(kKTBFieldTypeInvalid), QList<QVariant>{QString::number(type), fs->fieldName()}),
             KTBCode::Unnumbered);
}

[[noreturn]] void designPeriodOnly()
{
    ktbError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), KTBCode::DesignPeriodOnly);
}

// A byte other than 0 reads as true; the writer puts out just 1 or 0.
bool readBool(QIODevice *device) { return readByteFromStream(device) != 0; }
void writeBool(QIODevice *device, bool value) { writeToStream(device, char(value ? 1 : 0)); }
// Keeps the low eight bits, so a value must lie in 0 to 255 to come back unchanged: 300 would be
// stored as 44.
void writeByte(QIODevice *device, int value) { writeToStream(device, char(quint8(value))); }
void writeWord(QIODevice *device, int value) { writeToStream(device, qint16(value)); }

// Gives null when the field object does not have the interface. The writers then put empty values
// in the group and the readers drop what they read, so the number of items in the stream stays the
// same either way.
template <class I> I *facet(CKTBFieldSchema *fs) { return dynamic_cast<I *>(fs); }

void addExtProp(CKTBFieldSchema *fs, const char *code, const QString &value)
{
    CKVNExtPropDef *def = fs->extPropDefsObject()->insert(-1);
    def->setCode(QString::fromLatin1(code));
    def->setValue(value);
}

// Used by simple loads. It leaves the required flag and the read-only and default expressions
// alone; readExpr still needs the required flag after this call.
void clearLookups(CKTBFieldSchema *fs)
{
    fs->setLookupKind(0);
    fs->setLookupTableName(QString());
    fs->setLookupDescription(QString());
    fs->setLookupResult(QString());
    fs->setLookupList(QString());
    fs->setLookupSQL(QString());
    fs->setLookupCondition(QString());
    fs->setLookupNullStr(QString());
}

// Expression and null-expression fields become data fields with a companion field after them.
void convertExprField(CKTBFieldSchema *fs, int32_t storedKind)
{
    // Both are taken now because the expression branch renames the field and empties its display
    // name before the companion gets them.
    const QString name = fs->fieldName();
    const QString display = fs->displayName();
    // Drops the default that readData has just set, so the data group must have been read before
    // the conversion.
    fs->setDefaultExpr(QString());
    CKTBFieldSchema *companion = nullptr;
    if (storedKind == fkExpr) {
        // The field gives up its name before the companion takes it, so the list does not hold the
        // name twice. An expression field Total becomes _Total_Value, and a new text field is
        // called Total.
        fs->setFieldName(QLatin1Char('_') + name + QStringLiteral("_Value"));
        fs->setDisplayName(QString());
        addExtProp(fs, OriginFieldKindProp, QStringLiteral("4"));
        // Inserted at the end of the list, which is right behind the converted field, because the
        // list loaders append one entry at a time.
        companion = fs->fieldSchemaList()->insertField(-1, fkNormalData);
        companion->setFieldName(name);
        companion->setDataType(dtText);
    } else {
        addExtProp(fs, OriginFieldKindProp, QStringLiteral("6"));
        companion = fs->fieldSchemaList()->insertField(-1, fkNormalData);
        // Here the field keeps its own name and the companion gets the derived one: Total stays
        // Total and is followed by the boolean _Total_DataIsNull.
        companion->setFieldName(QLatin1Char('_') + name + QStringLiteral("_DataIsNull"));
        companion->setDataType(dtBoolean);
    }
    companion->setDisplayName(display);
    addExtProp(companion, IsExtFieldProp, QStringLiteral("True"));
    clearLookups(fs);
}

// ---- groups ----

void writeBase(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    // Three short strings, three long ones and nine bytes of fixed values, the length taking two
    // of them. A change to this layout must also be made in readBase and in minFieldEntry, which
    // adds up these same parts.
    writeShortStrToStream(d, fs->fieldName(), u);
    writeShortStrToStream(d, fs->aliasName(), u);
    writeShortStrToStream(d, fs->displayName(), u);
    writeStrToStream(d, fs->hint(), u);
    writeStrToStream(d, fs->remark(), u);
    writeStrToStream(d, fs->extData(), u);
    writeBool(d, fs->applyUpdateEnabled());
    writeByte(d, fs->dataType());
    writeByte(d, fs->precision());
    writeBool(d, fs->ignoreZero());
    writeBool(d, fs->isUniCode());
    writeWord(d, fs->strLength());
    writeBool(d, fs->trimSpace());
    writeBool(d, fs->caseSensitive());
}

void readBase(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    // The name comes first because the checks further down put it into their error messages.
    fs->setFieldName(readShortStrFromStream(d, u));
    fs->setAliasName(readShortStrFromStream(d, u));
    fs->setDisplayName(readShortStrFromStream(d, u));
    fs->setHint(readStrFromStream(d, u));
    fs->setRemark(readStrFromStream(d, u));
    fs->setExtData(readStrFromStream(d, u));
    fs->setApplyUpdateEnabled(readBool(d));
    // Checked against the highest known type before the setter sees it.
    const int dataType = readByteFromStream(d);
    if (dataType > dtUInt64)
        typeNotOfField(fs, dataType);
    // The setter may keep a type that belongs to the field's kind, so the result is compared with
    // the stored one afterwards. A table type in a normal data field is refused, and so is a
    // string type in a nested table's field.
    fs->setDataType(dataType);
    // The type its kind keeps, as the writer took it from the field: a nested table's alone is
    // a table, and an enumeration's is its code's.
    if (fs->dataType() != dataType || (dataType == dtTable) != (fs->fieldKind() == fkNestedTable))
        typeNotOfField(fs, dataType);
    // The byte is stored for all data types and has to be read for all of them, but it is checked
    // as a precision for decimals alone.
    const int precision = readByteFromStream(d);
    fs->setPrecision(dataType == dtDecimal ? ktbReadPrecision(fs->fieldName(), precision) : uint8_t(precision));
    fs->setIgnoreZero(readBool(d));
    fs->setIsUniCode(readBool(d));
    // Unlike the precision, the length goes through its check whatever the data type is.
    fs->setStrLength(ktbReadStrLength(fs->fieldName(), readWordFromStream(d)));
    fs->setTrimSpace(readBool(d));
    fs->setCaseSensitive(readBool(d));
}

void writeData(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    // The lookup table's name is the one short string in this group; the other texts are long
    // strings, and readData must take each at the same width.
    writeBool(d, fs->required());
    writeByte(d, fs->lookupKind());
    writeStrToStream(d, fs->lookupList(), u);
    writeStrToStream(d, fs->lookupSQL(), u);
    writeShortStrToStream(d, fs->lookupTableName(), u);
    writeStrToStream(d, fs->lookupDescription(), u);
    writeStrToStream(d, fs->lookupResult(), u);
    writeStrToStream(d, fs->lookupCondition(), u);
    writeStrToStream(d, fs->lookupNullStr(), u);
    writeStrToStream(d, fs->readonlyExpr(), u);
    writeStrToStream(d, fs->defaultExpr(), u);
    writeStrToStream(d, fs->requiredErrMsg(), u);
}

// Must run before readExpr: the conversion there clears the lookups and default set here, and the
// null-expression check uses the required flag.
void readData(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    fs->setRequired(readBool(d));
    fs->setLookupKind(readByteFromStream(d));
    fs->setLookupList(readStrFromStream(d, u));
    fs->setLookupSQL(readStrFromStream(d, u));
    fs->setLookupTableName(readShortStrFromStream(d, u));
    fs->setLookupDescription(readStrFromStream(d, u));
    fs->setLookupResult(readStrFromStream(d, u));
    fs->setLookupCondition(readStrFromStream(d, u));
    fs->setLookupNullStr(readStrFromStream(d, u));
    fs->setReadonlyExpr(readStrFromStream(d, u));
    fs->setDefaultExpr(readStrFromStream(d, u));
    fs->setRequiredErrMsg(readStrFromStream(d, u));
}

void writeForeignKey(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    IKTBForeignKeyFieldSchema *fk = facet<IKTBForeignKeyFieldSchema>(fs);
    writeBool(d, fs->isUnique());
    writeShortStrToStream(d, fk ? fk->masterTableName() : QString(), u);
    writeBool(d, fk && fk->aggregate());
    writeByte(d, fk ? fk->relationship() : 0);
    writeStrToStream(d, fs->isUniqueErrMsg(), u);
    writeStrToStream(d, fs->constraintErrMsg(), u);
}

void readForeignKey(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    IKTBForeignKeyFieldSchema *fk = facet<IKTBForeignKeyFieldSchema>(fs);
    fs->setIsUnique(readBool(d));
    // The values go into locals first so that their bytes are consumed even when the field has no
    // foreign-key interface. Skipping the reads would shift everything that follows in the stream.
    const QString master = readShortStrFromStream(d, u);
    const bool aggregate = readBool(d);
    const int relationship = readByteFromStream(d);
    if (fk) {
        fk->setMasterTableName(master);
        fk->setAggregate(aggregate);
        fk->setRelationship(relationship);
    }
    fs->setIsUniqueErrMsg(readStrFromStream(d, u));
    fs->setConstraintErrMsg(readStrFromStream(d, u));
}

void writeNormal(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    // Shared by normal data and enumeration fields. The constraint message stands before the
    // uniqueness message here, the reverse of the foreign-key group, so the two groups cannot
    // share a reader.
    writeBool(d, fs->isUnique());
    writeBool(d, fs->isIndexField());
    writeStrToStream(d, fs->constraint(), u);
    writeStrToStream(d, fs->constraintErrMsg(), u);
    writeStrToStream(d, fs->isUniqueErrMsg(), u);
}

void readNormal(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    fs->setIsUnique(readBool(d));
    fs->setIsIndexField(readBool(d));
    fs->setConstraint(readStrFromStream(d, u));
    fs->setConstraintErrMsg(readStrFromStream(d, u));
    fs->setIsUniqueErrMsg(readStrFromStream(d, u));
}

void writeEnum(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    IKTBEnumFieldSchema *e = facet<IKTBEnumFieldSchema>(fs);
    writeStrToStream(d, e ? e->enumNames() : QString(), u);
}

void readEnum(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    // Read before the interface is looked for, so the stream moves on in either case.
    const QString names = readStrFromStream(d, u);
    if (IKTBEnumFieldSchema *e = facet<IKTBEnumFieldSchema>(fs))
        e->setEnumNames(names);
}

void writeCalc(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    IKTBCalcFieldSchema *c = facet<IKTBCalcFieldSchema>(fs);
    writeBool(d, c && c->calcResultApplyUpdateEnabled());
    writeStrToStream(d, c ? c->calcExpr() : QString(), u);
}

// With the simple data option the group is read and dropped; the field is a data field.
void readCalc(QIODevice *d, CKTBFieldSchema *fs, bool u, bool simple)
{
    const bool apply = readBool(d);
    const QString expr = readStrFromStream(d, u);
    if (simple) {
        // No companion is made: the field keeps its name and its expression is dropped, with this
        // property left to tell that it was calculated.
        addExtProp(fs, OriginFieldKindProp, QStringLiteral("5"));
        return;
    }
    if (IKTBCalcFieldSchema *c = facet<IKTBCalcFieldSchema>(fs)) {
        c->setCalcResultApplyUpdateEnabled(apply);
        c->setCalcExpr(expr);
    }
}

void writeExpr(QIODevice *d, CKTBFieldSchema *fs, bool u)
{
    IKTBNullExprDataFieldSchema *x = facet<IKTBNullExprDataFieldSchema>(fs);
    writeBool(d, x && x->calcResultApplyUpdateEnabled());
    writeStrToStream(d, x ? x->nullExpr() : QString(), u);
    writeStrToStream(d, fs->constraintErrMsg(), u);
}

void readExpr(QIODevice *d, CKTBFieldSchema *fs, int32_t storedKind, bool u, bool simple)
{
    // The conversion does not touch the device, so the group still starts at the current position
    // and is read in full below.
    if (simple)
        convertExprField(fs, storedKind);
    const bool apply = readBool(d);
    const QString expr = readStrFromStream(d, u);
    const QString message = readStrFromStream(d, u);
    // Relies on the required flag from the data group, which the conversion has left as it was
    // read.
    if (simple && storedKind == fkNullExprData)
        ktbCheckSimpleNullExpr(fs->required(), expr);
    // The expression, its update flag and the constraint message are dropped, since the field is a
    // data field now.
    if (simple)
        return;
    if (IKTBNullExprDataFieldSchema *x = facet<IKTBNullExprDataFieldSchema>(fs)) {
        x->setCalcResultApplyUpdateEnabled(apply);
        x->setNullExpr(expr);
    }
    fs->setConstraintErrMsg(message);
}

// Both list loaders call this before the kind reaches insertField, so a kind byte outside the
// range, ends included, stops the load before a field is created for it.
void checkKind(int kind)
{
    if (kind < fkPrimaryKey || kind > fkNestedTable)
        ktbDamagedRecord();
}

// The kind of object to create, which differs from the stored kind just for the three converted
// kinds. Callers must still pass the stored kind on to the field loader, because the layout of the
// bytes follows that one.
int32_t createdKind(int32_t storedKind, bool simple)
{
    if (simple && (storedKind == fkExpr || storedKind == fkCalc || storedKind == fkNullExprData))
        return fkNormalData;
    return storedKind;
}

// A rule list of a table schema as the rule records see it. Read rules are created at the end
// of the list and get their texts through the setters, in stream order.
class SchemaRuleList final : public KTBRuleListAccess {
public:
    // Borrows the list without taking a reference, so the adapter must not outlive the schema. The
    // code below makes one on the stack for each list it saves, loads or copies.
    explicit SchemaRuleList(CKTBRuleDefsBase *list) : m_list(list) {}
    int32_t count() override { return m_list->ruleCount(); }
    KTBRuleTexts item(int32_t index) override
    {
        CKTBRuleDef *rule = m_list->ruleAt(index);
        KTBRuleTexts texts;
        texts.name = rule->name();
        texts.constraint = rule->constraint();
        // The field constraint exists on read-only rules alone; for the other lists it stays
        // empty.
        if (auto *readonly = dynamic_cast<CKTBReadonlyRuleDef *>(rule))
            texts.fieldConstraint = readonly->fieldConstraint();
        texts.constraintErrMsg = rule->constraintErrMsg();
        texts.remark = rule->remark();
        return texts;
    }
    void clear() override { m_list->clearRules(); }
    void append(const KTBRuleTexts &texts) override
    {
        CKTBRuleDef *rule = m_list->insertRule(-1);
        rule->setName(texts.name);
        rule->setConstraint(texts.constraint);
        if (auto *readonly = dynamic_cast<CKTBReadonlyRuleDef *>(rule))
            readonly->setFieldConstraint(texts.fieldConstraint);
        rule->setConstraintErrMsg(texts.constraintErrMsg);
        rule->setRemark(texts.remark);
    }

private:
    CKTBRuleDefsBase *m_list; // the schema's
};

// The schema's rule lists in stream order: insert, delete, move, modify, read-only.
CKTBRuleDefsBase *ruleDefs(CKTBTableSchema *ts, int which)
{
    // The numbers are positions in the stream: savers and loaders go through 0 to 3 and then take
    // 4, so reordering the cases would put stored rules into the wrong lists. Anything other than
    // 0 to 3 gives the read-only list.
    switch (which) {
    case 0: return ts->insertRuleDefsObject();
    case 1: return ts->deleteRuleDefsObject();
    case 2: return ts->moveRuleDefsObject();
    case 3: return ts->modifyRuleDefsObject();
    default: return ts->readonlyRuleDefsObject();
    }
}

// Smallest field-schema entry of the plain list: kind byte, base group and an empty extended
// property list.
int minFieldEntry(bool u) { return 1 + 3 * (u ? 4 : 1) + 12 + 9 + 4; }
} // namespace

// ---- field schema, plain ----

void CKTBFieldSchemaStreamBuilder::saveToDevice(QIODevice *device, CKTBFieldSchema *fs)
{
    // The field's kind is not part of this record. The list builder writes it as a byte in front,
    // and the schema copy passes it to the loader itself.
    const bool u = unicode();
    const int kind = fs->fieldKind();
    writeBase(device, fs, u);
    // Written even when the list is empty, because the plain form has no tag to tell that a group
    // is absent.
    CKTBExtPropDefsStreamBuilder(u).saveToDevice(device, fs->extPropDefsObject());
    switch (kind) {
    case fkPrimaryKey: writeStrToStream(device, fs->isUniqueErrMsg(), u); break;
    case fkForeignKey: writeData(device, fs, u); writeForeignKey(device, fs, u); break;
    case fkNormalData: writeData(device, fs, u); writeNormal(device, fs, u); break;
    // An enumeration is a normal data field with its names added at the end, so it takes three
    // groups in this order.
    case fkEnum: writeData(device, fs, u); writeNormal(device, fs, u); writeEnum(device, fs, u); break;
    case fkExpr:
    case fkNullExprData: writeData(device, fs, u); writeExpr(device, fs, u); break;
    case fkCalc: writeCalc(device, fs, u); break;
    case fkNestedTable: CKTBTableSchemaStreamBuilder(u).saveToDevice(device, fs->nestedTableSchema()); break;
    // No group is written for another kind, and the loader refuses such a kind as damaged.
    default: break;
    }
}

void CKTBFieldSchemaStreamBuilder::loadFromDevice(QIODevice *device, CKTBFieldSchema *fs, int32_t storedKind,
                                                  bool simpleDataIntf)
{
    // The field may already be of another kind than storedKind: in a simple load a stored
    // calculated field arrives as a data field. What to read is therefore chosen by storedKind and
    // not by the field.
    const bool u = unicode();
    readBase(device, fs, u);
    CKTBExtPropDefsStreamBuilder(u).loadFromDevice(device, fs->extPropDefsObject());
    switch (storedKind) {
    case fkPrimaryKey: fs->setIsUniqueErrMsg(readStrFromStream(device, u)); break;
    case fkForeignKey: readData(device, fs, u); readForeignKey(device, fs, u); break;
    case fkNormalData: readData(device, fs, u); readNormal(device, fs, u); break;
    case fkEnum: readData(device, fs, u); readNormal(device, fs, u); readEnum(device, fs, u); break;
    case fkExpr:
    case fkNullExprData: readData(device, fs, u); readExpr(device, fs, storedKind, u, simpleDataIntf); break;
    case fkCalc: readCalc(device, fs, u, simpleDataIntf); break;
    case fkNestedTable: {
        CKTBTableSchema *nested = fs->nestedTableSchema();
        // The plain form stores no length for the nested record, so there is no way to step over
        // it and the load has to stop.
        if (!nested)
            ktbDamagedRecord();
        CKTBTableSchemaStreamBuilder(u).loadFromDevice(device, nested, simpleDataIntf);
        break;
    }
    default: ktbDamagedRecord();
    }
}

// ---- field schema, tagged ----

void CKTBFieldSchemaStreamBuilder2::saveToDevice(QIODevice *device, CKTBFieldSchema *fs)
{
    const bool u = unicode();
    const int kind = fs->fieldKind();
    auto section = [&](quint8 tag, auto write) {
        // Whatever write() puts on the device between these two lines becomes the body of one
        // section.
        KTBSectionWriter s(device, tag);
        write();
        s.close();
    };
    section(SecBase, [&] { writeBase(device, fs, u); });
    // An empty property list gets no section, and a loader that meets none leaves the field's list
    // as it is.
    if (fs->extPropDefsObject()->count() > 0)
        section(SecExtProps, [&] { CKTBExtPropDefsStreamBuilder2(u).saveToDevice(device, fs->extPropDefsObject()); });
    switch (kind) {
    case fkPrimaryKey: section(SecPrimaryKey, [&] { writeStrToStream(device, fs->isUniqueErrMsg(), u); }); break;
    case fkForeignKey:
        section(SecData, [&] { writeData(device, fs, u); });
        section(SecForeignKey, [&] { writeForeignKey(device, fs, u); });
        break;
    case fkNormalData:
    case fkEnum:
        // An enumeration without extended properties thus yields the tags 2, 5, 7 and 8 and then
        // the end mark; a normal data field yields 2, 5 and 7.
        section(SecData, [&] { writeData(device, fs, u); });
        section(SecNormalData, [&] { writeNormal(device, fs, u); });
        if (kind == fkEnum)
            section(SecEnum, [&] { writeEnum(device, fs, u); });
        break;
    case fkExpr:
    case fkNullExprData:
        section(SecData, [&] { writeData(device, fs, u); });
        section(SecExpr, [&] { writeExpr(device, fs, u); });
        break;
    case fkCalc: section(SecCalc, [&] { writeCalc(device, fs, u); }); break;
    case fkNestedTable:
        section(SecNested, [&] { CKTBTableSchemaStreamBuilder2(u).saveToDevice(device, fs->nestedTableSchema()); });
        break;
    default: break;
    }
    // Without this mark the loader would go on and take the next entry's kind byte for a section
    // tag.
    ktbWriteSectionEnd(device);
}

void CKTBFieldSchemaStreamBuilder2::loadFromDevice(QIODevice *device, CKTBFieldSchema *fs, int32_t storedKind,
                                                   bool simpleDataIntf)
{
    const bool u = unicode();
    for (;;) {
        const quint8 tag = ktbReadSectionTag(device);
        if (tag == kKTBSectionEnd)
            break;
        // The length serves to skip sections. A known section is left to its reader, which must
        // consume just the bytes its writer put there for the next tag to be found.
        const qint32 length = ktbReadSectionLength(device);
        switch (tag) {
        case SecBase: readBase(device, fs, u); break;
        case SecExtProps: CKTBExtPropDefsStreamBuilder2(u).loadFromDevice(device, fs->extPropDefsObject()); break;
        case SecPrimaryKey: fs->setIsUniqueErrMsg(readStrFromStream(device, u)); break;
        case SecData: readData(device, fs, u); break;
        case SecForeignKey: readForeignKey(device, fs, u); break;
        case SecNormalData: readNormal(device, fs, u); break;
        case SecEnum: readEnum(device, fs, u); break;
        // The stored kind is tested as well, so that the simple handling applies to a field that
        // really was stored as calculated.
        case SecCalc: readCalc(device, fs, u, simpleDataIntf && storedKind == fkCalc); break;
        // The writer puts the data section before this one, and the simple null-expression check
        // needs the required flag from it. The conversion is limited to the two expression kinds
        // because convertExprField treats whatever is not fkExpr as a null-expression field.
        case SecExpr:
            readExpr(device, fs, storedKind, u,
                     simpleDataIntf && (storedKind == fkExpr || storedKind == fkNullExprData));
            break;
        case SecNested: {
            CKTBTableSchema *nested = fs->nestedTableSchema();
            // With the length at hand the nested record can be passed over, where the plain loader
            // has to give up.
            if (!nested)
                ktbSkipSection(device, length);
            else
                CKTBTableSchemaStreamBuilder2(u).loadFromDevice(device, nested, simpleDataIntf);
            break;
        }
        // A tag with no case here is stepped over, so a record with additional sections still
        // loads.
        default: ktbSkipSection(device, length); break;
        }
    }
    // This is the kind of the created field, so converted expression and calculated fields count
    // as normal data here. In the plain form a simple load clears the lookups of converted
    // expression fields alone.
    const int kind = fs->fieldKind();
    if (simpleDataIntf && (kind == fkForeignKey || kind == fkNormalData || kind == fkEnum))
        clearLookups(fs);
}

// ---- field-schema lists ----

void CKTBFieldSchemasStreamBuilder::saveToDevice(QIODevice *device, CKTBFieldSchemas *list)
{
    const int count = list->count();
    writeIntToStream(device, count);
    CKTBFieldSchemaStreamBuilder item(unicode());
    for (int i = 0; i < count; ++i) {
        CKTBFieldSchema *fs = list->fieldAt(i);
        // The loader needs the kind before the field record, to create the object and to know
        // which groups follow.
        writeByte(device, fs->fieldKind());
        item.saveToDevice(device, fs);
    }
}

void CKTBFieldSchemasStreamBuilder::loadFromDevice(QIODevice *device, CKTBFieldSchemas *list, bool simpleDataIntf)
{
    // The count is read together with the smallest size an entry can have: 1 + 3 + 12 + 9 + 4 = 29
    // bytes, or 38 with Unicode, where an empty short string takes 4 bytes instead of 1.
    const qint32 count = ktbReadRecordCount(device, minFieldEntry(unicode()));
    CKTBFieldSchemaStreamBuilder item(unicode());
    // Counts entries of the stream and not fields of the list. In a simple load three stored
    // fields, one of them an expression, leave four fields behind.
    for (qint32 i = 0; i < count; ++i) {
        const int kind = readByteFromStream(device);
        checkKind(kind);
        CKTBFieldSchema *fs = list->insertField(-1, createdKind(kind, simpleDataIntf));
        item.loadFromDevice(device, fs, kind, simpleDataIntf);
    }
}

void CKTBFieldSchemasStreamBuilder2::saveToDevice(QIODevice *device, CKTBFieldSchemas *list)
{
    // The whole list is one section with tag 1, holding the count and then, for each field, its
    // kind byte and its tagged record.
    KTBSectionWriter section(device, 1);
    const int count = list->count();
    writeIntToStream(device, count);
    CKTBFieldSchemaStreamBuilder2 item(unicode());
    for (int i = 0; i < count; ++i) {
        CKTBFieldSchema *fs = list->fieldAt(i);
        writeByte(device, fs->fieldKind());
        item.saveToDevice(device, fs);
    }
    // Closed before the end mark is written, so that the mark stands outside the section, where
    // the loader looks for the next tag.
    section.close();
    ktbWriteSectionEnd(device);
}

void CKTBFieldSchemasStreamBuilder2::loadFromDevice(QIODevice *device, CKTBFieldSchemas *list, bool simpleDataIntf)
{
    CKTBFieldSchemaStreamBuilder2 item(unicode());
    for (;;) {
        const quint8 tag = ktbReadSectionTag(device);
        if (tag == kKTBSectionEnd)
            return;
        const qint32 length = ktbReadSectionLength(device);
        // The count and entries are under tag 1 alone, so sections with another tag are passed
        // over.
        if (tag != 1) {
            ktbSkipSection(device, length);
            continue;
        }
        // An entry is at least its kind byte and an end byte.
        const qint32 count = ktbReadRecordCount(device, 2);
        for (qint32 i = 0; i < count; ++i) {
            const int kind = readByteFromStream(device);
            checkKind(kind);
            CKTBFieldSchema *fs = list->insertField(-1, createdKind(kind, simpleDataIntf));
            item.loadFromDevice(device, fs, kind, simpleDataIntf);
            // Overrides the flag read from the base group: a calculated field that became a data
            // field has updates enabled whatever was stored. The plain list loader keeps the
            // stored flag.
            if (simpleDataIntf && kind == fkCalc)
                fs->setApplyUpdateEnabled(true);
        }
    }
}

// ---- table schema, plain ----

void CKTBTableSchemaStreamBuilder::saveAttributes(QIODevice *d, CKTBTableSchema *ts)
{
    // The tagged record and the schema copy use this same group, so a change in its order or
    // widths reaches both of them as well as the plain form.
    const bool u = unicode();
    writeShortStrToStream(d, ts->nameSpace(), u);
    writeShortStrToStream(d, ts->name(), u);
    writeShortStrToStream(d, ts->aliasName(), u);
    writeShortStrToStream(d, ts->displayName(), u);
    writeShortStrToStream(d, ts->catalog(), u);
    writeStrToStream(d, ts->remark(), u);
    writeStrToStream(d, ts->extData(), u);
    writeStrToStream(d, ts->keyValueMacroFriendTableNames(), u);
    // A schema without a primary key (still being designed) has no minimum to store.
    writeVariantToStream(d, ts->primaryKeyFieldSchema() ? ts->primaryKeyMinVal() : QVariant(qulonglong(0)));
    writeBool(d, ts->rowRefEnable());
    writeBool(d, ts->commandEnable());
    writeBool(d, ts->applyUpdateEnabled());
}

void CKTBTableSchemaStreamBuilder::loadAttributes(QIODevice *d, CKTBTableSchema *ts)
{
    const bool u = unicode();
    ts->setNameSpace(readShortStrFromStream(d, u));
    ts->setName(readShortStrFromStream(d, u));
    ts->setAliasName(readShortStrFromStream(d, u));
    ts->setDisplayName(readShortStrFromStream(d, u));
    ts->setCatalog(readShortStrFromStream(d, u));
    ts->setRemark(readStrFromStream(d, u));
    ts->setExtData(readStrFromStream(d, u));
    ts->setKeyValueMacroFriendTableNames(readStrFromStream(d, u));
    // In both stored forms the attributes are written ahead of the fields, so a cleared schema
    // gets this value before its primary-key field has been read.
    ts->setPrimaryKeyMinVal(readVariantFromStream(d));
    ts->setRowRefEnable(readBool(d));
    ts->setCommandEnable(readBool(d));
    ts->setApplyUpdateEnabled(readBool(d));
}

void CKTBTableSchemaStreamBuilder::saveToDevice(QIODevice *device, CKTBTableSchema *ts)
{
    const bool u = unicode();
    // Nothing in the stream names the parts, so this order is the format: attributes, extended
    // properties, fields, custom macros, key-value macro, constants, four rule lists and the
    // read-only rules. The loader must follow it step by step.
    saveAttributes(device, ts);
    CKTBExtPropDefsStreamBuilder(u).saveToDevice(device, ts->extPropDefsObject());
    CKTBFieldSchemasStreamBuilder(u).saveToDevice(device, ts->fieldSchemaList());
    CKTBCustomMacroDefsStreamBuilder(u).saveToDevice(device, ts->customMacroDefsObject());
    CKTBKeyValueMacroDefStreamBuilder(u).saveToDevice(device, ts->keyValueMacroSchema());
    CKTBConstDefsStreamBuilder(u).saveToDevice(device, ts->constDefsObject());
    for (int i = 0; i < 4; ++i) {
        SchemaRuleList rules(ruleDefs(ts, i));
        CKTBRuleDefsStreamBuilder(u).saveToDevice(device, &rules);
    }
    SchemaRuleList readonlyRules(ruleDefs(ts, 4));
    CKTBReadonlyRuleDefsStreamBuilder(u).saveToDevice(device, &readonlyRules);
}

void CKTBTableSchemaStreamBuilder::loadFromDevice(QIODevice *device, CKTBTableSchema *ts, bool simpleDataIntf)
{
    const bool u = unicode();
    // The list loaders append, so the old content has to go first for the load to replace the
    // design.
    ts->clear();
    loadAttributes(device, ts);
    CKTBExtPropDefsStreamBuilder(u).loadFromDevice(device, ts->extPropDefsObject());
    CKTBFieldSchemasStreamBuilder(u).loadFromDevice(device, ts->fieldSchemaList(), simpleDataIntf);
    CKTBCustomMacroDefsStreamBuilder(u).loadFromDevice(device, ts->customMacroDefsObject(), simpleDataIntf);
    CKTBKeyValueMacroDefStreamBuilder(u).loadFromDevice(device, ts->keyValueMacroSchema());
    CKTBTableConstDefs *consts = ts->constDefsObject();
    // Without lengths in the plain form, reading the constants is the way to get past them. They
    // must be consumed even when there is nowhere to keep them, because the rule lists follow
    // directly.
    if (consts) {
        CKTBConstDefsStreamBuilder(u).loadFromDevice(device, consts);
    } else {
        // No constant list on this schema: read the entries into a scratch list.
        CKTBTableConstDefs *scratch = new CKTBTableConstDefs(nullptr);
        // The scratch list is reference counted. This reference keeps it alive during the read and
        // is given back on both ways out, also when a damaged record throws.
        scratch->AddRef();
        try {
            CKTBConstDefsStreamBuilder(u).loadFromDevice(device, scratch);
        } catch (...) {
            scratch->Release();
            throw;
        }
        scratch->Release();
    }
    for (int i = 0; i < 4; ++i) {
        SchemaRuleList rules(ruleDefs(ts, i));
        CKTBRuleDefsStreamBuilder(u).loadFromDevice(device, &rules, simpleDataIntf);
    }
    SchemaRuleList readonlyRules(ruleDefs(ts, 4));
    CKTBReadonlyRuleDefsStreamBuilder(u).loadFromDevice(device, &readonlyRules);
}

void CKTBTableSchemaStreamBuilder::saveTableSchema(QIODevice *device, CKTBTable *table)
{
    saveToDevice(device, table->schema());
}

void CKTBTableSchemaStreamBuilder::loadTableSchema(QIODevice *device, CKTBTable *table, bool simpleDataIntf)
{
    // Tested before anything is read or cleared, so a refused load leaves the table's design as it
    // was. Calling loadFromDevice directly does not go through this test.
    if (table->mode() != CKTBTable::mdDesign)
        designPeriodOnly();
    loadFromDevice(device, table->schema(), simpleDataIntf);
}

// ---- table schema, tagged ----

void CKTBTableSchemaStreamBuilder2::saveToDevice(QIODevice *device, CKTBTableSchema *ts)
{
    const bool u = unicode();
    // Written without Unicode whatever the builder's own setting is, and the loader reads it the
    // same way.
    writeShortStrToStream(device, QString::fromLatin1(TableSchemaMarker), false);
    writeIntToStream(device, TableSchemaRecordVersion);
    auto section = [&](quint8 tag, auto write) {
        KTBSectionWriter s(device, tag);
        write();
        s.close();
    };
    // The section body is the plain attribute group unchanged, which is why the plain builder is
    // used here.
    section(SecAttributes, [&] { CKTBTableSchemaStreamBuilder(u).saveAttributes(device, ts); });
    if (ts->extPropDefsObject()->count() > 0)
        section(SecTableExtProps, [&] { CKTBExtPropDefsStreamBuilder2(u).saveToDevice(device, ts->extPropDefsObject()); });
    section(SecFields, [&] { CKTBFieldSchemasStreamBuilder2(u).saveToDevice(device, ts->fieldSchemaList()); });
    CKTBCustomMacroDefs *macros = ts->customMacroDefsObject();
    // Macros and constants get a section when the list exists and holds something. The loader
    // clears the schema first, so a missing section means an empty list.
    if (macros && macros->count() > 0)
        section(SecMacros, [&] { CKTBCustomMacroDefsStreamBuilder2(u).saveToDevice(device, macros); });
    section(SecKeyValue, [&] { CKTBKeyValueMacroDefStreamBuilder2(u).saveToDevice(device, ts->keyValueMacroSchema()); });
    CKTBTableConstDefs *consts = ts->constDefsObject();
    if (consts && consts->count() > 0)
        section(SecConsts, [&] { CKTBConstDefsStreamBuilder2(u).saveToDevice(device, consts); });
    // The four lists share one section with nothing between them but their own records, so the
    // loader must read them in this same order, and each one to its end.
    section(SecRules, [&] {
        for (int i = 0; i < 4; ++i) {
            SchemaRuleList rules(ruleDefs(ts, i));
            CKTBRuleDefsStreamBuilder2(u).saveToDevice(device, &rules);
        }
    });
    section(SecReadonlyRules, [&] {
        SchemaRuleList rules(ruleDefs(ts, 4));
        CKTBReadonlyRuleDefsStreamBuilder2(u).saveToDevice(device, &rules);
    });
    ktbWriteSectionEnd(device);
}

void CKTBTableSchemaStreamBuilder2::loadFromDevice(QIODevice *device, CKTBTableSchema *ts, bool simpleDataIntf)
{
    const bool u = unicode();
    // Comes before clear(), so that a refused load does not empty the schema.
    if (ts->mode() == 2)
        designPeriodOnly();
    ts->clear();
    // Both values still have to be taken off the stream, because the first section tag stands
    // right behind them.
    readShortStrFromStream(device, false); // marker, not checked
    readIntFromStream(device);             // record version, not checked
    for (;;) {
        const quint8 tag = ktbReadSectionTag(device);
        if (tag == kKTBSectionEnd)
            return;
        const qint32 length = ktbReadSectionLength(device);
        switch (tag) {
        case SecAttributes: CKTBTableSchemaStreamBuilder(u).loadAttributes(device, ts); break;
        case SecTableExtProps: CKTBExtPropDefsStreamBuilder2(u).loadFromDevice(device, ts->extPropDefsObject()); break;
        case SecFields: CKTBFieldSchemasStreamBuilder2(u).loadFromDevice(device, ts->fieldSchemaList(), simpleDataIntf); break;
        case SecMacros:
            // The lists are asked for before loading because a schema may lack one. Its section is
            // then skipped by length, with no need for the scratch list of the plain loader.
            if (ts->customMacroDefsObject())
                CKTBCustomMacroDefsStreamBuilder2(u).loadFromDevice(device, ts->customMacroDefsObject(), simpleDataIntf);
            else
                ktbSkipSection(device, length);
            break;
        case SecKeyValue: CKTBKeyValueMacroDefStreamBuilder2(u).loadFromDevice(device, ts->keyValueMacroSchema()); break;
        case SecConsts:
            if (ts->constDefsObject())
                CKTBConstDefsStreamBuilder2(u).loadFromDevice(device, ts->constDefsObject());
            else
                ktbSkipSection(device, length);
            break;
        case SecRules:
            for (int i = 0; i < 4; ++i) {
                SchemaRuleList rules(ruleDefs(ts, i));
                CKTBRuleDefsStreamBuilder2(u).loadFromDevice(device, &rules, simpleDataIntf);
            }
            break;
        case SecReadonlyRules: {
            SchemaRuleList rules(ruleDefs(ts, 4));
            CKTBReadonlyRuleDefsStreamBuilder2(u).loadFromDevice(device, &rules);
            break;
        }
        default: ktbSkipSection(device, length); break;
        }
    }
}

// ---- schema copy ----

void copyTableSchema(CKTBTable *source, CKTBTable *target)
{
    CKTBTableSchema *from = source->schema();
    CKTBTableSchema *to = target->schema();
    KBlockMemoryStream stream;
    // One stream serves all passes: each writes from the start and is read back from there. The
    // read function must take the same groups in the same order as its write function.
    auto step = [&](auto write, auto read) {
        stream.reset();
        write();
        stream.seek(0);
        read();
    };
    // Both directions use the Unicode form, and simpleDataIntf is false in the passes below, so
    // fields keep their kinds and expressions.
    CKTBTableSchemaStreamBuilder tb(true);
    step([&] {
        tb.saveAttributes(&stream, from);
        CKTBExtPropDefsStreamBuilder(true).saveToDevice(&stream, from->extPropDefsObject());
    }, [&] {
        tb.loadAttributes(&stream, to);
        CKTBExtPropDefsStreamBuilder(true).loadFromDevice(&stream, to->extPropDefsObject());
    });
    // Macros and constants replace the target's, so copying the same design twice does not
    // repeat them.
    if (from->customMacroDefsObject() && to->customMacroDefsObject())
        step([&] { CKTBCustomMacroDefsStreamBuilder(true).saveToDevice(&stream, from->customMacroDefsObject()); },
             [&] {
                 to->customMacroDefsObject()->clear();
                 CKTBCustomMacroDefsStreamBuilder(true).loadFromDevice(&stream, to->customMacroDefsObject(), false);
             });
    // Copied when both schemas have the object; otherwise the target's stays untouched.
    if (from->keyValueMacroSchema() && to->keyValueMacroSchema())
        step([&] { CKTBKeyValueMacroDefStreamBuilder(true).saveToDevice(&stream, from->keyValueMacroSchema()); },
             [&] { CKTBKeyValueMacroDefStreamBuilder(true).loadFromDevice(&stream, to->keyValueMacroSchema()); });
    if (from->constDefsObject() && to->constDefsObject())
        step([&] { CKTBConstDefsStreamBuilder(true).saveToDevice(&stream, from->constDefsObject()); },
             [&] {
                 to->constDefsObject()->clear();
                 CKTBConstDefsStreamBuilder(true).loadFromDevice(&stream, to->constDefsObject());
             });
    // Rule lists likewise, each through its own pass.
    for (int i = 0; i < 5; ++i) {
        // These two names hide the table parameters inside the loop; the schemas were taken from
        // the tables above.
        SchemaRuleList source(ruleDefs(from, i));
        SchemaRuleList target(ruleDefs(to, i));
        const bool readonly = i == 4;
        // The flag selects the read-only form for the fifth list in place of a separate builder
        // class, so both directions must be given the same one.
        step([&] { CKTBRuleDefsStreamBuilder(true, readonly).saveToDevice(&stream, &source); },
             [&] {
                 target.clear();
                 CKTBRuleDefsStreamBuilder(true, readonly).loadFromDevice(&stream, &target, false);
             });
    }

    CKTBFieldSchemas *src = from->fieldSchemaList();
    CKTBFieldSchemas *dst = to->fieldSchemaList();
    // Removes target fields that the source lacks or holds under another kind; the latter are
    // created anew below. Going backwards keeps the indexes still to be visited valid after a
    // removal.
    for (int i = dst->count() - 1; i >= 0; --i) {
        CKTBFieldSchema *t = dst->fieldAt(i);
        CKTBFieldSchema *s = src->findField(t->fieldName());
        if (!s || s->fieldKind() != t->fieldKind())
            dst->removeAt(i);
    }
    for (int i = 0; i < src->count(); ++i) {
        CKTBFieldSchema *s = src->fieldAt(i);
        // A target field of the same name is kept and loaded over, so its object survives the
        // copy; a field that is missing is added at the end.
        CKTBFieldSchema *t = dst->findField(s->fieldName());
        if (!t)
            t = dst->insertField(-1, s->fieldKind());
        // The field record carries no kind, so the target field's own is passed. It equals the
        // source's, because fields of a differing kind were removed above.
        step([&] { CKTBFieldSchemaStreamBuilder(true).saveToDevice(&stream, s); },
             [&] { CKTBFieldSchemaStreamBuilder(true).loadFromDevice(&stream, t, t->fieldKind(), false); });
    }
    // Puts the target's fields into the source's order, last position first, so that fields
    // already placed are not moved again. With A, B, C in the source and C, A, B in the target, C
    // moves from 0 to 2, and B and A then stand right.
    for (int i = src->count() - 1; i >= 0; --i) {
        const int at = dst->indexOf(src->fieldAt(i)->fieldName());
        if (at >= 0 && at != i && i < dst->count())
            dst->move(at, i);
    }
}
