// The demo program's ribbon window driven with curl, with the engine preloaded on the program's
// own X server: pages are chosen by shown position and title, a group's button is clicked, and
// the program's label says what happened.
#include "katdemo_test.h"
#include "ktestsupport.h"

#include <gtest/gtest.h>

namespace katribboncurl_test {

using katdemo_test::curl;
using katdemo_test::Demo;
using katdemo_test::statusOf;

TEST(KatRibbonCurl, PagesAreChosenByShownPositionAndTheProgramShowsThem)
{
    Demo demo({QStringLiteral("--kit")});
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    // Draft is hidden: the bar is named by its three shown pages.
    const QString bar = QStringLiteral("Home%7CInsert%7CView");
    EXPECT_EQ(demo.body(bar + QStringLiteral("$getCount()")), "3");
    EXPECT_EQ(statusOf(curl(demo.port, bar + QStringLiteral("$select(View)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("RibbonEvents$getText()")), "page View");
    EXPECT_EQ(demo.body(bar + QStringLiteral("$selected()")), "View");
    EXPECT_EQ(statusOf(curl(demo.port, bar + QStringLiteral("$selectbyIndex(2)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("RibbonEvents$getText()")), "page Insert");
    EXPECT_EQ(statusOf(curl(demo.port, bar + QStringLiteral("$selectbyIndex(1)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(bar + QStringLiteral("$selected()")), "Home");

    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Copy$click()"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("RibbonEvents$getText()")), "copy");

    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(demo.process.waitForFinished(ktest::kEventWaitMs));
}

} // namespace katribboncurl_test
