// The civil-works server data: rows of the service's replies copied into the generated work
// models, and the scope and condition pairs of the project's element types, fetched from the
// web-service stand-in.
#include "civil/kvqdataloader.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "storage/kmxdatastorage.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointf.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqdataloader_test {

namespace {

QByteArray gbk(const char *utf8) { return kgbk::encode(QString::fromUtf8(utf8)); }

TIntf<IKTBModel> workModel(const char *name)
{
    return TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel(QString::fromLatin1(name)));
}

// Every row of the table as "field=value;..." over the given fields.
QStringList rows(IKTBModel *model, const char *table, const QStringList &fields)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(model->findTable("Business", table));
    QStringList out;
    if (!t)
        return {"no table"};
    for (int i = 0; i < t->recordCount(); ++i) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
        QStringList cells;
        for (const QString &f : fields)
            cells << r->asString(f);
        out << cells.join('|');
    }
    return out;
}

TKVQTextList texts(std::initializer_list<const char *> utf8)
{
    TKVQTextList out;
    for (const char *s : utf8)
        out << gbk(s);
    return out;
}

} // namespace

TEST(ExtractorCivilServerData, TableCopies)
{
    TIntf<IKTBModel> etl = workModel("KVQFiles/ETLResult.KTB");
    ASSERT_TRUE(etl);
    const QStringList dict{"elementtypeid", "description", "elementgroupname"};
    const QStringList cond{"description", "elementtypeid", "qtycode", "propcode", "propvalues"};

    // Only "group": the conditions stay as they were. Numbers read as their text; a member in
    // mixed case fills nothing; a missing member gives an empty text.
    TKVQDataLoader::CopyRows(gbk(u8R"({"group":[
        {"elementtypeid":1,"description":"柱","elementgroupname":"混凝土结构"},
        {"ElementTypeID":"2","description":"梁"}]})"), "group", etl.get(), "tb_elementtypedict");
    TKVQDataLoader::CopyRows(gbk(u8R"({"group":[]})"), "scope", etl.get(), "tb_etlcondition");
    EXPECT_EQ(rows(etl.get(), "tb_elementtypedict", dict), QStringList({u8"1|柱|混凝土结构", u8"|梁|"}));
    EXPECT_EQ(rows(etl.get(), "tb_etlcondition", cond), QStringList());

    // Rows are appended, nothing cleared; replies that are no object change nothing.
    for (const char *reply : {u8R"({"group":[{"elementtypeid":"3"}]})", "[1,2]", "", "not json", R"({"group":5})"})
        TKVQDataLoader::CopyRows(gbk(reply), "group", etl.get(), "tb_elementtypedict");
    EXPECT_EQ(rows(etl.get(), "tb_elementtypedict", dict), QStringList({u8"1|柱|混凝土结构", u8"|梁|", "3||"}));

    // A member present for a table the model lacks raises; an absent member does not look.
    EXPECT_THROW(TKVQDataLoader::CopyRows(R"({"x":[{}]})", "x", etl.get(), "tb_missing"), EVastoError);
    EXPECT_NO_THROW(TKVQDataLoader::CopyRows(R"({"y":[{}]})", "x", etl.get(), "tb_missing"));
}

