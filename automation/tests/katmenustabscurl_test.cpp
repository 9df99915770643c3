// The demo program's menus, tabs, list and toolbar driven with curl, with the engine preloaded on
// the program's own X server: what curl reads back is what the program's event label shows.
#include "katdemo_test.h"
#include "ktestsupport.h"

#include <gtest/gtest.h>

namespace katmenustabscurl_test {

using katdemo_test::bodyOf;
using katdemo_test::curl;
using katdemo_test::Curl;
using katdemo_test::Demo;
using katdemo_test::statusOf;

TEST(KatMenusTabsCurl, FileOpenTabsListAndToolbarAnswerAsTheProgramShows)
{
    Demo demo;
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    const Curl open = curl(demo.port, QStringLiteral("File/Open$click()"));
    EXPECT_EQ(statusOf(open), "HTTP/1.1 212 OK") << open.output.constData();
    EXPECT_EQ(demo.body(QStringLiteral("Events$getText()")), "open");
    EXPECT_EQ(demo.body(QStringLiteral("File/Autosave$checked()")), "true");
    EXPECT_EQ(demo.body(QStringLiteral("File/Open$checked()")), "false");

    EXPECT_EQ(demo.body(QStringLiteral("Pages$getCount()")), "3");
    EXPECT_EQ(demo.body(QStringLiteral("Pages$selectbyIndex(0)")), "超出范围，只能选择1到3的项");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Pages$select(C)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Pages$selected()")), "C");
    EXPECT_EQ(demo.body(QStringLiteral("Pages$select(Z)")), "PageControl中没有找到:Z");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Pages$select(A)"))), "HTTP/1.1 212 OK");

    // b is hidden: two shown rows, the second of them c.
    EXPECT_EQ(demo.body(QStringLiteral("Letters$getCount()")), "2");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Letters$selectbyIndex(2)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Letters$selected()")), "c");
    EXPECT_EQ(demo.body(QStringLiteral("Letters$selectbyIndex(0)")), "没有找到相应的节点");
    EXPECT_EQ(demo.body(QStringLiteral("Letters$selectbyIndex(-2147483648)")), "没有找到相应的节点");
    EXPECT_EQ(demo.body(QStringLiteral("Letters$selectbyIndex(99999999999)")), "【ParaTypeError】Integer type parameters needed\n");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("File//Open$click()"))), "HTTP/1.1 515 OK");

    // The toolbar is named by its shown buttons.
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Open%7CSave%7CMore$select(Sav)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Open%7CSave%7CMore$select(sav)")), "Can not find this control");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Open%7CSave%7CMore/Save$click()"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Open%7CSave%7CMore$select(More)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Events$getText()")), "open,tab C,tab A,list c,save,save,more");

    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(demo.process.waitForFinished(ktest::kEventWaitMs));
}

} // namespace katmenustabscurl_test
