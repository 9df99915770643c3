// Request paths through the whole dispatch, sent from a worker thread as a connection sends
// them: the grammar, the method search, argument conversion and the statuses of failures.
#include "katprobe_test.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace katdispatch_test {

namespace {

struct Fixture : katprobe_test::Registered {
    Fixture()
    {
        window.setWindowTitle(QStringLiteral("Main"));
        window.setGeometry(100, 50, 400, 200);
        auto *ok = new QPushButton(QStringLiteral("OK"), &window);
        ok->setGeometry(10, 10, 60, 24);
        auto *off = new QPushButton(QStringLiteral("Off"), &window);
        off->setGeometry(80, 10, 60, 24);
        off->setEnabled(false);
        katprobe_test::newProbeButton(QStringLiteral("Probe"), &window)->setGeometry(150, 10, 60, 24);
        (new QLabel(QStringLiteral("Twin"), &window))->setGeometry(10, 50, 60, 20);
        (new QLabel(QStringLiteral("Twin"), &window))->setGeometry(80, 50, 60, 20);
        window.show();
    }
    katprobe_test::WorkFolder folder;
    QWidget window;
};

struct Case {
    const char *path;
    int code;
    const char *body;
};

TEST(KatDispatchTable, PathsGiveTheirStatusesAndTexts)
{
    Fixture fixture;
    const QString unescaped = QStringLiteral(
        "URL: can't separate control position description string and methodBefore calling string, please check "
        "whether the string contains a character not escape character '' characters' $'");
    const Case cases[] = {
        {"OK$click()", 212, ""},
        {"/OK$click()", 212, ""},
        {"OK$find()", 211, "true"},
        {"OK$FIND()", 211, "true"},
        {"Nope$find()", 211, "false"},
        {"Nope$click()", 515, "Not found Nope corresponding control"},
        {"OK$click(", 514, "Method invocation parameter string not found closing character')'"},
        {"OK\\$click()", 514, nullptr},
        {"Probe$takeInt(\"5\")", 211, "int:5"},
        {"Probe$TAKEINT(-7)", 211, "int:-7"},
        {"Probe$takeInt(x)", 517, "【ParaTypeError】Integer type parameters needed\n"},
        {"Probe$takeInt(99999999999)", 517, "【ParaTypeError】Integer type parameters needed\n"},
        {"Probe$takeInt()", 517, "【NotFoundMethod】Adapter:KatProbeButton no method:takeint\n"},
        {"Probe$takeDouble(\"2.5\")", 211, "double:0"},
        {"Probe$takeDouble(2.5)", 211, "double:2.5"},
        {"Probe$takeText(a\\,b)", 211, "text:a,b"},
        {"Probe$takeText(\"\")", 211, "text:\"\""},
        {"Probe$takeText(\"q\")", 211, "text:q"},
        {"Probe$takeText(a\\b\\\\c)", 211, "text:ab\\c"},
        {"Probe$takeText()", 211, "text:"},
        {"Probe$takeTwo(a\\,b,c)", 211, "a,b|c"},
        {"Probe$takeTwo(,)", 211, "|"},
        {"Probe$takeTwo(a)", 517, "【NotFoundMethod】Adapter:KatProbeButton no method:taketwo\n"},
        {"Probe$takeBool(\"true\")", 211, "bool:true"},
        {"Probe$takeBool(True)", 211, "bool:false"},
        {"Probe$takeDate(2016/07/01)", 211, "01.07.2016"},
        {"Probe$takeDate(07/01/2016)", 211, "invalid"},
        // A command without parameters drops a single argument.
        {"Probe$checked(extra)", 211, "false"},
        {"Off?Button$click()", 517,
         "【ControlNotEnable】Adapter:QPushButton method:click Not available,Because of the current control is not "
         "enable\n"},
        {"OK$frob()", 517, "【NotFoundMethod】Adapter:QPushButton no method:frob\n"},
        {"Twin$click()", 516,
         "Twin******Find 2 eligible controls, they are******\r\nClassName: QLabel Caption: Twin Content: "
         "\r\nClassName: QLabel Caption: Twin Content: "},
        {"Main/OK$find()?ExactMatch", 211, "true"},
        {"O$find()?ExactMatch", 211, "false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const kat::TestReply reply = katprobe_test::request(QString::fromUtf8(c.path));
        EXPECT_EQ(reply.returnCode, c.code);
        EXPECT_EQ(reply.body, c.body ? QString::fromUtf8(c.body) : unescaped);
    }
}

TEST(KatDispatchTable, TheLogShowsRequestsWithTheirArgumentsHidden)
{
    Fixture fixture;
    katprobe_test::request(QStringLiteral("Probe$takeTwo(secret,word)?ExactMatch"));
    katprobe_test::request(QStringLiteral("Probe$takeInt(pass(word"));
    const QString log = fixture.folder.logText();
    EXPECT_TRUE(log.contains(QStringLiteral(" Execute Test: Probe$takeTwo(***,***)?ExactMatch\r\n"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("StactCount: 0  Pop: Probe$takeTwo(***,***)?ExactMatch\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" Execute Test: Probe$takeInt(***\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    EXPECT_FALSE(log.contains(QStringLiteral("word")));
}

TEST(KatDispatchTable, AMissingControlIsLoggedBetweenRules)
{
    Fixture fixture;
    katprobe_test::request(QStringLiteral("Nope$click()"));
    const QString log = fixture.folder.logText();
    const QString rule(74, QLatin1Char('-'));
    EXPECT_TRUE(log.contains(QStringLiteral("info - {") + rule + QStringLiteral("\r\n\r\nerror - "))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("Nope, Not Found Control")));
    EXPECT_TRUE(log.contains(QStringLiteral("info - ") + rule + QStringLiteral("}\r\n\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Not found Nope corresponding control\r\n")));
}

// A command that outlasts the connection's wait: the connection answers with what it has, while
// the GUI thread goes on to write the outcome.
TEST(KatDispatchTimeout, TheConnectionAnswersWhileTheCommandStillRuns)
{
    Fixture fixture;
    kat::setRequestTimeout(100);
    const kat::TestReply reply = katprobe_test::request(QStringLiteral("Probe$slow()"));
    kat::setRequestTimeout(kat::kDefaultRequestTimeout);
    EXPECT_EQ(reply.returnCode, 510);
    EXPECT_EQ(reply.body, QString());
    const QString log = fixture.folder.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("error - WaitForFinish TimeOut: Probe$slow()\r\n"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("StactCount: 0  Pop: Probe$slow()\r\n")));
    // The next request is answered as usual.
    EXPECT_EQ(katprobe_test::request(QStringLiteral("Probe$takeInt(1)")).body, QStringLiteral("int:1"));
}

} // namespace

} // namespace katdispatch_test
