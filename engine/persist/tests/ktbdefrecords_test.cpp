/*
 * Pins the byte layout and load behaviour of the definition record builders by saving small lists
 * to memory and reading them back. Builders without a suffix use a plain form, a count followed by
 * the fields, while those ending in 2 use tagged sections, each with a four-byte length, closed by
 * an FF byte. The constructor flag selects how text is written: two-byte characters with a
 * four-byte length, or narrow text whose codes carry a one-byte length. Exact bytes are compared
 * where the layout matters, and otherwise a save, a rewind and a load must give back the same
 * values.
 */
#include "ktbdefrecords.h"
#include "ktbconstants.h"
#include "ktbextprops.h"
#include "ktbmacrodefs.h"
#include "ktbscripts.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbdefrecords_test {

namespace {

// Spaces are dropped, so expected bytes can be written in readable pairs: "01 16" becomes the two
// bytes 0x01 and 0x16. Empty text gives an empty array.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// An in-memory device over its own array. The device holds the address of bytes, so bytes is
// declared first and outlives it. The default constructor opens for saving and reading back; the
// other one wraps fixed input as read-only, positioned at the start.
struct Buffer {
    QByteArray bytes;
    QBuffer device{&bytes};
    Buffer() { device.open(QIODevice::ReadWrite); }
    explicit Buffer(const QByteArray &data) : bytes(data) { device.open(QIODevice::ReadOnly); }
    // Needed between a save and a load on the same buffer, because saving leaves the position
    // behind the last byte written.
    void rewind() { device.seek(0); }
};

// Backs the rule list interface with a plain vector, so the rule builders can be tested without a
// real table. An index out of range throws from at().
struct RuleList : KTBRuleListAccess {
    std::vector<KTBRuleTexts> rules;
    int32_t count() override { return int32_t(rules.size()); }
    KTBRuleTexts item(int32_t index) override { return rules.at(size_t(index)); }
    void clear() override { rules.clear(); }
    void append(const KTBRuleTexts &rule) override { rules.push_back(rule); }
};

// Holds one reference to the list for the lifetime of the object. Pass it by reference or use its
// list pointer: a copy would share the pointer and release it a second time.
struct ExtProps {
    CKVNExtPropDefs *list = new CKVNExtPropDefs();
    ExtProps() { list->AddRef(); }
    ~ExtProps() { list->Release(); }
    void add(const char *code, const char *value)
    {
        CKVNExtPropDef *d = list->insert(-1);
        d->setCode(QString::fromUtf8(code));
        d->setValue(QString::fromUtf8(value));
    }
};

TEST(DefRecords, ExtPropListBytes)
{
    ExtProps props;
    props.add("A", "1");
    {
        Buffer out;
        CKTBExtPropDefsStreamBuilder2(true).saveToDevice(&out.device, props.list);
        // The section length 0x16 is 22: 4 for the count plus 18 for the item. The item is a tag,
        // a four-byte length, 0C (12) bytes of fields and its own FF; the last FF closes the list.
        EXPECT_EQ(out.bytes, hex("01 16 00 00 00 01 00 00 00 02 0C 00 00 00 01 00 00 00 41 00 01 00 00 00 31 00 FF FF"));
    }
    {
        Buffer out;
        CKTBExtPropDefsStreamBuilder(false).saveToDevice(&out.device, props.list);
        // The code "A" has a one-byte length, yet the value "1" keeps a four-byte one even in
        // narrow text.
        EXPECT_EQ(out.bytes, hex("01 00 00 00 01 41 01 00 00 00 31"));
    }
    ExtProps empty;
    Buffer v1, v2;
    CKTBExtPropDefsStreamBuilder(true).saveToDevice(&v1.device, empty.list);
    CKTBExtPropDefsStreamBuilder2(true).saveToDevice(&v2.device, empty.list);
    // An empty plain list is just its zero count, while the tagged form still writes the list
    // section, 4 bytes long, and the end byte.
    EXPECT_EQ(v1.bytes, hex("00 00 00 00"));
    EXPECT_EQ(v2.bytes, hex("01 04 00 00 00 00 00 00 00 FF"));
}

TEST(DefRecords, ExtPropPlainReplacesTaggedAppends)
{
    ExtProps source;
    source.add("A", "1");
    Buffer v1, v2;
    CKTBExtPropDefsStreamBuilder(false).saveToDevice(&v1.device, source.list);
    CKTBExtPropDefsStreamBuilder2(false).saveToDevice(&v2.device, source.list);

    ExtProps target;
    target.add("Old", "x");
    v1.rewind();
    CKTBExtPropDefsStreamBuilder(false).loadFromDevice(&v1.device, target.list);
    ASSERT_EQ(target.list->count(), 1);
    EXPECT_EQ(target.list->itemAt(0)->code(), "A");
    // The same target is reused on purpose: the plain load removed "Old", and the tagged load must
    // add to what is there, taking the count from 1 to 2.
    v2.rewind();
    CKTBExtPropDefsStreamBuilder2(false).loadFromDevice(&v2.device, target.list);
    ASSERT_EQ(target.list->count(), 2);
    EXPECT_EQ(target.list->itemAt(1)->value(), "1");
}

TEST(DefRecords, TaggedListSkipsUnknownSections)
{
    // An unknown list section (tag 9), then the list whose item has a tag-3 section after
    // its fields.
    const QByteArray bytes = hex("09 01 00 00 00 00"
                                 "01 18 00 00 00 01 00 00 00"
                                 "02 07 00 00 00 01 41 01 00 00 00 31"
                                 "03 02 00 00 00 AA BB FF"
                                 "FF");
    Buffer in(bytes);
    ExtProps target;
    CKTBExtPropDefsStreamBuilder2(false).loadFromDevice(&in.device, target.list);
    ASSERT_EQ(target.list->count(), 1);
    EXPECT_EQ(target.list->itemAt(0)->code(), "A");
    EXPECT_EQ(target.list->itemAt(0)->value(), "1");
    // Shows that the skipped sections and both end bytes were consumed, so a following record
    // would start at the right place.
    EXPECT_TRUE(in.device.atEnd());
}

TEST(DefRecords, DamagedTaggedRecordsRaise)
{
    // The two cases with tag 5 show that a length is checked even when the section is not the list
    // itself. FF FF FF FF reads as -1 in a signed 32-bit length, and 40 claims 64 bytes where one
    // remains.
    const char *cases[] = {
        "01 04 00 00 00 00 00 00 00",       // no end byte
        "05 FF FF FF FF FF",                // negative section length
        "05 40 00 00 00 FF",                // section longer than the data
        "01 08 00 00 00 FF FF FF 7F 02 FF", // count beyond the data
        "",                                 // nothing at all
    };
    for (const char *c : cases) {
        Buffer in(hex(c));
        ExtProps target;
        EXPECT_THROW(CKTBExtPropDefsStreamBuilder2(true).loadFromDevice(&in.device, target.list), KVNException) << c;
    }
    // The plain form has no section length to check against, so a count of 2147483647 with no data
    // behind it must raise by itself.
    Buffer in(hex("FF FF FF 7F"));
    ExtProps target;
    EXPECT_THROW(CKTBExtPropDefsStreamBuilder(true).loadFromDevice(&in.device, target.list), KVNException);
}

TEST(DefRecords, ConstantCodeWidths)
{
    CKTBTableConstDefs *list = new CKTBTableConstDefs(nullptr);
    list->AddRef();
    CKTBConstDef *c = list->insertConst(-1);
    c->setCode(QString::fromUtf8("单价表"));
    c->setDescription(QStringLiteral("d"));
    for (bool unicode : {false, true}) {
        Buffer out;
        CKTBConstDefStreamBuilder(unicode).saveToDevice(&out.device, c);
        // Three characters take 6 bytes either way, as the narrow encoding also uses two bytes for
        // each of them; UTF-8 would need 9. Only the length prefix differs, so the whole record is
        // 20 bytes wide and 16 narrow.
        const int codeBytes = unicode ? 4 + 6 : 1 + 6;
        const int stringBytes = unicode ? 4 + 2 : 4 + 1; // description "d"
        EXPECT_EQ(out.bytes.size(), codeBytes + stringBytes + 4) << unicode;
        // The length byte counts encoded bytes, not the 3 characters.
        if (!unicode)
            EXPECT_EQ(quint8(out.bytes[0]), 6);
    }
    Buffer v2;
    CKTBConstDefsStreamBuilder2(true).saveToDevice(&v2.device, list);
    CKTBTableConstDefs *copy = new CKTBTableConstDefs(nullptr);
    copy->AddRef();
    v2.rewind();
    CKTBConstDefsStreamBuilder2(true).loadFromDevice(&v2.device, copy);
    ASSERT_EQ(copy->count(), 1);
    EXPECT_EQ(copy->constAt(0)->code(), QString::fromUtf8("单价表"));
    EXPECT_EQ(copy->constAt(0)->description(), "d");
    copy->Release();
    list->Release();
}

TEST(DefRecords, ScriptsReplaceInBothForms)
{
    CKTBScripts *source = new CKTBScripts();
    source->AddRef();
    CKTBScript *s = source->insertScript(-1);
    s->setName(QStringLiteral("Init"));
    s->setText(QStringLiteral("select 1;\r\nselect 2"));
    // Unlike the extended properties, scripts replace the target's content in the tagged form too,
    // so "Old" must be gone after either load.
    for (int form = 1; form <= 2; ++form) {
        Buffer out;
        if (form == 1)
            CKTBScriptsStreamBuilder(true).saveToDevice(&out.device, source);
        else
            CKTBScriptsStreamBuilder2(true).saveToDevice(&out.device, source);
        CKTBScripts *target = new CKTBScripts();
        target->AddRef();
        target->insertScript(-1)->setName(QStringLiteral("Old"));
        out.rewind();
        if (form == 1)
            CKTBScriptsStreamBuilder(true).loadFromDevice(&out.device, target);
        else
            CKTBScriptsStreamBuilder2(true).loadFromDevice(&out.device, target);
        ASSERT_EQ(target->count(), 1) << form;
        EXPECT_EQ(target->scriptAt(0)->name(), "Init");
        EXPECT_EQ(target->scriptAt(0)->text(), s->text());
        target->Release();
    }
    source->Release();
}

TEST(DefRecords, MacrosAndRulesDroppedWithSimpleData)
{
    CKTBCustomMacroDefs *macros = new CKTBCustomMacroDefs(nullptr);
    macros->AddRef();
    IKTBCustomMacroDef *m = macros->insert(-1);
    m->setCode(QStringLiteral("M1"));
    m->setAlias(QStringLiteral("Alias1"));
    m->setDescription(QStringLiteral("desc"));
    m->setExpression(QStringLiteral("1+2"));
    m->setExtData(QStringLiteral("ext"));
    m->setRemark(QStringLiteral("rem"));
    // The pointer returned by insert is released here, while the list keeps the macro for the
    // saves below.
    m->Release();
    RuleList rules;
    rules.rules.push_back({"R1", "A>0", "", "bad", "note"});
    RuleList readonly;
    readonly.rules.push_back({"RO", "A>1", "B", "locked", ""});

    for (int form = 1; form <= 2; ++form) {
        for (bool simple : {false, true}) {
            // Three records are written back to back into one buffer and must be loaded in the
            // same order.
            Buffer out;
            if (form == 1) {
                CKTBCustomMacroDefsStreamBuilder(false).saveToDevice(&out.device, macros);
                CKTBRuleDefsStreamBuilder(false).saveToDevice(&out.device, &rules);
                CKTBReadonlyRuleDefsStreamBuilder(false).saveToDevice(&out.device, &readonly);
            } else {
                CKTBCustomMacroDefsStreamBuilder2(false).saveToDevice(&out.device, macros);
                CKTBRuleDefsStreamBuilder2(false).saveToDevice(&out.device, &rules);
                CKTBReadonlyRuleDefsStreamBuilder2(false).saveToDevice(&out.device, &readonly);
            }
            CKTBCustomMacroDefs *macroCopy = new CKTBCustomMacroDefs(nullptr);
            macroCopy->AddRef();
            RuleList ruleCopy, readonlyCopy;
            out.rewind();
            if (form == 1) {
                CKTBCustomMacroDefsStreamBuilder(false).loadFromDevice(&out.device, macroCopy, simple);
                CKTBRuleDefsStreamBuilder(false).loadFromDevice(&out.device, &ruleCopy, simple);
                CKTBReadonlyRuleDefsStreamBuilder(false).loadFromDevice(&out.device, &readonlyCopy);
            } else {
                CKTBCustomMacroDefsStreamBuilder2(false).loadFromDevice(&out.device, macroCopy, simple);
                CKTBRuleDefsStreamBuilder2(false).loadFromDevice(&out.device, &ruleCopy, simple);
                CKTBReadonlyRuleDefsStreamBuilder2(false).loadFromDevice(&out.device, &readonlyCopy);
            }
            // With simple set, macros and rules are still read past, just not kept. If either load
            // stopped early, the read-only rules after it would start at the wrong byte.
            EXPECT_TRUE(out.device.atEnd()) << form << simple;
            EXPECT_EQ(macroCopy->count(), simple ? 0 : 1) << form;
            EXPECT_EQ(ruleCopy.count(), simple ? 0 : 1) << form;
            // The read-only load takes no simple flag, so its rule survives in all four runs.
            ASSERT_EQ(readonlyCopy.count(), 1) << form;
            EXPECT_EQ(readonlyCopy.rules[0].fieldConstraint, "B");
            EXPECT_EQ(readonlyCopy.rules[0].constraintErrMsg, "locked");
            if (!simple) {
                CKTBCustomMacroDef *c = macroCopy->macroAt(0);
                EXPECT_EQ(c->alias(), "Alias1");
                EXPECT_EQ(c->expression(), "1+2");
                EXPECT_EQ(c->remark(), "rem");
                EXPECT_EQ(ruleCopy.rules[0].remark, "note");
            }
            macroCopy->Release();
        }
    }
    macros->Release();
}

TEST(DefRecords, KeyValueMacroItemRecord)
{
    CKTBTableSchema *schema = new CKTBTableSchema(nullptr);
    schema->AddRef();
    CKTBKeyValueMacroSchema *kv = new CKTBKeyValueMacroSchema(schema);
    kv->AddRef();
    kv->setCodeFieldName(QStringLiteral("C"));
    kv->setValueFieldName(QStringLiteral("V"));
    Buffer out;
    CKTBKeyValueMacroDefStreamBuilder2(false).saveToDevice(&out.device, kv);
    // The 5 field bytes are code, description and value in that order. The unset description still
    // takes a lone zero length byte, which keeps the value in its position.
    EXPECT_EQ(out.bytes, hex("02 05 00 00 00 01 43 00 01 56 FF"));
    CKTBKeyValueMacroSchema *copy = new CKTBKeyValueMacroSchema(schema);
    copy->AddRef();
    out.rewind();
    CKTBKeyValueMacroDefStreamBuilder2(false).loadFromDevice(&out.device, copy);
    EXPECT_EQ(copy->codeFieldName(), "C");
    EXPECT_EQ(copy->descriptionFieldName(), "");
    EXPECT_EQ(copy->valueFieldName(), "V");
    // Both macro schemas were built on the table schema, so they are released before it.
    copy->Release();
    kv->Release();
    schema->Release();
}

} // namespace

} // namespace ktbdefrecords_test
