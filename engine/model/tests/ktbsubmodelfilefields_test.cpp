/*
 * Checks how KTBSubModelCfgXML writes a table's field list into a c:FieldInfos element and reads
 * it back, entirely in memory. The writer gathers fields with equal settings into one o:FieldInfo
 * member, so a list can come back in another order than it was built. The reader picks the
 * document form from the version of the table collection, which Fields sets before a test uses the
 * list. Tests pass lists through write() and read(), or give read() literal XML in an older form.
 */
#include "kdomhelpers.h"
#include "ktbmodelenums.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelfilefields.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodeltables.h"
#include "kxpengine.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodelfilefields_test {

namespace {

// Shared by the Fields objects; the reference taken here is never released, so the engine outlives
// them.
IKXPEngine *engine()
{
    static CKXPEngine *e = [] {
        auto *created = new CKXPEngine;
        created->AddRef();
        return created;
    }();
    return e;
}

// One table description whose collection version selects the field form.
struct Fields {
    CKTBSubModelInfo *info = new CKTBSubModelInfo(engine());
    // Belongs to the table inside info, so it is usable only until the destructor releases info.
    KTBSubModelFieldInfos *f;
    explicit Fields(const char *version = "2.0.9")
    {
        info->AddRef();
        // The c:FieldInfos element carries no version of its own, so this setting alone selects
        // the form for read().
        info->tableInfos()->setVersion(evaluateVersion(QLatin1String(version)));
        f = info->tableInfos()->add(QStringLiteral("Business"), QStringLiteral("Bill"))->fieldInfos();
    }
    ~Fields() { info->Release(); }
    KTBSubModelFieldInfo *operator[](int i) const { return f->item(i); }
};

// The indent of -1 adds no whitespace or line breaks, which lets tests compare whole strings and
// endings.
QString write(KTBSubModelFieldInfos *fields)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("c:FieldInfos"));
    document.appendChild(root);
    KTBSubModelCfgXML().writeFieldInfos(root, fields);
    return document.toString(-1);
}

// Hands over the root element itself, since readFieldInfos() expects the c:FieldInfos element. A
// parse failure ends only this helper, not the calling test.
void read(KTBSubModelFieldInfos *fields, const QString &xml)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml, false)) << xml.toStdString();
    KTBSubModelCfgXML().readFieldInfos(document.documentElement(), fields);
}

QStringList names(KTBSubModelFieldInfos *fields)
{
    QStringList result;
    for (int i = 0; i < fields->count(); ++i)
        result << fields->item(i)->fieldName();
    return result;
}

// A and C keep the expression X+1 while B is changed to X+2. Two members result, "A;C" and B, and
// the list is read back as A, C, B.
TEST(SubModelFileFields, EqualSettingsShareOneMember)
{
    Fields a;
    for (const char *name : {"A", "B", "C"}) {
        KTBSubModelFieldInfo *f = a.f->add(QLatin1String(name));
        f->setIsNewField(true);
        f->setDataType(dtLongInt);
        f->setExpression(QStringLiteral("X+1"));
    }
    a[1]->setExpression(QStringLiteral("X+2"));
    const QString xml = write(a.f);
    EXPECT_EQ(xml.count(QLatin1String("<o:FieldInfo")), 2) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QLatin1String("FieldName=\"A;C\"")));

    Fields b;
    read(b.f, xml);
    EXPECT_EQ(names(b.f), QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
    EXPECT_TRUE(b[0]->sameSettings(b[1]));
    EXPECT_EQ(b[0]->dataType(), dtLongInt);
    EXPECT_EQ(b[2]->expression(), QStringLiteral("X+2"));
    EXPECT_EQ(b[2]->fieldKind(), fkCalc);
}

