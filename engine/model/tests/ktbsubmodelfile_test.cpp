/*
 * Checks KTBSubModelCfgXML by moving a sub-model configuration between a CKTBSubModelInfo object
 * and its XML form, both in memory and through files. Tests read single properties back or compare
 * the complete text from toXml(), so two configurations count as equal when they serialize to the
 * same text. fill() supplies the populated sample from which the round-trip, replacement and
 * failure tests start. Older document forms are given as literal XML, where the Version attribute,
 * or its absence, decides which elements and attributes the reader uses. The info objects share
 * one engine, and files go below ktest::tempDir() under names that differ between tests.
 */
#include "kdomhelpers.h"
#include "ktbexception.h"
#include "ktbextprops.h"
#include "ktbmodelenums.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodelrules.h"
#include "ktbsubmodeltables.h"
#include "ktestsupport.h"
#include "kxpengine.h"
#include "kxpinterfaces.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodelfile_test {

namespace {

// Outcome of a call run through raised(). Code 0 stands for a call that returned normally, so a
// test expecting -1 fails if the error never came.
struct Raised {
    int code = 0;
    QString message;
};

// Turns a KVNException into a value, so that code and message can be compared after the call.
// Other exception types are not caught here and reach the test framework.
template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return {e.code(), e.message()};
    }
    return {0, QStringLiteral("<nothing raised>")};
}

// Created on the first call and then shared. The reference taken here is never given back, so the
// engine outlives each Info, whatever order they are destroyed in.
IKXPEngine *engine()
{
    static CKXPEngine *e = [] {
        auto *created = new CKXPEngine;
        created->AddRef();
        return created;
    }();
    return e;
}

// Holds one reference for the length of a scope: taken in the constructor, given back in the
// destructor, also when an ASSERT leaves the test early. Functions under test get the raw pointer
// p, which is valid only while this object lives.
struct Info {
    CKTBSubModelInfo *p = new CKTBSubModelInfo(engine());
    Info() { p->AddRef(); }
    ~Info() { p->Release(); }
    CKTBSubModelInfo *operator->() const { return p; }
};

// The text is the yardstick for equality in these tests. It shows only what the writer emits, so a
// property the writer leaves out has to be checked on the object itself.
QString toXml(CKTBSubModelInfo *info)
{
    QDomDocument document = createXMLDocument();
    KTBSubModelCfgXML().writeDocument(document, info);
    return document.toString(1);
}

// Without namespace processing, names such as "o:SubModelInfo" stay plain tag names and need no
// xmlns declarations. The ASSERT returns from this helper only: after malformed XML the calling
// test continues with an info that was never read.
void readXml(CKTBSubModelInfo *info, const QString &xml, bool namespaces = false)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml, namespaces)) << xml.toStdString();
    KTBSubModelCfgXML().readDocument(document, info);
}

// Returns the path, so that a case table can create its file while it is being initialised.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = ktest::tempDir() + QLatin1Char('/') + name;
    QFile file(path);
    // Must come before open(): a file left without write permission could not be truncated
    // otherwise. If the file does not exist yet, the call fails and the result is ignored.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    return path;
}

