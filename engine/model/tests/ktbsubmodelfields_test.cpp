#include "kbinaryio.h"
#include "ktbextprops.h"
#include "ktbsubmodelfields.h"
#include <QBuffer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodelfields_test {

namespace {
template <class F> int raisedCode(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

QByteArray streamOf(const KTBSubModelFieldInfo &info)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    info.saveToStream(&buffer);
    return buffer.data();
}

QByteArray streamOf(const KTBSubModelFieldInfos &infos)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    infos.saveToStream(&buffer);
    return buffer.data();
}

void load(KTBSubModelFieldInfo &info, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    info.loadFromStream(&buffer);
    EXPECT_TRUE(buffer.atEnd());
}

// Every setting away from its creation value.
void fillAll(KTBSubModelFieldInfo &f)
{
    f.setFieldName(QStringLiteral("Price"));
    f.setAliasName(QStringLiteral("P"));
    f.setDisplayName(QStringLiteral("单价"));
    f.setExpression(QStringLiteral("Qty*Rate"));
    f.extPropDefs()->setText(QStringLiteral("a=1|b=2"));
    f.setDataType(dtText);
    f.setPrecision(4);
    f.setIsIndexField(true);
    f.setFieldKind(fkExpr);
    f.setStrLength(300);
    f.setTrimSpace(true);
    f.setCaseSensitive(true);
    f.setIgnoreZero(true);
    f.setIsUnique(true);
    f.setIsUniqueErrMsg(QStringLiteral("u"));
    f.setRequired(true);
    f.setRequiredErrMsg(QStringLiteral("r"));
    f.setConstraint(QStringLiteral("c>0"));
    f.setConstraintErrMsg(QStringLiteral("c"));
    f.setLookupKind(lkSQL);
    f.setLookupList(QStringLiteral("1,2"));
    f.setLookupSQL(QStringLiteral("select 1"));
    f.setLookupTableName(QStringLiteral("T"));
    f.setLookupDescription(QStringLiteral("d"));
    f.setLookupResult(QStringLiteral("res"));
    f.setLookupCondition(QStringLiteral("cond"));
    f.setLookupNullStr(QStringLiteral("-"));
    f.setDefaultExpr(QStringLiteral("0"));
    f.setReadonlyExpr(QStringLiteral("false"));
    f.setAggregate(true);
    f.setRelationship(mdrOneToOne);
    f.setMasterTableName(QStringLiteral("M"));
    f.setEnumNames(QStringLiteral("a;b"));
}

TEST(SubModelFieldPropNames, NamesAreTrimmedAndCaseSensitive)
{
    KTBSubModelFieldPropNames names;
    EXPECT_EQ(names.toText(), QString());
    names.add(QStringLiteral("  Expression "));
    EXPECT_TRUE(names.contains(QStringLiteral("Expression")));
    EXPECT_FALSE(names.contains(QStringLiteral("expression")));
    names.add(QStringLiteral("Expression"));
    EXPECT_EQ(names.names().size(), 1);
    names.remove(QStringLiteral(" Expression"));
    EXPECT_FALSE(names.contains(QStringLiteral("Expression")));

    struct Case {
        const char *text;
        QStringList expected;
    };
    for (const Case &c : {Case{";a;b;", {"a", "b"}}, Case{"a; ;b", {"", "a", "b"}}, Case{"", {}},
                          Case{" DisplayName ;DisplayName", {"DisplayName"}}}) {
        names.add(QStringLiteral("stale"));
        names.setFromText(QLatin1String(c.text));
        QStringList got = names.names();
        got.sort();
        EXPECT_EQ(got, c.expected) << c.text;
        // The text form drops an empty name (setFromText skips empty parts).
        KTBSubModelFieldPropNames copy;
        copy.setFromText(names.toText());
        copy.add(QString());
        names.add(QString());
        EXPECT_TRUE(copy == names) << c.text;
    }
}