// The two "*" fields become a single AllFields flag without a member of their own, leaving members
// for A and "X*". On reading, "*" comes first, although it was added after A.
TEST(SubModelFileFields, AllFieldsAndStarNames)
{
    Fields a;
    a.f->add(QStringLiteral("A"))->setDisplayName(QStringLiteral("a"));
    a.f->add(QStringLiteral("*"));
    KTBSubModelFieldInfo *starred = a.f->add(QStringLiteral("X*"));
    starred->setDisplayName(QStringLiteral("hidden"));
    // Listing the property would normally get it written; for a name with a star the member still
    // stays bare.
    starred->usedPropNames()->add(QStringLiteral("DisplayName"));
    a.f->add(QStringLiteral("*"));
    const QString xml = write(a.f);
    EXPECT_EQ(xml.count(QLatin1String("AllFields=\"True\"")), 1);
    EXPECT_EQ(xml.count(QLatin1String("<o:FieldInfo")), 2);
    EXPECT_TRUE(xml.contains(QLatin1String("<o:FieldInfo FieldName=\"X*\"/>"))) << xml.toStdString();

    Fields b;
    read(b.f, xml);
    EXPECT_EQ(names(b.f), QStringList({QStringLiteral("*"), QStringLiteral("A"), QStringLiteral("X*")}));
    // The starred member carries no properties: presence defaults apply, the rest stays.
    KTBSubModelFieldInfo *x = b[2];
    EXPECT_TRUE(x->displayName().isEmpty());
    EXPECT_EQ(x->fieldKind(), fkNormalData);
    EXPECT_TRUE(x->trimSpace());
    EXPECT_FALSE(x->caseSensitive());
    EXPECT_EQ(x->usedPropNames()->toText(), QString());
}

// For a field that is not new, usedPropNames() decides what is written. The expression is set but
// not listed, so it is left out; LookupKind is listed and appears even with the value lkNone.
// TrimSpace is not written although it is listed, so it reads back as true.
TEST(SubModelFileFields, OverridesWriteOnlyTheirUsedProperties)
{
    Fields a;
    KTBSubModelFieldInfo *o = a.f->add(QStringLiteral("Price"));
    o->setDisplayName(QStringLiteral("单价"));
    o->setTrimSpace(false);
    o->setExpression(QStringLiteral("unused"));
    o->usedPropNames()->add(QStringLiteral("DisplayName"));
    o->usedPropNames()->add(QStringLiteral("TrimSpace"));
    o->usedPropNames()->add(QStringLiteral("LookupKind"));
    const QString xml = write(a.f);
    EXPECT_EQ(xml, QStringLiteral("<c:FieldInfos><o:FieldInfo FieldName=\"Price\"><a:DisplayName>单价</a:DisplayName>"
                                  "<a:LookupKind>lkNone</a:LookupKind></o:FieldInfo></c:FieldInfos>"));

    Fields b;
    read(b.f, xml);
    KTBSubModelFieldInfo *r = b[0];
    EXPECT_FALSE(r->isNewField());
    EXPECT_EQ(r->displayName(), QStringLiteral("单价"));
    EXPECT_TRUE(r->trimSpace());
    EXPECT_TRUE(r->usedPropNames()->contains(QStringLiteral("DisplayName")));
    EXPECT_TRUE(r->usedPropNames()->contains(QStringLiteral("LookupKind")));
    // The used names are rebuilt from the elements present, hence two and not the three that were
    // set.
    EXPECT_EQ(r->usedPropNames()->names().size(), 2);
}

// A new field ignores usedPropNames() and writes values that differ from the defaults. The length
// of 40 is not written for a dtLongInt field and reads back as 0; TrimSpace and CaseSensitive do
// not appear either.
TEST(SubModelFileFields, NewFieldsWriteWhatDiffersFromDefaults)
{
    Fields a;
    KTBSubModelFieldInfo *n = a.f->add(QStringLiteral("Qty"));
    n->setIsNewField(true);
    n->setDataType(dtLongInt);
    n->setStrLength(40);
    n->setTrimSpace(false);
    n->setCaseSensitive(true);
    n->setFieldKind(fkNormalData);
    n->setPrecision(2);
    n->setRequired(true);
    n->usedPropNames()->add(QStringLiteral("Ignored"));
    const QString xml = write(a.f);
    EXPECT_TRUE(xml.contains(QLatin1String("IsNewField=\"True\""))) << xml.toStdString();
    // Starts at the end of the last attribute, which leaves the order of the attributes open while
    // fixing that of the elements.
    EXPECT_TRUE(xml.endsWith(QLatin1String("\"><a:DataType>dtLongInt</a:DataType><a:Precision>2</a:Precision>"
                                           "<a:Required>True</a:Required></o:FieldInfo></c:FieldInfos>")))
        << xml.toStdString();

    Fields b;
    read(b.f, xml);
    KTBSubModelFieldInfo *r = b[0];
    EXPECT_TRUE(r->isNewField());
    EXPECT_EQ(r->dataType(), dtLongInt);
    EXPECT_EQ(r->strLength(), 0);
    EXPECT_TRUE(r->trimSpace());
    EXPECT_EQ(r->fieldKind(), fkNormalData);
    EXPECT_EQ(r->precision(), 2);
    EXPECT_EQ(r->usedPropNames()->toText(), QString());
}

