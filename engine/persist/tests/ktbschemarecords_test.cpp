/*
 * Checks that a table schema survives being written as a binary record and read back, and that
 * copying one table's schema onto another replaces what was there. The round-trip tests fill one
 * Table, save its schema into a Buffer, rewind, load into a second Table and compare. The save and
 * load helpers pick one of two builders, so that one loop covers the plain record (form 1) and the
 * tagged record (form 2). Other tests look at the bytes themselves, or alter them, to pin the
 * layout.
 */
#include "ktbschemarecords.h"
#include "kbinaryio.h"
#include "ktbcalcfieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbenumfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbextprops.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodelenums.h"
#include "ktbruledefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbschemarecords_test {

namespace {

// The device keeps a pointer to bytes, so bytes is declared first. Reading and writing share one
// position: after a save it stands at the end, and a load needs rewind() first.
struct Buffer {
    QByteArray bytes;
    QBuffer device{&bytes};
    Buffer() { device.open(QIODevice::ReadWrite); }
    void rewind() { device.seek(0); }
};

// Holds one counted reference, taken in the constructor and given back in the destructor. The
// schema and field pointers handed out are borrowed from the table; callers do not release them.
struct Table {
    CKTBTable *table = new CKTBTable(nullptr);
    Table()
    {
        installExprFieldSchemaKinds();
        table->AddRef();
        table->createSchema();
    }
    ~Table() { table->Release(); }
    CKTBTableSchema *schema() { return table->schema(); }
    CKTBFieldSchemas *fields() { return schema()->fieldSchemaList(); }
    CKTBFieldSchema *add(const char *name, int kind, int type)
    {
        // Index -1 appends, so fields stand in the order of the add calls, which the tests rely on
        // when they use fieldAt(0), fieldAt(1) and so on.
        CKTBFieldSchema *fs = fields()->insertField(-1, kind);
        fs->setFieldName(QString::fromUtf8(name));
        fs->setDataType(type);
        return fs;
    }
    QString ext(CKTBFieldSchema *fs, const char *code)
    {
        // An absent property gives a null string, which compares equal to "". Expected values
        // below therefore write "" for a property that is not there.
        CKVNExtPropDef *d = fs->extPropDefsObject()->find(QString::fromLatin1(code));
        return d ? d->value() : QString();
    }
};

// Tags of the sections of a tagged record that starts at the device's position.
std::vector<int> sectionTags(const QByteArray &bytes, int offset)
{
    // Walks sections made of one tag byte, a four-byte length and that many bytes of content. A
    // section at 19 with length 3 puts the next tag at 19 + 5 + 3 = 27. If the bytes run out
    // before the closing 255, the list lacks it and the comparison fails.
    std::vector<int> tags;
    int at = offset;
    while (at < bytes.size()) {
        // The unsigned cast matters where char is signed: the end tag would otherwise read as -1
        // and never equal 255.
        const int tag = quint8(bytes[at]);
        tags.push_back(tag);
        if (tag == 255)
            break;
        qint32 length;
        memcpy(&length, bytes.constData() + at + 1, 4);
        at += 5 + length;
    }
    return tags;
}

// Form 1 writes the plain record, any other value the tagged one. The tests give load the same
// form and text flag as save.
void save(int form, QIODevice *device, CKTBTableSchema *schema, bool unicode)
{
    if (form == 1)
        CKTBTableSchemaStreamBuilder(unicode).saveToDevice(device, schema);
    else
        CKTBTableSchemaStreamBuilder2(unicode).saveToDevice(device, schema);
}

void load(int form, QIODevice *device, CKTBTableSchema *schema, bool simple, bool unicode)
{
    if (form == 1)
        CKTBTableSchemaStreamBuilder(unicode).loadFromDevice(device, schema, simple);
    else
        CKTBTableSchemaStreamBuilder2(unicode).loadFromDevice(device, schema, simple);
}

// Numbers the lists 0 insert, 1 delete, 2 move, 3 modify and 4 read-only, the order in which the
// plain record stores them. The index is not checked, so it must lie in 0 to 4.
CKTBRuleDefsBase *rulesOf(CKTBTableSchema *ts, int which)
{
    CKTBRuleDefsBase *lists[] = {ts->insertRuleDefsObject(), ts->deleteRuleDefsObject(), ts->moveRuleDefsObject(),
                                 ts->modifyRuleDefsObject(), ts->readonlyRuleDefsObject()};
    return lists[which];
}

// One rule in each of the five lists, texts tagged by the list's number.
void addRules(CKTBTableSchema *ts)
{
    for (int i = 0; i < 5; ++i) {
        CKTBRuleDef *rule = rulesOf(ts, i)->insertRule(-1);
        const QString n = QString::number(i);
        rule->setName(QStringLiteral("R") + n);
        rule->setConstraint(QStringLiteral("[ID]>") + n);
        if (auto *readonly = dynamic_cast<CKTBReadonlyRuleDef *>(rule))
            readonly->setFieldConstraint(QStringLiteral("[FieldName]='Name'"));
        rule->setConstraintErrMsg(QString::fromUtf8("错误") + n);
        rule->setRemark(QStringLiteral("note ") + n);
    }
}

TEST(SchemaRecords, RuleListsRoundTrip)
{
    for (int form = 1; form <= 2; ++form) {
        for (bool unicode : {false, true}) {
            Table t;
            t.add("ID", fkPrimaryKey, dtLongInt);
            addRules(t.schema());
            rulesOf(t.schema(), 3)->insertRule(-1)->setName(QStringLiteral("Second"));
            Buffer out;
            save(form, &out.device, t.schema(), unicode);
            Table r;
            out.rewind();
            load(form, &out.device, r.schema(), false, unicode);
            // Reading less than was written would leave the position short of the end, which the
            // value checks alone might not show.
            EXPECT_TRUE(out.device.atEnd()) << form << unicode;
            for (int i = 0; i < 5; ++i) {
                CKTBRuleDefsBase *rules = rulesOf(r.schema(), i);
                ASSERT_EQ(rules->ruleCount(), i == 3 ? 2 : 1) << form << unicode << i;
                CKTBRuleDef *rule = rules->ruleAt(0);
                const QString n = QString::number(i);
                EXPECT_EQ(rule->name(), QStringLiteral("R") + n);
                EXPECT_EQ(rule->constraint(), QStringLiteral("[ID]>") + n);
                EXPECT_EQ(rule->constraintErrMsg(), QString::fromUtf8("错误") + n);
                EXPECT_EQ(rule->remark(), QStringLiteral("note ") + n);
            }
            EXPECT_EQ(rulesOf(r.schema(), 3)->ruleAt(1)->name(), "Second");
            auto *readonly = dynamic_cast<CKTBReadonlyRuleDef *>(rulesOf(r.schema(), 4)->ruleAt(0));
            ASSERT_NE(readonly, nullptr);
            EXPECT_EQ(readonly->fieldConstraint(), "[FieldName]='Name'");
            EXPECT_NE(dynamic_cast<CKTBModifyRuleDef *>(rulesOf(r.schema(), 3)->ruleAt(0)), nullptr);

            // Saving what was read gives the same bytes.
            Buffer again;
            // This also catches a value that the reader loses and no check above names: the second
            // set of bytes would differ.
            save(form, &again.device, r.schema(), unicode);
            EXPECT_EQ(again.bytes, out.bytes) << form << unicode;
        }
    }
}

TEST(SchemaRecords, RuleBytesInPlainForm)
{
    // An insert rule "A" with the constraint "1", nothing else, 8-bit texts: after the
    // attributes, properties, fields, macros, key-value macro and constants come the counts.
    Table t;
    CKTBRuleDef *rule = t.schema()->insertRuleDefsObject()->insertRule(-1);
    rule->setName(QStringLiteral("A"));
    rule->setConstraint(QStringLiteral("1"));
    Buffer out;
    CKTBTableSchemaStreamBuilder(false).saveToDevice(&out.device, t.schema());
    // One rule: a four-byte count, low byte first, the name with a one-byte length, the constraint
    // with a four-byte length, then zeros; 4 + 2 + 5 + 8 + 12 + 4 = 35 bytes. The size is passed
    // because the text would otherwise end at its first zero byte. "A" is a literal of its own
    // because it is a hex digit and would join the escape before it.
    const QByteArray tail("\x01\x00\x00\x00" "\x01" "A" "\x01\x00\x00\x00" "1"
                          "\x00\x00\x00\x00" "\x00\x00\x00\x00" // message, remark
                          "\x00\x00\x00\x00" "\x00\x00\x00\x00" "\x00\x00\x00\x00" // delete, move, modify
                          "\x00\x00\x00\x00", // read-only
                          35);
    EXPECT_TRUE(out.bytes.endsWith(tail)) << out.bytes.toHex().toStdString();
}

TEST(SchemaRecords, SimpleDataDropsRulesButReadonlyRules)
{
    for (int form = 1; form <= 2; ++form) {
        Table t;
        addRules(t.schema());
        Buffer out;
        save(form, &out.device, t.schema(), true);
        Table r;
        out.rewind();
        load(form, &out.device, r.schema(), true, true);
        // The dropped rules still lie in the bytes, so the reader has to pass over them to reach
        // the end of the record.
        EXPECT_TRUE(out.device.atEnd()) << form;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rulesOf(r.schema(), i)->ruleCount(), 0) << form << i;
        ASSERT_EQ(rulesOf(r.schema(), 4)->ruleCount(), 1) << form;
        EXPECT_EQ(rulesOf(r.schema(), 4)->ruleAt(0)->name(), "R4");
    }
}