// A configuration that uses every part of the document.
void fill(CKTBSubModelInfo *info)
{
    info->setID(QStringLiteral("Sub1"));
    // The parameter is given its list on construction but still has to be added to it. Its value
    // is set as text and must come back as the number 1.5.
    auto *rate = new KTBSubModelParameter(info->parameters(), QStringLiteral("Rate"), edtFloat);
    info->parameters()->add(rate);
    rate->value()->setAsString(QStringLiteral("1.5"));
    // Gets no value, so the round trip has to keep "no value" apart from a value.
    info->parameters()->add(new KTBSubModelParameter(info->parameters(), QStringLiteral("Empty"), edtString));
    KTBSubModelSQLInfo *pre = info->preSQLInfos()->add();
    // The blanks are deliberate: a description must keep them, whereas statement text is trimmed
    // on reading.
    pre->setDescription(QStringLiteral(" before "));
    pre->setSQLText(QStringLiteral("select 1"));
    info->postSQLInfos()->add()->setSQLText(QStringLiteral("select 2"));
    CKTBExtPropDef *def = info->extPropDefs()->add();
    def->setCode(QStringLiteral("K"));
    def->setValue(QStringLiteral("值"));

    KTBSubModelTableInfo *t = info->tableInfos()->add(QStringLiteral("Business"), QStringLiteral("Bill"));
    info->tableInfos()->setForceForeignKey(true);
    // Differs from the source name "Business.Bill" on purpose, because an equal result name would
    // not be written.
    t->setResultTableName(QStringLiteral("Result.Bill2"));
    t->setFromSelect(QStringLiteral("select * from Bill"));
    t->setDisplayName(QStringLiteral("清单"));
    t->setAliasName(QStringLiteral("B"));
    t->setCatalog(QStringLiteral("Cat"));
    // Larger than 32 bits can hold (4294967295 at most), so a detour through int would change it.
    t->setPrimaryKeyMinVal(QVariant(qint64(5000000000LL)));
    t->setExtData(QStringLiteral("ext"));
    t->extPropDefs()->setText(QStringLiteral("a=1"));
    // False because a table without this item reads back as true; with true, a lost item would go
    // unnoticed.
    t->setCommandEnable(false);
    t->setApplyUpdateEnable(false);
    t->setIsPropTable(true);
    // "B DESC" contains a blank, which must not split it: the names are separated by commas.
    t->setSortFieldNames({QStringLiteral("A"), QStringLiteral("B DESC")});
    t->setDiscardMacroDefs(true);
    t->setIsIntersectionSet(true);
    t->setFilter(QStringLiteral("A > 1"));
    t->setFilterByMasterFieldNames({QStringLiteral("M1")});
    t->setFilterMasterFieldNames({QStringLiteral("D1"), QStringLiteral("D2")});
    KTBSubModelFieldInfo *f = t->fieldInfos()->add(QStringLiteral("Price"));
    // Marks the field as new, since a field that is not new writes only the properties named in
    // its usedPropNames().
    f->setIsNewField(true);
    f->setExpression(QStringLiteral("A*2"));
    // The counter runs on across the four lists, giving R1 for insert, R2 for delete, R3 for move
    // and R4 for modify. A reader that mixed up two lists would therefore show the wrong name.
    KTBSubModelRuleDefs *lists[] = {t->insertRuleDefs(), t->deleteRuleDefs(), t->moveRuleDefs(),
                                    t->modifyRuleDefs()};
    int n = 0;
    for (KTBSubModelRuleDefs *rules : lists) {
        KTBSubModelRuleDef *r = rules->add();
        r->setName(QStringLiteral("R%1").arg(++n));
        r->setConstraint(QStringLiteral("A > 0"));
        r->setConstraintErrMsg(QStringLiteral("不能为负"));
        r->setRemark(QStringLiteral(" note "));
    }
    KTBSubModelReadonlyRuleDef *ro = t->readonlyRuleDefs()->add();
    ro->setName(QStringLiteral("RO"));
    ro->setFieldConstraint(QStringLiteral("A;B"));
    // A table without a database name, so that the unqualified form is covered too.
    info->tableInfos()->add(QString(), QStringLiteral("Plain"));
}

