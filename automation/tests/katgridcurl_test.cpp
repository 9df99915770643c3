// The demo program's table and tree driven with curl, with the engine preloaded on the program's
// own X server: what curl reads back is what the program's model and labels show.
#include "katdemo_test.h"
#include "ktestsupport.h"

#include <gtest/gtest.h>

namespace katgridcurl_test {

using katdemo_test::bodyOf;
using katdemo_test::curl;
using katdemo_test::Curl;
using katdemo_test::Demo;
using katdemo_test::statusOf;

TEST(KatTablesTreesCurl, TableCellsAndTreeNodesAreReadAndWrittenAsShown)
{
    Demo demo;
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    // Shown columns Item, Qty, Done: the hidden Code column is not counted.
    EXPECT_EQ(demo.body(QStringLiteral("Items$getColCount()")), "3");
    EXPECT_EQ(demo.body(QStringLiteral("Items$getCellValue(2,Item%3DWood)")), "5");
    EXPECT_EQ(demo.body(QStringLiteral("Items$getCellValue(Done,1)")), "TRUE");
    EXPECT_EQ(demo.body(QStringLiteral("Items$getCellValue(Done,2)")), "FALSE");
    EXPECT_EQ(demo.body(QStringLiteral("Items$getCellValue(Done,Note)")), "see the drawing");
    EXPECT_EQ(demo.body(QStringLiteral("Items$getCellValue(Done,4)")), "Pick");
    EXPECT_EQ(demo.body(QStringLiteral("Items$getRows(Item%3DSteel)")), "---\r\n- 1");

    const Curl written = curl(demo.port, QStringLiteral("Items$setCellValue(Qty,Item%3DWood,8)"));
    EXPECT_EQ(statusOf(written), "HTTP/1.1 212 OK") << bodyOf(written).constData();
    EXPECT_EQ(demo.body(QStringLiteral("Items$getCellValue(Qty,2)")), "8");
    EXPECT_EQ(demo.body(QStringLiteral("Total$getText()")), "13");

    EXPECT_EQ(demo.body(QStringLiteral("Parts$getCount()")), "8");
    EXPECT_EQ(demo.body(QStringLiteral("Parts$getTextbyIndex(0)")), "Index 0 illegal");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Parts$click(D/B/C)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Picked$getText()")), "D/B/C");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Parts$setChecked(a%5C/b/c,true)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Parts$getchecked(a%5C/b/c)")), "true");
    EXPECT_EQ(demo.body(QStringLiteral("Parts$getchecked(A/B/C)")), "false");

    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(demo.process.waitForFinished(ktest::kEventWaitMs));
}

} // namespace katgridcurl_test