TEST(SchemaRecords, LoadReplacesRulesOfTheSchema)
{
    Table t;
    addRules(t.schema());
    for (int form = 1; form <= 2; ++form) {
        Buffer out;
        save(form, &out.device, t.schema(), true);
        Table r;
        // The target starts with one rule in each list, so a loader that appended would end with
        // two in each.
        addRules(r.schema());
        out.rewind();
        load(form, &out.device, r.schema(), false, true);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rulesOf(r.schema(), i)->ruleCount(), 1) << form << i;
    }
}

TEST(SchemaRecords, EmptyTaggedSchemaSkeleton)
{
    Table t;
    Buffer out;
    CKTBTableSchemaStreamBuilder2(true).saveToDevice(&out.device, t.schema());
    ASSERT_GE(out.bytes.size(), 20);
    // A length byte of 14 and then 14 characters of one byte each, although the builder was asked
    // for Unicode texts: the flag does not reach this mark.
    EXPECT_EQ(out.bytes.left(15), QByteArray("\x0e_TABLE_SCHEMA_"));
    EXPECT_EQ(out.bytes.mid(15, 4), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(sectionTags(out.bytes, 19), (std::vector<int>{2, 4, 6, 8, 9, 255}));
}

TEST(SchemaRecords, RoundTripEveryKind)
{
    for (int form = 1; form <= 2; ++form) {
        for (bool unicode : {false, true}) {
            Table t;
            t.schema()->setName(QStringLiteral("Bill"));
            t.schema()->setDisplayName(QString::fromUtf8("清单"));
            t.schema()->setRemark(QStringLiteral("note"));
            t.schema()->setRowRefEnable(true);
            t.add("ID", fkPrimaryKey, dtLongInt)->setIsUniqueErrMsg(QStringLiteral("dup"));
            CKTBFieldSchema *fk = t.add("Owner", fkForeignKey, dtLongInt);
            dynamic_cast<IKTBForeignKeyFieldSchema *>(fk)->setMasterTableName(QStringLiteral("Master"));
            CKTBFieldSchema *n = t.add("Name", fkNormalData, dtString);
            n->setStrLength(40);
            n->setHint(QStringLiteral("h"));
            n->setIsIndexField(true);
            CKTBFieldSchema *e = t.add("Kind", fkEnum, dtLongInt);
            dynamic_cast<IKTBEnumFieldSchema *>(e)->setEnumNames(QStringLiteral("a|b"));
            CKTBFieldSchema *x = t.add("Expr", fkExpr, dtDouble);
            dynamic_cast<IKTBNullExprDataFieldSchema *>(x)->setNullExpr(QStringLiteral("1+1"));
            CKTBFieldSchema *c = t.add("Calc", fkCalc, dtDouble);
            dynamic_cast<IKTBCalcFieldSchema *>(c)->setCalcExpr(QStringLiteral("2*3"));
            CKVNExtPropDef *p = n->extPropDefsObject()->insert(-1);
            p->setCode(QStringLiteral("P"));
            p->setValue(QStringLiteral("v"));

            Buffer out;
            save(form, &out.device, t.schema(), unicode);
            Table r;
            out.rewind();
            load(form, &out.device, r.schema(), false, unicode);
            EXPECT_TRUE(out.device.atEnd()) << form << unicode;
            EXPECT_EQ(r.schema()->name(), "Bill");
            EXPECT_EQ(r.schema()->displayName(), QString::fromUtf8("清单"));
            EXPECT_EQ(r.schema()->remark(), "note");
            EXPECT_TRUE(r.schema()->rowRefEnable());
            ASSERT_EQ(r.fields()->count(), 6) << form << unicode;
            // Plain numbers in place of the fk constants, in the order the fields were added, so
            // renumbering the constants, which would change the meaning of stored kinds, fails
            // here.
            const int kinds[] = {0, 1, 2, 3, 4, 5};
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(r.fields()->fieldAt(i)->fieldKind(), kinds[i]);
            EXPECT_EQ(r.fields()->fieldAt(0)->isUniqueErrMsg(), "dup");
            EXPECT_EQ(dynamic_cast<IKTBForeignKeyFieldSchema *>(r.fields()->fieldAt(1))->masterTableName(), "Master");
            CKTBFieldSchema *rn = r.fields()->fieldAt(2);
            EXPECT_EQ(rn->strLength(), 40);
            EXPECT_EQ(rn->hint(), "h");
            EXPECT_TRUE(rn->isIndexField());
            EXPECT_EQ(r.ext(rn, "P"), "v");
            EXPECT_EQ(dynamic_cast<IKTBEnumFieldSchema *>(r.fields()->fieldAt(3))->enumNames(),
                      dynamic_cast<IKTBEnumFieldSchema *>(e)->enumNames());
            EXPECT_EQ(dynamic_cast<IKTBNullExprDataFieldSchema *>(r.fields()->fieldAt(4))->nullExpr(), "1+1");
            EXPECT_EQ(dynamic_cast<IKTBCalcFieldSchema *>(r.fields()->fieldAt(5))->calcExpr(), "2*3");
        }
    }
}

// Simple loading turns five fields into seven: A stays, B and C become two each, D becomes one
// data field and ID stays, 1 + 2 + 2 + 1 + 1.
TEST(SchemaRecords, SimpleDataTurnsComputedFieldsIntoData)
{
    for (int form = 1; form <= 2; ++form) {
        Table t;
        t.add("A", fkNormalData, dtString);
        CKTBFieldSchema *b = t.add("B", fkExpr, dtDouble);
        // Set on B so that the last checks can tell which of its two successors inherits it: the
        // text field B keeps the display name, while _B_Value has neither name nor lookup.
        b->setDisplayName(QStringLiteral("Bee"));
        b->setLookupKind(2);
        b->setLookupList(QStringLiteral("x"));
        t.add("C", fkNullExprData, dtDouble);
        CKTBFieldSchema *d = t.add("D", fkCalc, dtDouble);
        d->setApplyUpdateEnabled(false);
        t.add("ID", fkPrimaryKey, dtLongInt);
        Buffer out;
        save(form, &out.device, t.schema(), true);
        Table r;
        out.rewind();
        load(form, &out.device, r.schema(), true, true);
        struct Expect { const char *name; int kind; int type; const char *origin; const char *ext; };
        // The origin is the former kind as decimal text: 4 for fkExpr, 6 for fkNullExprData, 5 for
        // fkCalc. For B the value field is the added one and comes first, with B itself flagged as
        // the extra field; for C the added flag field follows and is the extra one.
        const Expect expect[] = {
            {"A", fkNormalData, dtString, "", ""},
            {"_B_Value", fkNormalData, dtDouble, "4", ""},
            {"B", fkNormalData, dtText, "", "True"},
            {"C", fkNormalData, dtDouble, "6", ""},
            {"_C_DataIsNull", fkNormalData, dtBoolean, "", "True"},
            {"D", fkNormalData, dtDouble, "5", ""},
            {"ID", fkPrimaryKey, dtLongInt, "", ""},
        };
        ASSERT_EQ(r.fields()->count(), 7) << form;
        for (int i = 0; i < 7; ++i) {
            CKTBFieldSchema *fs = r.fields()->fieldAt(i);
            EXPECT_EQ(fs->fieldName(), expect[i].name) << form << i;
            EXPECT_EQ(fs->fieldKind(), expect[i].kind) << form << i;
            EXPECT_EQ(fs->dataType(), expect[i].type) << form << i;
            EXPECT_EQ(r.ext(fs, "_OriginFieldKind"), expect[i].origin) << form << i;
            EXPECT_EQ(r.ext(fs, "_IsExtField"), expect[i].ext) << form << i;
        }
        EXPECT_EQ(r.fields()->fieldAt(1)->displayName(), "");
        EXPECT_EQ(r.fields()->fieldAt(2)->displayName(), "Bee");
        EXPECT_EQ(r.fields()->fieldAt(1)->lookupKind(), 0);
        EXPECT_EQ(r.fields()->fieldAt(1)->lookupList(), "");
        // The calculation field is writable afterwards only in the tagged form.
        EXPECT_EQ(r.fields()->fieldAt(5)->applyUpdateEnabled(), form == 2);
    }
}

TEST(SchemaRecords, UnknownTableSectionSkipped)
{
    Table t;
    t.schema()->setName(QStringLiteral("T"));
    t.add("ID", fkPrimaryKey, dtLongInt);
    Buffer out;
    CKTBTableSchemaStreamBuilder2(false).saveToDevice(&out.device, t.schema());
    // Put a section of tag 12 right after the attribute section.
    const int attrLength = *reinterpret_cast<const qint32 *>(out.bytes.constData() + 20);
    QByteArray patched = out.bytes;
    // The first tag is at 19 and its length at 20 to 23, so the next section starts at 24 +
    // attrLength; a length of 10 would give 34. The new section is tag 12, length 3 and three
    // bytes of content. No other length needs correcting, since the record stores no total that
    // the reader checks.
    patched.insert(19 + 5 + attrLength, QByteArray("\x0c\x03\x00\x00\x00xyz", 8));
    QBuffer in(&patched);
    in.open(QIODevice::ReadOnly);
    Table r;
    CKTBTableSchemaStreamBuilder2(false).loadFromDevice(&in, r.schema(), false);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(r.schema()->name(), "T");
    EXPECT_EQ(r.fields()->count(), 1);
}

TEST(SchemaRecords, ShortNamesByTextFlag)
{
    Table t;
    t.add("AB", fkNormalData, dtString);
    for (bool unicode : {false, true}) {
        Buffer out;
        CKTBFieldSchemaStreamBuilder(unicode).saveToDevice(&out.device, t.fields()->fieldAt(0));
        // For AB, Unicode means a four-byte count of characters (2, not the 4 bytes they fill) and
        // two bytes each, low byte first: 4 + 2 * 2 = 8. Otherwise one length byte and two
        // characters make 3.
        if (unicode)
            EXPECT_EQ(out.bytes.left(8), QByteArray("\x02\x00\x00\x00" "A\x00" "B\x00", 8));
        else
            EXPECT_EQ(out.bytes.left(3), QByteArray("\x02" "AB"));
    }
}

TEST(SchemaRecords, TableSchemaLoadOnlyInDesign)
{
    Table t;
    t.add("ID", fkPrimaryKey, dtLongInt);
    Buffer out;
    CKTBTableSchemaStreamBuilder(true).saveTableSchema(&out.device, t.table);
    Table r;
    r.add("ID", fkPrimaryKey, dtLongInt);
    r.table->setMode(CKTBTable::mdLoading);
    out.rewind();
    try {
        CKTBTableSchemaStreamBuilder(true).loadTableSchema(&out.device, r.table, false);
        // Reached only if nothing was thrown; without it a load that went through would skip the
        // check of the code unnoticed.
        ADD_FAILURE() << "loaded outside design";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.code(), 45);
    }
    EXPECT_EQ(r.fields()->count(), 1);
}