// Saves the sample, loads it into a second object and compares the two. Equal text shows that
// another write changes nothing, but it would also be equal if the writer dropped an item from
// both. The property checks that follow close that gap.
TEST(SubModelFile, FileRoundTripKeepsEveryPartAndIsAFixedPoint)
{
    Info a;
    fill(a.p);
    const QString path = ktest::tempDir() + QStringLiteral("/full.xml");
    KTBSubModelCfgXML().saveToFile(path, a.p);
    Info b;
    KTBSubModelCfgXML().loadFromFile(path, b.p);

    EXPECT_EQ(toXml(b.p), toXml(a.p));
    EXPECT_EQ(b->ID(), QStringLiteral("Sub1"));
    // The sample never sets a version; the loaded object reports the one that the writer puts into
    // the document.
    EXPECT_EQ(b->version(), evaluateVersion(QStringLiteral("2.0.9")));
    ASSERT_EQ(b->parameters()->count(), 2);
    EXPECT_EQ(b->parameters()->item(0)->dataType(), edtFloat);
    EXPECT_DOUBLE_EQ(b->parameters()->item(0)->value()->asFloat(), 1.5);
    EXPECT_TRUE(b->parameters()->item(1)->value()->isNull());
    EXPECT_EQ(b->preSQLInfos()->item(0)->description(), QStringLiteral(" before "));
    EXPECT_EQ(b->postSQLInfos()->item(0)->SQLText(), QStringLiteral("select 2"));
    EXPECT_EQ(b->extPropDefs()->text(), a->extPropDefs()->text());
    EXPECT_TRUE(b->tableInfos()->forceForeignKey());

    KTBSubModelTableInfo *t = b->tableInfos()->item(0);
    EXPECT_EQ(t->sourceTableName(), QStringLiteral("Business.Bill"));
    EXPECT_EQ(t->resultFullName(), QStringLiteral("Result.Bill2"));
    EXPECT_EQ(t->displayName(), QStringLiteral("清单"));
    EXPECT_EQ(t->primaryKeyMinVal().toLongLong(), 5000000000LL);
    EXPECT_EQ(t->extPropDefs()->text(), a->tableInfos()->item(0)->extPropDefs()->text());
    EXPECT_FALSE(t->commandEnable());
    EXPECT_EQ(t->sortFieldNames(), QStringList({QStringLiteral("A"), QStringLiteral("B DESC")}));
    EXPECT_EQ(t->filterMasterFieldNames(), QStringList({QStringLiteral("D1"), QStringLiteral("D2")}));
    EXPECT_EQ(t->fieldInfos()->item(0)->expression(), QStringLiteral("A*2"));
    EXPECT_EQ(t->modifyRuleDefs()->item(0)->name(), QStringLiteral("R4"));
    EXPECT_EQ(t->modifyRuleDefs()->item(0)->remark(), QStringLiteral(" note "));
    EXPECT_EQ(t->readonlyRuleDefs()->item(0)->fieldConstraint(), QStringLiteral("A;B"));
    EXPECT_EQ(b->tableInfos()->item(1)->tableName(), QStringLiteral("Plain"));
}