TEST(ExtractorCivilServerData, PairsOfTheProjectsTypes)
{
    struct Case {
        const char *name;
        const char *reply;
        TKVQTextList expected;
    };
    const TKVQTextList types = texts({"1", "12"});
    const Case cases[] = {
        {"key and name joined", u8R"({"Scope":[{"key":"12","value":"框架柱,暗柱"}]})", texts({u8"12框架柱", u8"12暗柱"})},
        {"a key not among the types", u8R"({"Scope":[{"key":"7","value":"墙"}]})", {}},
        {"a name twice, ignoring case", R"({"Scope":[{"key":"1","value":"ab,AB,ab"}]})", texts({"1ab"})},
        {"blanks split, quotes keep", R"({"Scope":[{"key":"1","value":"a b,\"c d\","}]})", texts({"1a", "1b", "1c d", "1"})},
        {"a number key", R"({"Scope":[{"key":12,"value":"x"}]})", texts({"12x"})},
        {"no object", R"([{"key":"1","value":"x"}])", {}},
        {"another member only", R"({"Condition":[{"key":"1","value":"x"}]})", {}},
    };
    for (const Case &c : cases) {
        TKVQTextList out;
        TKVQDataLoader::CollectPairs(gbk(c.reply), "Scope", types, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ExtractorCivilServerData, FetchedFromTheService)
{
    KWebServiceStandin service;
    ASSERT_TRUE(service.start());
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    storage->SetServerUrl(service.productUrl().toUtf8());
    TIntf<IKTBModel> etl = workModel("KVQFiles/ETLResult.KTB");
    TIntf<IKTBModel> index = workModel("KVQFiles/indexcalc.KTB");
    ASSERT_TRUE(etl && index);

    // The stand-in's own replies: the four element types of the generated civil sample (wall,
    // column, beam, slab) and its five classification rules.
    EXPECT_TRUE(TKVQDataLoader::LoadQtyModel(etl.get()));
    EXPECT_EQ(rows(etl.get(), "tb_elementtypedict", {"elementtypeid", "description"}),
              QStringList({u8"1|墙", u8"2|柱", u8"4|梁", u8"5|板"}));
    EXPECT_EQ(rows(etl.get(), "tb_etlcondition", {"elementtypeid", "qtycode", "propvalues"}),
              QStringList({u8"2|体积|", u8"4|体积|", u8"5|体积|", u8"1|体积|砖", u8"1|面积|"}));

    EXPECT_TRUE(TKVQDataLoader::LoadQtyElements(index.get()));
    EXPECT_EQ(rows(index.get(), "tb_qtymodel", {"qtymodelid"}), QStringList({"m1", "m2"}));
    EXPECT_EQ(rows(index.get(), "tb_qtyelement", {"qtymodelid", "qtyelementcode"}),
              QStringList({"m1|01", "m1|0101", "m1|02", "m1|03", "m2|01"}));
    EXPECT_EQ(rows(index.get(), "tb_floorqtycode", {"qtymodelid", "ord"}), QStringList({"m1|1", "m1|2"}));

    TKVQTextList scopes, conditions;
    EXPECT_TRUE(TKVQDataLoader::LoadScopeConditions(texts({"1"}), scopes, conditions));
    EXPECT_EQ(scopes, texts({u8"1体积", u8"1面积"}));
    EXPECT_EQ(conditions, texts({u8"1厚度", u8"1材质", u8"1房间"}));
    EXPECT_EQ(service.requests("qty/qty-model!loadScopeCondition.do").size(), 1);

    // A refused request, an empty reply and a page of another kind change nothing, and say the
    // rules did not come, with the reply's status.
    int status = -1;
    service.scriptFault("api/read-table!readQtyModel.do", KWsFault::Http500);
    EXPECT_FALSE(TKVQDataLoader::LoadQtyModel(etl.get(), &status));
    EXPECT_EQ(status, 500);
    EXPECT_EQ(rows(etl.get(), "tb_elementtypedict", {"elementtypeid"}).size(), 4);
    service.scriptFault("api/read-table!readQtyElement.do", KWsFault::Empty);
    EXPECT_FALSE(TKVQDataLoader::LoadQtyElements(index.get(), &status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(rows(index.get(), "tb_qtymodel", {"qtymodelid"}).size(), 2);
    service.scriptFault("qty/qty-model!loadScopeCondition.do", KWsFault::Html);
    TKVQTextList none, none2;
    EXPECT_FALSE(TKVQDataLoader::LoadScopeConditions(texts({"1"}), none, none2, &status));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(none.isEmpty() && none2.isEmpty());

    etl.reset();
    index.reset();
    service.stop();
}

} // namespace kvqdataloader_test