TEST(SchemaRecords, DamagedKindByteRaises)
{
    Buffer in;
    writeIntToStream(&in.device, 1);
    in.device.write("\x09", 1);
    in.rewind();
    Table r;
    EXPECT_THROW(CKTBFieldSchemasStreamBuilder(true).loadFromDevice(&in.device, r.fields(), false), KVNException);
}

TEST(SchemaRecords, CopyReplacesFieldOfOtherKind)
{
    Table source, target;
    source.schema()->setName(QStringLiteral("S"));
    source.add("ID", fkPrimaryKey, dtLongInt);
    source.add("A", fkNormalData, dtString)->setHint(QStringLiteral("new"));
    source.add("B", fkNormalData, dtDouble);
    target.add("B", fkEnum, dtLongInt);
    target.add("A", fkNormalData, dtString);
    target.add("Gone", fkNormalData, dtString);
    // The target must end with the source's fields in the source's order: Gone is removed, ID is
    // new, A takes over the hint, and B changes from an enum field to a normal data field.
    copyTableSchema(source.table, target.table);
    EXPECT_EQ(target.schema()->name(), "S");
    ASSERT_EQ(target.fields()->count(), 3);
    const char *names[] = {"ID", "A", "B"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(target.fields()->fieldAt(i)->fieldName(), names[i]);
    EXPECT_EQ(target.fields()->fieldAt(2)->fieldKind(), fkNormalData);
    EXPECT_EQ(target.fields()->fieldAt(1)->hint(), "new");
}

TEST(SchemaRecords, CopyCarriesRules)
{
    Table source, target;
    source.add("ID", fkPrimaryKey, dtLongInt);
    addRules(source.schema());
    target.schema()->deleteRuleDefsObject()->insertRule(-1)->setName(QStringLiteral("Old"));
    // The second pass copies onto a target that already has these rules; if the copy added to a
    // list, the count would rise to 2.
    for (int pass = 0; pass < 2; ++pass) {
        copyTableSchema(source.table, target.table);
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(rulesOf(target.schema(), i)->ruleCount(), 1) << pass << i;
            EXPECT_EQ(rulesOf(target.schema(), i)->ruleAt(0)->name(), QStringLiteral("R") + QString::number(i));
        }
    }
    auto *readonly = dynamic_cast<CKTBReadonlyRuleDef *>(rulesOf(target.schema(), 4)->ruleAt(0));
    ASSERT_NE(readonly, nullptr);
    EXPECT_EQ(readonly->fieldConstraint(), "[FieldName]='Name'");
}

} // namespace

} // namespace ktbschemarecords_test