TEST(SubModelFieldInfo, CreationValuesAndSetters)
{
    KTBSubModelFieldInfos infos(nullptr);
    KTBSubModelFieldInfo *f = infos.add(QStringLiteral(" Unit Price "));
    EXPECT_EQ(f->owner(), &infos);
    EXPECT_EQ(f->fieldName(), QStringLiteral("UnitPrice"));
    EXPECT_EQ(f->fieldKind(), fkCalc);
    EXPECT_EQ(f->dataType(), dtString);
    EXPECT_FALSE(f->trimSpace());
    EXPECT_FALSE(f->isNewField());
    EXPECT_EQ(f->usedPropNames()->toText(), QString());
    f->setDisplayName(QStringLiteral("  Unit price  "));
    EXPECT_EQ(f->displayName(), QStringLiteral("Unit price"));

    struct Case {
        KTBDataType type;
        uint16_t given, stored;
    };
    for (const Case &c : {Case{dtString, 255, 0}, Case{dtText, 255, 255}, Case{dtString, 254, 254}, Case{dtLongInt, 255, 255}}) {
        f->setDataType(c.type);
        f->setStrLength(c.given);
        EXPECT_EQ(f->strLength(), c.stored) << c.type << " " << c.given;
    }

    infos.insert(0, QStringLiteral("Qty"));
    infos.insert(-1, QStringLiteral("*"));
    EXPECT_EQ(infos.indexOfField(QStringLiteral("unitprice")), 1);
    EXPECT_EQ(infos.findField(QStringLiteral("QTY")), infos.item(0));
    EXPECT_EQ(infos.findField(QStringLiteral("Rate")), nullptr);
    EXPECT_EQ(raisedCode([&] { infos.insert(9, QStringLiteral("X")); }), 50);
    EXPECT_EQ(infos.count(), 3);
}

TEST(SubModelFieldInfo, SameSettingsAndAssign)
{
    KTBSubModelFieldInfo a(nullptr), b(nullptr);
    fillAll(a);
    fillAll(b);
    b.setFieldName(QStringLiteral("Other"));
    EXPECT_TRUE(a.sameSettings(&b));

    // Equal name sets built in different orders are the same settings.
    for (const char *n : {"DisplayName", "Expression", "AliasName", "Constraint"})
        a.usedPropNames()->add(QLatin1String(n));
    for (const char *n : {"Constraint", "AliasName", "Expression", "DisplayName"})
        b.usedPropNames()->add(QLatin1String(n));
    EXPECT_TRUE(a.sameSettings(&b));

    b.setDisplayName(QStringLiteral("Price"));
    a.setDisplayName(QStringLiteral("price"));
    EXPECT_FALSE(a.sameSettings(&b));
    a.setDisplayName(QStringLiteral("Price"));
    b.setEnumNames(QStringLiteral("a;c"));
    EXPECT_FALSE(a.sameSettings(&b));
    b.setEnumNames(a.enumNames());
    b.extPropDefs()->setText(QStringLiteral("a=1"));
    EXPECT_FALSE(a.sameSettings(&b));

    KTBSubModelFieldInfo c(nullptr);
    c.extPropDefs()->setText(QStringLiteral("mine=1"));
    const QString mine = c.extPropDefs()->text();
    c.assign(&a);
    EXPECT_EQ(c.fieldName(), QStringLiteral("Price"));
    EXPECT_EQ(c.extPropDefs()->text(), mine);
    EXPECT_EQ(c.extPropDefs()->count(), 1);
    c.extPropDefs()->setText(a.extPropDefs()->text());
    EXPECT_TRUE(c.sameSettings(&a));
    EXPECT_EQ(c.strLength(), 300); // taken as it is
}

TEST(SubModelFieldInfo, StreamOfNewFieldAndStar)
{
    KTBSubModelFieldInfo f(nullptr);
    fillAll(f);
    f.setIsNewField(true);
    KTBSubModelFieldInfo back(nullptr);
    load(back, streamOf(f));
    EXPECT_TRUE(back.sameSettings(&f));
    EXPECT_EQ(back.fieldName(), QStringLiteral("Price"));
    EXPECT_EQ(streamOf(back), streamOf(f));

    // A non-text data type leaves the length items out.
    f.setDataType(dtLongInt);
    KTBSubModelFieldInfo intBack(nullptr);
    load(intBack, streamOf(f));
    EXPECT_EQ(intBack.dataType(), dtLongInt);
    EXPECT_EQ(intBack.strLength(), 0);
    EXPECT_FALSE(intBack.trimSpace());
    EXPECT_EQ(intBack.enumNames(), f.enumNames());

    // "*" is its used names and its name, nothing more.
    KTBSubModelFieldInfo star(nullptr);
    fillAll(star);
    star.setFieldName(QStringLiteral("*"));
    star.usedPropNames()->add(QStringLiteral("DisplayName"));
    const QByteArray bytes = streamOf(star);
    EXPECT_EQ(bytes.size(), 4 + 11 + 1 + 1);
    KTBSubModelFieldInfo starBack(nullptr);
    load(starBack, bytes);
    EXPECT_EQ(starBack.fieldName(), QStringLiteral("*"));
    EXPECT_TRUE(starBack.usedPropNames()->contains(QStringLiteral("DisplayName")));
}