// A document without Version is read in the oldest form. Parameters come from child elements, so
// the one with only attributes has no code and is skipped, leaving a count of 1. Pre-statements
// come from c:SQLInfos while c:PreSQLInfos is passed over, and a:TableDisplayName is used rather
// than a:DisplayName. The identifier ' S ' and the statement text are trimmed.
TEST(SubModelFile, FileWithoutVersionReadsOldFormsAndWritesTheCurrentOne)
{
    Info info;
    readXml(info.p, QStringLiteral(
        "<o:SubModelInfo ID=' S '>"
        "<c:Parameters><o:Parameter><a:Code>Rate</a:Code><a:DataType>edtInteger</a:DataType>"
        "<a:Value>7</a:Value></o:Parameter>"
        "<o:Parameter Code='Ignored' DataType='edtInteger'/></c:Parameters>"
        "<c:PreSQLInfos><o:SQLInfo>wrong</o:SQLInfo></c:PreSQLInfos>"
        "<c:SQLInfos><o:SQLInfo Description='d'>  select 1  </o:SQLInfo></c:SQLInfos>"
        "<c:TableInfos><o:TableInfo>"
        "<a:DatabaseName>Business</a:DatabaseName><a:TableName>Bill</a:TableName>"
        "<a:TableDisplayName>Old</a:TableDisplayName><a:TablePrimaryKeyMinVal>x</a:TablePrimaryKeyMinVal>"
        "<a:DisplayName>New</a:DisplayName>"
        "<a:FilterByDetailFieldNames>D1,D2</a:FilterByDetailFieldNames>"
        "</o:TableInfo></c:TableInfos></o:SubModelInfo>"));

    EXPECT_EQ(info->ID(), QStringLiteral("S"));
    ASSERT_EQ(info->parameters()->count(), 1);
    EXPECT_EQ(info->parameters()->item(0)->code(), QStringLiteral("Rate"));
    EXPECT_EQ(info->parameters()->item(0)->value()->asInteger(), 7);
    ASSERT_EQ(info->preSQLInfos()->count(), 1);
    EXPECT_EQ(info->preSQLInfos()->item(0)->SQLText(), QStringLiteral("select 1"));
    KTBSubModelTableInfo *t = info->tableInfos()->item(0);
    EXPECT_EQ(t->displayName(), QStringLiteral("Old"));
    // In this form "x", which is not a number, gives 0. The 2.0.9 form gives 1 for such text, as
    // TableDescriptionItems shows.
    EXPECT_EQ(t->primaryKeyMinVal().toInt(), 0);
    EXPECT_EQ(t->filterMasterFieldNames(), QStringList({QStringLiteral("D1"), QStringLiteral("D2")}));

    // Writing knows only the current form, whatever was read: DatabaseName and TableName are
    // joined into "Business.Bill", and the detail field names appear under
    // a:FilterMasterFieldNames.
    const QString xml = toXml(info.p);
    for (const char *expected : {"Version=\"2.0.9\"", "<c:PreSQLInfos>", "<a:SourceTableName>Business.Bill<",
                                 "<a:DisplayName>Old<", "<a:PrimaryKeyMinVal>0<",
                                 "<a:FilterMasterFieldNames>D1,D2<", "Code=\"Rate\""})
        EXPECT_TRUE(xml.contains(QLatin1String(expected))) << expected << "\n" << xml.toStdString();
    // The "a:" prefix matters here: "a:TableName" does not occur inside "a:SourceTableName", so
    // the current element cannot trip this check.
    for (const char *absent : {"c:SQLInfos", "a:TableName", "a:TableDisplayName", "a:FilterByDetailFieldNames",
                               "a:ResultTableName", "a:Code"})
        EXPECT_FALSE(xml.contains(QLatin1String(absent))) << absent;
}

TEST(SubModelFile, VersionSelectsForms)
{
    // One document version with the forms expected for it: the element that holds the display
    // name, and whether parameters are read from attributes instead of child elements.
    struct Case {
        const char *version;
        const char *displayElement;
        bool parameterAttributes;
    };
    const Case cases[] = {
        {"0", "a:TableDisplayName", false},   {"2.0.2", "a:TableDisplayName", false},
        {"2.0.3", "a:TableDisplayName", true}, {"2.0.8", "a:DisplayName", true},
        {"3.1.0", "a:DisplayName", true},
    };
    for (const Case &c : cases) {
        Info info;
        // The parameter carries contradicting data, so the result tells which source was used:
        // attributes give code A with a value, elements give code B without one. Both placeholders
        // are filled in a single arg() call, and %2 serves the opening and the closing tag.
        readXml(info.p, QStringLiteral(
            "<o:SubModelInfo Version='%1'>"
            "<c:Parameters><o:Parameter Code='A' DataType='edtString' Value='attr'>"
            "<a:Code>B</a:Code><a:DataType>edtString</a:DataType></o:Parameter></c:Parameters>"
            "<c:PreSQLInfos><o:SQLInfo>pre</o:SQLInfo></c:PreSQLInfos>"
            "<c:TableInfos><o:TableInfo><%2>Shown</%2><a:PrimaryKeyMinVal>x</a:PrimaryKeyMinVal></o:TableInfo></c:TableInfos>"
            "</o:SubModelInfo>").arg(QLatin1String(c.version), QLatin1String(c.displayElement)));
        SCOPED_TRACE(c.version);
        ASSERT_EQ(info->parameters()->count(), 1);
        EXPECT_EQ(info->parameters()->item(0)->code(), c.parameterAttributes ? QStringLiteral("A") : QStringLiteral("B"));
        EXPECT_EQ(info->parameters()->item(0)->value()->isNull(), !c.parameterAttributes);
        // "0" counts as no version: the pre-statements then come from "c:SQLInfos".
        EXPECT_EQ(info->preSQLInfos()->count(), QByteArray(c.version) == "0" ? 0 : 1);
        EXPECT_EQ(info->tableInfos()->item(0)->displayName(), QStringLiteral("Shown"));
        // After reading, the object and its table collection carry the current version and not
        // that of the document, even for 3.1.0.
        EXPECT_EQ(info->version(), evaluateVersion(QStringLiteral("2.0.9")));
        EXPECT_EQ(info->tableInfos()->version(), evaluateVersion(QStringLiteral("2.0.9")));
    }
}

