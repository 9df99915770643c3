// A real program with the engine preloaded, on its own X server, driven with curl as a test
// runner drives it.
#include "katdemo_test.h"
#include "ktestsupport.h"

#include <gtest/gtest.h>

namespace katservercurl_test {

using katdemo_test::bodyOf;
using katdemo_test::curl;
using katdemo_test::Curl;
using katdemo_test::Demo;
using katdemo_test::statusOf;

namespace {

// Starts the demo program, sends it one curl request after another and compares the raw reply, its
// status line or its body with the expected text. The requests of a test build on each other: a
// value set by one is read back by the next, and a box opened by a click has to be closed before
// the next click that opens it. A port of 0 counts as a failed start, so the test stops there and
// prints the program's standard error. Each test ends by closing the main window and waiting for
// the process to finish.
TEST(KatServerCurl, CurlFindsTheButtonAndWrongRequestsGetTheirStatuses)
{
    Demo demo;
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    const Curl found = curl(demo.port, QStringLiteral("OK$find()"));
    EXPECT_EQ(found.exitCode, 0);
    // The four bytes that Content-Length counts are the body, true, which follows the blank line
    // after the headers.
    EXPECT_TRUE(found.output.startsWith("HTTP/1.1 211 OK\r\nContent-Length: 4\r\n")) << found.output.constData();
    EXPECT_TRUE(found.output.endsWith("\r\n\r\ntrue"));

    // For find() a missing control is an ordinary answer with the body false, whereas click() on
    // the same name is refused with 515 in the next test.
    const Curl missing = curl(demo.port, QStringLiteral("Nope$find()"));
    EXPECT_TRUE(missing.output.endsWith("\r\n\r\nfalse")) << missing.output.constData();

    // Without the dollar sign nothing parts the control's name from the method, so the request
    // counts as one that does not parse.
    const Curl noDollar = curl(demo.port, QStringLiteral("OKfind()"));
    EXPECT_TRUE(noDollar.output.startsWith("HTTP/1.1 514 OK\r\n")) << noDollar.output.constData();
    EXPECT_TRUE(noDollar.output.contains("ReturnCodeComment: 解析错误 \r\n"));

    // Each title is followed by a semicolon, so a single open window still gives a trailing one.
    const Curl windows = curl(demo.port, QStringLiteral("x?toolkit$getWindowName()"));
    EXPECT_TRUE(windows.output.endsWith("\r\n\r\nKAT Demo;")) << windows.output.constData();

    // Another method is answered as a request that does not parse, at once.
    const Curl post = curl(demo.port, QStringLiteral("OK$find()"), {QStringLiteral("-X"), QStringLiteral("POST")});
    EXPECT_EQ(post.exitCode, 0);
    EXPECT_TRUE(post.output.startsWith("HTTP/1.1 514 OK\r\n")) << post.output.constData();

    // Two arguments, the second in percent-encoded quotes, have to appear in the log as two masks,
    // (***,***). The option after the question mark stays readable, and find() without arguments
    // is logged with nothing masked.
    const Curl secret = curl(demo.port, QStringLiteral("OK$find(hunter2,%22more%22)?ExactMatch"));
    EXPECT_TRUE(secret.output.endsWith("\r\n\r\ntrue")) << secret.output.constData();
    const QByteArray log = demo.log();
    EXPECT_TRUE(log.contains(" Execute Test: OK$find()\r\n")) << log.constData();
    EXPECT_TRUE(log.contains(" Execute Test: OK$find(***,***)?ExactMatch\r\n"));
    EXPECT_FALSE(log.contains("hunter2"));

    // Closing its window ends the program, and the engine with it.
    const Curl close = curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(close.output.startsWith("HTTP/1.1 212 OK\r\n")) << close.output.constData();
    EXPECT_TRUE(demo.process.waitForFinished(ktest::kEventWaitMs));
}

TEST(KatCurlEndToEnd, ATestClientDrivesTheProgramsWidgetsAndReadsWhatTheyShow)
{
    Demo demo;
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    const Curl typed = curl(demo.port, QStringLiteral("Name$setText(abc,true)"));
    EXPECT_EQ(statusOf(typed), "HTTP/1.1 212 OK") << typed.output.constData();
    const Curl name = curl(demo.port, QStringLiteral("Name$getText()"));
    EXPECT_EQ(statusOf(name), "HTTP/1.1 211 OK");
    EXPECT_EQ(bodyOf(name), "abc");

    // The label's text is made from the Name field, so abc has to be in the field before this
    // click for the label to read Hello abc.
    const Curl click = curl(demo.port, QStringLiteral("OK$click()"));
    EXPECT_TRUE(click.output.startsWith("HTTP/1.1 212 OK\r\nContent-Length: 0\r\n")) << click.output.constData();
    EXPECT_TRUE(click.output.contains("ReturnCodeComment: 成功 \r\n"));
    const Curl label = curl(demo.port, QStringLiteral("Label$getText()"));
    EXPECT_EQ(statusOf(label), "HTTP/1.1 211 OK");
    EXPECT_EQ(bodyOf(label), "Hello abc");

    // The escapes are nine UTF-8 bytes for three characters; reading them back shows that the text
    // survives both directions.
    curl(demo.port, QStringLiteral("Name$setText(%E4%B8%AD%E6%96%87%E5%90%8D,true)"));
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Name$getText()"))), "中文名");

    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Agree$setChecked(true)"))), "HTTP/1.1 212 OK");
    const Curl checked = curl(demo.port, QStringLiteral("Agree$checked()"));
    EXPECT_EQ(statusOf(checked), "HTTP/1.1 211 OK");
    EXPECT_EQ(bodyOf(checked), "true");

    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Choice$select(Two)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Choice$selected()"))), "Two");
    // The refusal comes back as the body and names the limits: 150 lies above 99, while 42 is
    // taken and read back.
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Count$setText(150)"))), "超过的设置的最大范围，请在0,99");
    curl(demo.port, QStringLiteral("Count$setText(42)"));
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Count$getText()"))), "42");

    // The box the click opens: closed by the engine when asked, else told about and left open.
    const Curl closed = curl(demo.port, QStringLiteral("ShowBox$click()?CloseUnExpactPopupWindow"));
    EXPECT_EQ(statusOf(closed), "HTTP/1.1 519 OK") << closed.output.constData();
    // Only the main window is listed, which shows that the engine closed the box although the
    // click was still answered with 519.
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("x?toolkit$getWindowName()"))), "KAT Demo;");

    const Curl unexpected = curl(demo.port, QStringLiteral("ShowBox$click()"));
    EXPECT_EQ(statusOf(unexpected), "HTTP/1.1 519 OK");
    EXPECT_TRUE(bodyOf(unexpected).startsWith("Notice\r\n")) << unexpected.output.constData();
    EXPECT_TRUE(bodyOf(unexpected).contains("Context: The box is open."));
    // The report, title first and then the box's text, is the same whether the box was closed or
    // left open.
    EXPECT_EQ(bodyOf(closed), bodyOf(unexpected));
    // The box was left open by the click before, so it is closed here to let the next click start
    // with the main window alone.
    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(Notice)"));

    // With PopupWindow= in the request the same box is no longer a surprise: the status becomes
    // 213 and the body is just its title.
    const Curl expected = curl(demo.port, QStringLiteral("ShowBox$click()?PopupWindow="));
    EXPECT_EQ(statusOf(expected), "HTTP/1.1 213 OK") << expected.output.constData();
    EXPECT_EQ(bodyOf(expected), "Notice");
    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(Notice)"));

    const Curl missing = curl(demo.port, QStringLiteral("Nope$click()"));
    EXPECT_EQ(statusOf(missing), "HTTP/1.1 515 OK");
    EXPECT_EQ(bodyOf(missing), "Not found Nope corresponding control");

    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(demo.process.waitForFinished(ktest::kEventWaitMs));
}

} // namespace

} // namespace katservercurl_test