// An empty FieldName yields no field, but a member lacking the attribute yields one with an empty
// name. In 'Unit Price;;B' the blank is removed and the gap between the semicolons gives another
// empty name, so four members produce five fields.
TEST(SubModelFileFields, PresenceFormValues)
{
    Fields b;
    read(b.f, QStringLiteral(
        "<c:FieldInfos>"
        "<o:FieldInfo FieldName='S'><a:DataType>dtString</a:DataType><A:STRLENGTH>255</A:STRLENGTH>"
        "<a:Precision>300</a:Precision><a:IsUnique>true</a:IsUnique><a:Required>yes</a:Required></o:FieldInfo>"
        "<o:FieldInfo FieldName=''/>"
        "<o:FieldInfo><a:AliasName>NoName</a:AliasName></o:FieldInfo>"
        "<o:FieldInfo FieldName='Unit Price;;B'/>"
        "</c:FieldInfos>"));
    EXPECT_EQ(names(b.f), QStringList({QStringLiteral("S"), QString(), QStringLiteral("UnitPrice"), QString(),
                                       QStringLiteral("B")}));
    KTBSubModelFieldInfo *s = b[0];
    EXPECT_EQ(s->strLength(), 0);  // 255 on a string field means "default"
    // 300 - 256 = 44.
    EXPECT_EQ(s->precision(), 44); // kept in 8 bits
    // "true" is accepted in lower case, whereas "yes" counts as false.
    EXPECT_TRUE(s->isUnique());
    EXPECT_FALSE(s->required());
    EXPECT_EQ(b[1]->aliasName(), QStringLiteral("NoName"));
}

// Each case reads one member under a given collection version and checks whether it is new, its
// kind, its name and its used properties.
TEST(SubModelFileFields, OlderFormsByCollectionVersion)
{
    struct Case {
        const char *version;
        const char *xml;
        bool isNew;
        KTBFieldKind kind;
        const char *name;
        const char *usedNames; // sorted, separated by ","; "" for none
    };
    // In the 2.0.1 cases ' newFIELD ' matches despite blanks and case. At 2.0.2 the name attribute
    // wins over the element, and at 2.0.4 the element alone gives an empty name. The IsNewField
    // attribute has no effect at 2.0.5 but decides at 2.0.6, even against an element saying False.
    const Case cases[] = {
        // Before 2.0.2: "FieldInfoType" and "a:IsCalcField"; a field not calculated is detached.
        {"2.0.1", "<o:FieldInfo FieldInfoType=' newFIELD '><a:FieldName>N</a:FieldName><a:IsCalcField>True</a:IsCalcField>"
                  "<a:FieldKind>fkEnum</a:FieldKind></o:FieldInfo>",
         true, fkCalc, "N", ""},
        {"2.0.1", "<o:FieldInfo FieldInfoType='NewField'><a:FieldName>M</a:FieldName></o:FieldInfo>", true,
         fkNormalData, "M", ""},
        {"2.0.1", "<o:FieldInfo><a:FieldName>D</a:FieldName><a:FieldKind>fkEnum</a:FieldKind>"
                  "<a:UsePropNames>DisplayName; ;</a:UsePropNames></o:FieldInfo>",
         false, fkNormalData, "D", ",DisplayName,FieldKind"}, // a part of blanks adds the empty name
        {"2.0.1", "<o:FieldInfo><a:FieldName>K</a:FieldName><a:IsCalcField>True</a:IsCalcField>"
                  "<a:FieldKind>fkEnum</a:FieldKind></o:FieldInfo>",
         false, fkEnum, "K", ""},
        // 2.0.2 to 2.0.4: flags as elements, the name still an element until 2.0.4.
        {"2.0.2", "<o:FieldInfo FieldName='Attr'><a:FieldName>E</a:FieldName><a:IsNewField>True</a:IsNewField>"
                  "<a:DetachCalcRelation>True</a:DetachCalcRelation></o:FieldInfo>",
         true, fkNormalData, "Attr", ""},
        {"2.0.4", "<o:FieldInfo><a:FieldName>E</a:FieldName><a:IsNewField>True</a:IsNewField></o:FieldInfo>", true,
         fkCalc, "", ""},
        // 2.0.5: presence form, the detach flag is read but not used.
        {"2.0.5", "<o:FieldInfo FieldName='P' IsNewField='True'><a:DetachCalcRelation>True</a:DetachCalcRelation>"
                  "<a:DisplayName>x</a:DisplayName></o:FieldInfo>",
         false, fkNormalData, "P", "DisplayName"},
        {"2.0.6", "<o:FieldInfo FieldName='P' IsNewField='True'><a:IsNewField>False</a:IsNewField></o:FieldInfo>",
         true, fkNormalData, "P", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.xml);
        Fields b(c.version);
        read(b.f, QStringLiteral("<c:FieldInfos>%1</c:FieldInfos>").arg(QLatin1String(c.xml)));
        ASSERT_EQ(b.f->count(), 1);
        EXPECT_EQ(b[0]->isNewField(), c.isNew);
        EXPECT_EQ(b[0]->fieldKind(), c.kind);
        EXPECT_EQ(b[0]->fieldName(), QLatin1String(c.name));
        QStringList used = b[0]->usedPropNames()->names();
        // Sorting makes the comparison independent of the order in which names were added. An
        // empty name sorts first, which is why one expected text begins with a comma.
        used.sort();
        EXPECT_EQ(used.join(QLatin1Char(',')), QLatin1String(c.usedNames));
    }
}