// Covers three tables' worth of special cases: what the writer leaves out, what the reader falls
// back to, and how the table name controls the filter items.
TEST(SubModelFile, TableDescriptionItems)
{
    // Result names equal to the source names are not written and read back as empty.
    Info a;
    KTBSubModelTableInfo *same = a->tableInfos()->add(QStringLiteral("Business"), QStringLiteral("Bill"));
    same->setResultTableName(QStringLiteral("Business.Bill"));
    // The empty name in the middle keeps its place: it is written as "A,,B" and read back as three
    // names.
    same->setSortFieldNames({QStringLiteral("A"), QString(), QStringLiteral("B")});
    // Without a TableName the filter items are neither written nor read.
    KTBSubModelTableInfo *noName = a->tableInfos()->add(QStringLiteral("Business"), QString());
    noName->setFilter(QStringLiteral("X = 1"));
    noName->setFilterMasterFieldNames({QStringLiteral("M")});
    const QString xml = toXml(a.p);
    EXPECT_FALSE(xml.contains(QLatin1String("a:ResultTableName")));
    // This prefix also matches a:FilterMasterFieldNames, so one check covers both filter items of
    // the unnamed table.
    EXPECT_FALSE(xml.contains(QLatin1String("a:Filter")));
    EXPECT_TRUE(xml.contains(QLatin1String("<a:SortFieldNames>A,,B<")));

    Info b;
    readXml(b.p, xml);
    // The stored names stay empty, while resultFullName() falls back to the source name.
    EXPECT_TRUE(b->tableInfos()->item(0)->storedResultTableName().isEmpty());
    EXPECT_TRUE(b->tableInfos()->item(0)->storedResultDatabaseName().isEmpty());
    EXPECT_EQ(b->tableInfos()->item(0)->resultFullName(), QStringLiteral("Business.Bill"));
    EXPECT_EQ(b->tableInfos()->item(0)->sortFieldNames().size(), 3);

    Info c;
    readXml(c.p, QStringLiteral(
        "<o:SubModelInfo Version='2.0.9'><c:TableInfos>"
        "<o:TableInfo><a:SourceTableName>Bill</a:SourceTableName><a:SortFieldNames></a:SortFieldNames>"
        "<a:PrimaryKeyMinVal>abc</a:PrimaryKeyMinVal><a:Filter>kept</a:Filter></o:TableInfo>"
        "<o:TableInfo><a:Filter>dropped</a:Filter><a:FilterMasterFieldNames>M</a:FilterMasterFieldNames></o:TableInfo>"
        "</c:TableInfos></o:SubModelInfo>"));
    KTBSubModelTableInfo *t0 = c->tableInfos()->item(0);
    // An empty element means no names at all, not a list holding one empty name.
    EXPECT_TRUE(t0->sortFieldNames().isEmpty());
    // "abc" is not a number, so the minimum becomes 1 in this form.
    EXPECT_EQ(t0->primaryKeyMinVal().toLongLong(), 1);
    EXPECT_EQ(t0->filter(), QStringLiteral("kept"));
    EXPECT_TRUE(t0->commandEnable());
    EXPECT_TRUE(c->tableInfos()->item(1)->filter().isEmpty());
    EXPECT_TRUE(c->tableInfos()->item(1)->filterMasterFieldNames().isEmpty());
}

