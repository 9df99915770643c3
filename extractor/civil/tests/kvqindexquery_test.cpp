// Query texts of the civil index calculation: values always quoted, clauses built only from the
// dimension map's columns, and the four-decimal rounding.
#include "civil/kvqindexquery.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "text/kgbkcodec.h"
#include "vasto/vastointf.h"

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqindexquery_test {

namespace {
// The clause functions work on GBK bytes, so arguments and expected texts are both encoded before
// they are compared.
QByteArray gbk(const char *utf8) { return kgbk::encode(QString::fromUtf8(utf8)); }
} // namespace

TEST(ExtractorCivilIndexQuery, WhereClauses)
{
    TStrKeyStrHash dims(257, false);
    // Has to come before any clause is built: a caption missing from the map yields no term, as
    // the 未知 cases show.
    KVQFillDimensionMap(dims);
    struct Case {
        const char *name, *element, *dimName, *dimOption, *otherDim, *expected;
    };
    // The comparison is exact, so the spaces around and between the terms count. Items of the main
    // dimension are trimmed, while those of the other dimensions keep their spaces, as in ['
    // 混凝土结构'].
    const Case cases[] = {
        {"one value", "", u8"构件类型", u8"柱", "", u8" where  (elementtypename in ['柱']) "},
        {"items trimmed", "", u8"楼层名称", u8"首层 , 二层", "", u8" where  (floorname in ['首层', '二层']) "},
        {"the element name without options", u8"混凝土", u8"工程量分类", "", "", u8" where  (qtytypename in ['混凝土']) "},
        {"an unknown caption gives no main term", "x", u8"未知", "a", "", ""},
        {"main and other terms", "", u8"构件类型", u8"柱", u8"楼层名称:首层;垂直部位:地上,地下",
         u8" where  (elementtypename in ['柱'])  and  (floorname in ['首层'])  and (verticalposition in ['地上', '地下']) "},
        {"an unknown first item leaves a single term", "", "", "", u8"未知:a;构件分类: 混凝土结构",
         u8" where  (elementgroupname in [' 混凝土结构']) "},
        {"items without a colon or values give nothing", "", "", "", u8"楼层名称;构件类型:", ""},
        {"quotes doubled", "", u8"构件类型", "x') or (1=1", "", " where  (elementtypename in ['x'') or (1=1']) "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KVQWhereClause(dims, gbk(c.element), gbk(c.dimName), gbk(c.dimOption), gbk(c.otherDim)),
                  gbk(c.expected))
            << c.name;
    }
    EXPECT_EQ(KVQQuote("it's"), "'it''s'");
    // The empty item between the two commas stays in the list as an empty literal.
    EXPECT_EQ(KVQValueList("a,,b"), "'a', '', 'b'");
}

TEST(ExtractorCivilIndexQuery, AQuoteInADimensionValueIsMatchedAsAPlainValue)
{
    TIntf<IKTBModel> etl =
        TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel(QStringLiteral("KVQFiles/ETLResult.KTB")));
    ASSERT_TRUE(etl);
    TIntf<IKTBTable> qty = TIntf<IKTBTable>::Adopt(etl->findTable("Business", "tb_elementqty"));
    ASSERT_TRUE(qty);
    // The third name is the part before the quote: a literal cut off there would match that row
    // instead of the second.
    const char *names[] = {u8"柱", "x') or (1=1", "x"};
    double value = 1;
    for (const char *name : names) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(qty->newRecord());
        r->setAsString("elementtypename", QString::fromUtf8(name));
        r->setAsFloat("quantity", value);
        // The rows get 1, 10 and 100, so the quantity that comes back tells which row was matched.
        value *= 10;
        qty->append(r.get());
    }
    TStrKeyStrHash dims(257, false);
    KVQFillDimensionMap(dims);
    // The option goes in without gbk because it is plain ASCII, which has the same bytes in GBK.
    const QByteArray clause = KVQWhereClause(dims, "", gbk(u8"构件类型"), "x') or (1=1", "");
    // The clause is GBK, so the whole statement is decoded to a QString before it is executed.
    TIntf<IKTBTable> result = TIntf<IKTBTable>::Adopt(
        qty->executeSQL(kgbk::decode("select quantity,billquantity FROM tb_elementqty" + clause), false));
    ASSERT_TRUE(result);
    // A fatal check, since the next line reads record 0. Three rows here would mean the text after
    // the quote was taken as a condition.
    ASSERT_EQ(result->recordCount(), 1);
    TIntf<IKTBRecord> row = TIntf<IKTBRecord>::Adopt(result->records(0));
    EXPECT_EQ(row->asFloat("quantity"), 10);
}

TEST(ExtractorCivilIndexQuery, Round4)
{
    struct Case {
        double in, out;
    };
    // Halves go away from zero on both sides: 12.34565 becomes 12.3457 and -0.00005 becomes
    // -0.0001, while 0.00004 drops to 0.
    const Case cases[] = {{12.34565, 12.3457}, {12.34564, 12.3456}, {-12.34565, -12.3457}, {0, 0},
                          {1.00005, 1.0001},   {2.5, 2.5},          {0.00004, 0},          {-0.00005, -0.0001}};
    // EXPECT_DOUBLE_EQ tolerates a few units in the last binary place, far less than a wrong
    // fourth decimal would differ by.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(KVQRound4(c.in), c.out) << c.in;
}

} // namespace kvqindexquery_test