TEST(SubModelFieldInfo, OverrideStreamCarriesOnlyUsedProperties)
{
    KTBSubModelFieldInfo f(nullptr);
    fillAll(f);
    f.usedPropNames()->add(QStringLiteral("DisplayName"));

    KTBSubModelFieldInfo receiver(nullptr);
    fillAll(receiver);
    receiver.setDataType(dtDouble);
    receiver.setFieldKind(fkNormalData);
    receiver.setLookupKind(lkList);
    receiver.setRelationship(mdrOneToOne);
    load(receiver, streamOf(f));
    EXPECT_EQ(receiver.displayName(), QStringLiteral("单价"));
    EXPECT_EQ(receiver.aliasName(), QString());
    EXPECT_EQ(receiver.expression(), QString());
    EXPECT_EQ(receiver.lookupSQL(), QString());
    EXPECT_EQ(receiver.extPropDefs()->count(), 0);
    EXPECT_EQ(receiver.precision(), 0);
    EXPECT_FALSE(receiver.isIndexField());
    EXPECT_FALSE(receiver.required());
    EXPECT_FALSE(receiver.aggregate());
    EXPECT_EQ(receiver.dataType(), dtDouble);
    EXPECT_EQ(receiver.fieldKind(), fkNormalData);
    EXPECT_EQ(receiver.lookupKind(), lkList);
    EXPECT_EQ(receiver.relationship(), mdrOneToOne);

    // An override of the length of a non-text field reads back in step: the items after it
    // still land where they belong.
    KTBSubModelFieldInfo g(nullptr);
    g.setFieldName(QStringLiteral("Qty"));
    g.setDataType(dtLongInt);
    g.setStrLength(12);
    g.setEnumNames(QStringLiteral("x;y"));
    g.usedPropNames()->setFromText(QStringLiteral("StrLength;EnumNames"));
    KTBSubModelFieldInfo gBack(nullptr);
    load(gBack, streamOf(g));
    EXPECT_EQ(gBack.strLength(), 12);
    EXPECT_EQ(gBack.enumNames(), QStringLiteral("x;y"));
}

TEST(SubModelFieldInfos, StreamRoundTripAndBadStreams)
{
    KTBSubModelFieldInfos infos(nullptr);
    for (const char *name : {"A", "*", "C"}) {
        KTBSubModelFieldInfo *f = infos.add(QLatin1String(name));
        fillAll(*f);
        f->setFieldName(QLatin1String(name));
        f->setIsNewField(name[0] == 'C');
        f->usedPropNames()->add(QStringLiteral("Expression"));
    }
    const QByteArray bytes = streamOf(infos);

    KTBSubModelFieldInfos back(nullptr);
    back.add(QStringLiteral("Old"));
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    back.loadFromStream(&in);
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(back.item(1)->fieldName(), QStringLiteral("*"));
    EXPECT_EQ(back.item(0)->expression(), QStringLiteral("Qty*Rate"));
    EXPECT_EQ(back.item(0)->owner(), &back);
    EXPECT_TRUE(back.item(2)->sameSettings(infos.item(2)));
    EXPECT_EQ(streamOf(back), bytes);

    // Every truncation, and a count far beyond the data, raise and change nothing.
    for (int length = 0; length < bytes.size(); ++length) {
        QBuffer cut;
        cut.setData(bytes.left(length));
        cut.open(QIODevice::ReadOnly);
        ASSERT_NE(raisedCode([&] { back.loadFromStream(&cut); }), 0) << length;
        ASSERT_EQ(streamOf(back), bytes) << length;
    }
    QByteArray huge = bytes;
    huge[0] = char(0xFF);
    huge[1] = char(0xFF);
    huge[2] = char(0xFF);
    huge[3] = char(0x7F);
    QBuffer hugeIn;
    hugeIn.setData(huge);
    hugeIn.open(QIODevice::ReadOnly);
    EXPECT_NE(raisedCode([&] { back.loadFromStream(&hugeIn); }), 0);
    EXPECT_EQ(streamOf(back), bytes);

    // One description read from a cut stream keeps what it had.
    KTBSubModelFieldInfo *first = back.item(0);
    const QByteArray single = streamOf(*first);
    QBuffer cut;
    cut.setData(single.left(single.size() - 1));
    cut.open(QIODevice::ReadOnly);
    EXPECT_NE(raisedCode([&] { first->loadFromStream(&cut); }), 0);
    EXPECT_EQ(streamOf(*first), single);
}
} // namespace

} // namespace ktbsubmodelfields_test