// Loose text between the parameters is passed over. ' N ' is trimmed to N and so repeats the code
// after it, yet both are kept. For a statement, the a:SelectSQLText child takes precedence over
// text placed directly in o:SQLInfo.
TEST(SubModelFile, ParametersAndStatementsFromTheirElements)
{
    Info info;
    readXml(info.p, QStringLiteral(
        "<o:SubModelInfo Version='2.0.9'><c:Parameters>text"
        "<o:Parameter DataType='edtInteger' Value='1'/><o:Parameter Code='' DataType='edtInteger'/>"
        "<o:Parameter Code=' N ' DataType='edtInteger'/><o:Parameter Code='N' DataType='edtString' Value='x'/>"
        "</c:Parameters>"
        "<c:PostSQLInfos><o:SQLInfo>ignored<a:SelectSQLText> select 3 </a:SelectSQLText></o:SQLInfo></c:PostSQLInfos>"
        "</o:SubModelInfo>"));
    // Members without a code are skipped; repeated codes each give a parameter.
    ASSERT_EQ(info->parameters()->count(), 2);
    EXPECT_EQ(info->parameters()->item(0)->code(), QStringLiteral("N"));
    EXPECT_TRUE(info->parameters()->item(0)->value()->isNull());
    EXPECT_FALSE(info->parameters()->item(1)->value()->isNull());
    EXPECT_EQ(info->postSQLInfos()->item(0)->SQLText(), QStringLiteral("select 3"));
}

// With namespace processing the DOM keeps prefix and local name separately, and the reader must
// still recognise names such as "o:SubModelInfo". The complete sample is used so that a missed
// element shows up as a difference in the text.
TEST(SubModelFile, NamespaceProcessingStillFindsPrefixedNames)
{
    Info a;
    fill(a.p);
    Info b;
    readXml(b.p, toXml(a.p), true);
    EXPECT_EQ(toXml(b.p), toXml(a.p));
}

// Reads a document with nothing but a version into a filled object. Nothing may survive, including
// the foreign key flag, and the output shrinks to a bare root because empty collections and an
// empty ID are not written.
TEST(SubModelFile, ReadingReplacesEverything)
{
    Info info;
    fill(info.p);
    readXml(info.p, QStringLiteral("<o:SubModelInfo Version='2.0.9'/>"));
    EXPECT_TRUE(info->ID().isEmpty());
    EXPECT_EQ(info->parameters()->count(), 0);
    EXPECT_EQ(info->tableInfos()->count(), 0);
    EXPECT_FALSE(info->tableInfos()->forceForeignKey());
    EXPECT_EQ(info->extPropDefs()->count(), 0);
    EXPECT_EQ(toXml(info.p), QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                            "<o:SubModelInfo Version=\"2.0.9\"/>\n"));
}

