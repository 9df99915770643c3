// A civil-works extraction of the generated civil package through the exports and the driver
// with every step of the library: model extraction, ETL and index calculation against the
// web-service stand-in. The upload step is wrapped so the index model's tables can be read
// before they go.
#include "kmxcivilservice.h"
#include "kmxtasktestsupport.h"

#include "civil/kvqdatauploader.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "vasto/vastointf.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcivilindices_test {

using namespace kmxtest;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// field=value of the given fields per row ("null" for a null one), in table order.
QStringList rows(IKTBModel *m, const char *name, const QStringList &fields)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("Business", name));
    QStringList out;
    for (int i = 0; t && i < t->recordCount(); ++i) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
        QStringList cells;
        for (const QString &f : fields)
            cells << (r->isNull(f) ? QStringLiteral("null") : r->asString(f));
        out << cells.join('|');
    }
    return out;
}

class ExtractorCivilIndicesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }
};

} // namespace

TEST_F(ExtractorCivilIndicesEndToEnd, TheGeneratedPackageGivesTheGoldenIndexTables)
{
    KWebServiceStandin service;
    ASSERT_TRUE(service.start());
    auto window = receiver();
    const QByteArray url = service.productUrl().toUtf8();
    ASSERT_TRUE(kmxexports::ProjectCheck(window->title().toUtf8().constData(), url.constData(), "civ-i", "KVQ",
                                         fixture("civil.KVQ9").toUtf8().constData()));
    ASSERT_TRUE(window->waitFor(TaskMsgCheckData));
    ASSERT_TRUE(waitIdle());

    std::map<std::string, QStringList> index;
    KMXPipeline().CivilUpload = [&](IExtractorTask *task, IKTBModel *etl, IKTBModel *model) {
        index["summary"] = rows(model, "tb_projqtyelement",
                                {"qtyprojid", "qtymodelid", "qtyelementcode", "measurevalue", "billmeasurevalue",
                                 "unitqty", "billunitqty", "denominatorvalue", "percent", "billpercent"});
        index["formwork"] = rows(model, "tb_sctqtyelement",
                                 {"qtymodelid", "qtyelementcode", "concretequantity", "concreteunitqty",
                                  "templatequantity", "templateratio", "denominatorvalue"});
        index["pivot"] = rows(model, "tb_pivottable", {"qtyprojid", "qtymodelid", "rowcount", "colcount"});
        index["cells"] = rows(model, "tb_pivottablecell", {"row", "col", "value"});
        index["bills"] = rows(model, "tb_pivotbillcell", {"row", "col", "value"});
        TKVQDataUploder::Execute(task, etl, model);
    };
    window->clear();
    ASSERT_TRUE(start(kmxcivil::facts("civ-i")));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); }, ktest::kEventWaitMs));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(window->finals(), QList<int>({TaskMsgFinished})) << window->reports().last().text.constData();

    // By hand, over the confirmed 2,400 m2 above ground: concrete the raft's 480 m3, the
    // basement's 36 + 54 + 120 = 210 and the two floors' 54 + 81 + 120 = 255 each, 1200 m3 and
    // 1200 / 2400 = 0.5 m3/m2; of it the foundation floor's raft 480 m3, 480 / 2400 = 0.2 m3/m2
    // and 480 / 1200 = 0.4 of its parent, with no bill quantity to share; masonry the brick wall
    // copied into its two rooms, 150 + 210 = 360 m3, 360 / 2400 = 0.15 m3/m2; wall area of the
    // first floor 1000 + the column's 80 = 1080 m2, 1080 / 900 = 1.2 m2/m2, an index of its own;
    // the columns 36 + 54 + 54 = 144 m3, 144 / 2400 = 0.06 m3/m2.
    EXPECT_EQ(index["summary"],
              QStringList({"civ-i|m1|01|1200|0|0.5|0|2400|1|1", "civ-i|m1|0101|480|0|0.2|0|2400|0.4|0",
                           "civ-i|m1|02|360|0|0.15|0|2400|1|1", "civ-i|m1|03|1080|0|1.2|0|900|1|1"}));
    EXPECT_EQ(index["formwork"], QStringList({"m2|01|144|0.06|null|0|2400"}));
    EXPECT_EQ(index["pivot"], QStringList({"civ-i|m1|5|6"}));
    // Per floor: the foundation floor's 480 m3 with no area to divide by; the basement 210 / 600
    // = 0.35 m3/m2; the first floor 255 / 900 = 0.2833 m3/m2 and 1080 / 900 = 1.2 m2/m2; the
    // second 255 / 900 = 0.2833 m3/m2 and 1800 / 900 = 2 m2/m2.
    EXPECT_EQ(index["cells"],
              QStringList({u("1|1|楼层"), u("1|4|计算口径值"), u("1|2|砼"), u("1|5|砼含量"), u("1|3|墙面"),
                           u("1|6|墙面含量"), u("2|1|基础层"), u("2|4|0.0000"), "2|2|480.0000", "2|3|-", u("3|1|地下一层"),
                           "3|4|600.0000", "3|2|210.0000", "3|5|0.3500", "3|3|-", "3|6|-", u("4|1|首层"), "4|4|900.0000",
                           "4|2|255.0000", "4|5|0.2833", "4|3|1080.0000", "4|6|1.2000", u("5|1|二层"), "5|4|900.0000",
                           "5|2|255.0000", "5|5|0.2833", "5|3|1800.0000", "5|6|2.0000"}));
    EXPECT_EQ(index["bills"].size(), index["cells"].size());

    // The upload followed with the seven positions, and the examination.
    const QList<KWebServiceStandin::Upload> uploads = service.uploads("civ-i");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.first().document.array().size(), 7);
    EXPECT_EQ(service.requests("qty/proj-examine!aginExamine.do").size(), 1);
    service.stop();
}

} // namespace kmxcivilindices_test