// The field added beforehand must vanish, as reading replaces the list. Only the name and alias
// are given, so the remaining checks show the defaults for missing items.
TEST(SubModelFileFields, AllPropertiesFormReadsDefaultsForMissingItems)
{
    Fields b("2.0.3");
    KTBSubModelFieldInfo *pre = b.f->add(QStringLiteral("old"));
    pre->setDisplayName(QStringLiteral("gone"));
    read(b.f, QStringLiteral("<c:FieldInfos><o:FieldInfo><a:FieldName>F</a:FieldName>"
                             "<a:AliasName>Al</a:AliasName></o:FieldInfo></c:FieldInfos>"));
    ASSERT_EQ(b.f->count(), 1);
    KTBSubModelFieldInfo *f = b[0];
    EXPECT_EQ(f->aliasName(), QStringLiteral("Al"));
    EXPECT_EQ(f->fieldKind(), fkNormalData);
    EXPECT_TRUE(f->trimSpace());
    EXPECT_EQ(f->lookupKind(), lkNone);
    EXPECT_EQ(f->relationship(), mdrOneToMany);
}

// The 3000 fields share 1000 expressions, three fields to each. F0, F1000 and F2000 have X0 and
// fill positions 0 to 2, so F1 follows at position 3.
TEST(SubModelFileFields, ManyDistinctFieldsWriteInOrder)
{
    Fields a;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        KTBSubModelFieldInfo *f = a.f->add(QStringLiteral("F%1").arg(i));
        f->setIsNewField(true);
        f->setExpression(QStringLiteral("X%1").arg(i % 1000));
    }
    Fields b;
    read(b.f, write(a.f));
    ASSERT_EQ(b.f->count(), n);
    // Members sharing settings are grouped behind the first of them.
    EXPECT_EQ(b[0]->fieldName(), QStringLiteral("F0"));
    EXPECT_EQ(b[1]->fieldName(), QStringLiteral("F1000"));
    EXPECT_EQ(b[3]->fieldName(), QStringLiteral("F1"));
    // Derives the expected expression from the field's own name, because grouping changed the
    // positions: F2345 must have X345.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(b[i]->expression(), QStringLiteral("X%1").arg(b[i]->fieldName().mid(1).toInt() % 1000));
}

} // namespace

} // namespace ktbsubmodelfilefields_test
