// The demo program's table and tree driven with curl, with the engine preloaded on the program's
// own X server: what curl reads back is what the program's model and labels show.
#include "katprobe_test.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace katgridcurl_test {

namespace {

// The reply's status line and body.
struct Reply {
    QByteArray status;
    QByteArray body;
};

Reply curl(quint16 port, const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("-g"),
                                          QStringLiteral("--path-as-is"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                          QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path)});
    Reply reply;
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return reply;
    const QByteArray output = process.readAllStandardOutput();
    reply.status = output.left(output.indexOf("\r\n"));
    const int end = output.indexOf("\r\n\r\n");
    reply.body = end < 0 ? QByteArray() : output.mid(end + 4);
    return reply;
}

struct Demo {
    Demo()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral("setsid"),
                      {QStringLiteral("xvfb-run"), QStringLiteral("-a"), QStringLiteral("env"),
                       QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("QT_XCB_GL_INTEGRATION=none"),
                       QStringLiteral("LD_PRELOAD=") + katprobe_test::preloadValue(), QStringLiteral(KAT_DEMO)});
        if (!process.waitForStarted())
            return;
        for (int i = 0; i < 3000 && !port && process.state() == QProcess::Running; ++i) {
            port = katprobe_test::portOfProcess(-1, runtime.path());
            if (!port)
                QThread::msleep(20);
        }
    }
    ~Demo()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.waitForFinished();
        }
    }
    QByteArray body(const QString &path) { return curl(port, path).body; }
    QTemporaryDir runtime;
    QTemporaryDir work;
    QProcess process;
    quint16 port = 0;
};

} // namespace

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

    const Reply written = curl(demo.port, QStringLiteral("Items$setCellValue(Qty,Item%3DWood,8)"));
    EXPECT_EQ(written.status, "HTTP/1.1 212 OK") << written.body.constData();
    EXPECT_EQ(demo.body(QStringLiteral("Items$getCellValue(Qty,2)")), "8");
    EXPECT_EQ(demo.body(QStringLiteral("Total$getText()")), "13");

    EXPECT_EQ(demo.body(QStringLiteral("Parts$getCount()")), "8");
    EXPECT_EQ(demo.body(QStringLiteral("Parts$getTextbyIndex(0)")), "Index 0 illegal");
    EXPECT_EQ(curl(demo.port, QStringLiteral("Parts$click(D/B/C)")).status, "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Picked$getText()")), "D/B/C");
    EXPECT_EQ(curl(demo.port, QStringLiteral("Parts$setChecked(a%5C/b/c,true)")).status, "HTTP/1.1 212 OK");
    EXPECT_EQ(demo.body(QStringLiteral("Parts$getchecked(a%5C/b/c)")), "true");
    EXPECT_EQ(demo.body(QStringLiteral("Parts$getchecked(A/B/C)")), "false");

    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(demo.process.waitForFinished(30000));
}

} // namespace katgridcurl_test
