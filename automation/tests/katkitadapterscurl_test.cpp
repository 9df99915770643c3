// The demo program's kit window driven with curl, with the engine preloaded on the program's own
// X server: the table view's cells, the window combo box, the button edit and the shell tree
// answer what the program shows.
#include "katdemo_test.h"
#include "ktestsupport.h"

#include <gtest/gtest.h>

namespace katkitadapterscurl_test {

using katdemo_test::curl;
using katdemo_test::Demo;
using katdemo_test::statusOf;

TEST(KatKitAdaptersCurl, TableComboEditAndShellTreeAnswerAsTheProgramShows)
{
    Demo demo({QStringLiteral("--kit")});
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    // The first row is one merged cell over Item and Qty.
    EXPECT_EQ(demo.body(QStringLiteral("Quantities$getCellValue(Item,1)")), "Footing");
    EXPECT_EQ(demo.body(QStringLiteral("Quantities$getCellValue(Qty,1)")), "Footing");
    EXPECT_EQ(demo.body(QStringLiteral("Quantities$getCellValue(Done,2)")), "TRUE");
    EXPECT_EQ(demo.body(QStringLiteral("Quantities$getCellValue(Done,3)")), "FALSE");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Quantities$setCellValue(Qty,2,7)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Quantities$getCellValue(Qty,2)")), "7");
    EXPECT_EQ(demo.body(QStringLiteral("KitEvents$getText()")), "Wall 7");

    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Unit$setText(km)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Unit$getText()")), "km");
    EXPECT_EQ(demo.body(QStringLiteral("Unit$getCount()")), "KVNWindowComboBox can't support getCount");

    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Code$setText(A-1)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("KitEvents$getText()")), "code A-1");

    // The folder's own row is not counted.
    EXPECT_EQ(demo.body(QStringLiteral("Files$getCount()")), "3");
    EXPECT_EQ(demo.body(QStringLiteral("Files$getTextbyIndex(1)")), "plans");
    EXPECT_EQ(demo.body(QStringLiteral("Files$findTreeNode(plans/level1.txt)")), "true");
    EXPECT_EQ(demo.body(QStringLiteral("Files$findTreeNode(plans/none.txt)")), "false");

    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(demo.process.waitForFinished(ktest::kEventWaitMs));
}

} // namespace katkitadapterscurl_test