// Each case must raise code -1 and leave the filled object untouched, which is shown by comparing
// its text before and after the failed load.
TEST(SubModelFile, FailuresRaiseAndLeaveTheConfigurationAsItWas)
{
    const QString missing = ktest::tempDir() + QStringLiteral("/missing.xml");
    // A null message leaves the text unchecked, so only the code counts; a non-empty one must
    // match exactly once %1 is replaced by the path.
    struct Case {
        const char *name;
        QString path;
        const char *message; // empty: only the path must appear
    };
    // Well-formed XML nested 5000 levels deep, which must be refused with an error like the broken
    // files.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    for (int i = 0; i < 5000; ++i)
        deep += "</a>";
    // The cases fail at different stages: finding the file, parsing it, and interpreting its
    // content. In the last one the new ID and parameter P are valid and stand before the repeated
    // code K, so a reader that filled the object as it went would leave them behind.
    const Case cases[] = {
        {"missing", missing, "SubModelInfo configuration file %1 does not exist"},
        {"not XML", writeFile(QStringLiteral("bad.xml"), "<o:SubModelInfo><c:Parameters>"), ""},
        {"empty", writeFile(QStringLiteral("empty.xml"), ""), ""},
        {"too deep", writeFile(QStringLiteral("deep.xml"), deep), ""},
        {"bad version", writeFile(QStringLiteral("version.xml"), "<o:SubModelInfo Version='a.b'/>"), nullptr},
        {"bad table version",
         writeFile(QStringLiteral("tversion.xml"),
                   "<o:SubModelInfo Version='2.0.9'><c:TableInfos Version='1.300'/></o:SubModelInfo>"),
         nullptr},
        {"repeated property code",
         writeFile(QStringLiteral("codes.xml"),
                   "<o:SubModelInfo Version='2.0.9' ID='new'><c:Parameters><o:Parameter Code='P' DataType='edtString'/>"
                   "</c:Parameters><c:ExtPropDefs><o:ExtPropDef Code='K'/><o:ExtPropDef Code='K'/></c:ExtPropDefs>"
                   "</o:SubModelInfo>"),
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so that damage from one failed load cannot hide in the
        // next comparison.
        Info info;
        fill(info.p);
        const QString before = toXml(info.p);
        const Raised r = raised([&] { KTBSubModelCfgXML().loadFromFile(c.path, info.p); });
        EXPECT_EQ(r.code, -1) << r.message.toStdString();
        if (c.message && *c.message)
            EXPECT_EQ(r.message, QString::fromUtf8(c.message).arg(c.path));
        else if (c.message)
            EXPECT_TRUE(r.message.contains(c.path)) << r.message.toStdString();
        EXPECT_EQ(toXml(info.p), before);
    }
    EXPECT_EQ(raised([] { Info i; KTBSubModelCfgXML().loadFromFile(QStringLiteral("/x"), i.p); }).message,
              QStringLiteral("SubModelInfo configuration file /x does not exist"));
}

// Reading a write-protected file must work and saving over it must fail. The checks that do not
// depend on permissions come first, because the test may be skipped halfway.
TEST(SubModelFile, ReadOnlyFiles)
{
    Info a;
    fill(a.p);
    const QString path = ktest::tempDir() + QStringLiteral("/readonly.xml");
    KTBSubModelCfgXML().saveToFile(path, a.p);
    QFile::setPermissions(path, QFile::ReadOwner);

    Info b;
    KTBSubModelCfgXML().loadFromFile(path, b.p); // reading needs no write access
    EXPECT_EQ(toXml(b.p), toXml(a.p));

    // A file that cannot be created is a failed save, said as such.
    const QString uncreatable = ktest::tempDir() + QStringLiteral("/no/such/dir/x.xml");
    EXPECT_TRUE(raised([&] { KTBSubModelCfgXML().saveToFile(uncreatable, b.p); }).message.endsWith(uncreatable));
    EXPECT_FALSE(QFile::exists(uncreatable));

    // Some accounts, such as root, can write despite the permission bits. The save below would
    // then succeed, so the rest is skipped.
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "running with rights that ignore file permissions";
    const Raised r = raised([&] { KTBSubModelCfgXML().saveToFile(path, b.p); });
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.message, QStringLiteral("File [%1] is read-only").arg(path));
}

// Looks at the raw bytes rather than at decoded text, so that the encoding itself is tested and
// not merely that the program can read its own output.
TEST(SubModelFile, SavedFileIsIndentedUtf8)
{
    Info a;
    a->setID(QStringLiteral("中文"));
    a->preSQLInfos()->add()->setSQLText(QStringLiteral("select 1"));
    const QString path = ktest::tempDir() + QStringLiteral("/utf8.xml");
    KTBSubModelCfgXML().saveToFile(path, a.p);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(QStringLiteral("ID=\"中文\"").toUtf8()));
    // Files are indented by four blanks per level, unlike the single blank that toXml() uses.
    EXPECT_TRUE(bytes.contains("\n    <c:PreSQLInfos>"));
}

} // namespace

} // namespace ktbsubmodelfile_test
