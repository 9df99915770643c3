// A producing program's start reaching a running main window: the real program as the second
// instance, this test process as the running one.
#include "shellrecordingopener.h"
#include "shelltestsupport.h"

#include "kmxmain.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int runSecondInstance(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(KMX_MAIN_PROGRAM));
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForStarted(5000))
        return -1;
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(ShellHandOverWhileRunning, ProducingProgramsStartsReachTheOpener)
{
    shelltest::init();
    ASSERT_FALSE(existProcess());
    RecordingOpener opener;
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    KMXMain window;
    window.show();

    QTemporaryDir dir;
    const QString pricing = dir.filePath(QStringLiteral("sample.KCE5"));
    const QString civil = dir.filePath(QStringLiteral("site.kvq10"));
    for (const QString &path : {pricing, civil}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK");
    }

    ASSERT_EQ(runSecondInstance({QStringLiteral("KCE"), pricing, QStringLiteral("text one"), QStringLiteral("text two"),
                                 QStringLiteral("BuildArea:12.5|@|ProjType:A|#|B|@|StructType:S|@|KCECategory:C")}),
              0);
    const KFromOtherAppArgument &record = *g_pFromOtherAppArg;
    EXPECT_EQ(record.m_strAppType, QStringLiteral("KCE"));
    EXPECT_EQ(record.m_strFilePath, pricing);
    EXPECT_EQ(record.m_strExtra1, QStringLiteral("text one"));
    EXPECT_EQ(record.m_strExtra2, QStringLiteral("text two"));
    EXPECT_DOUBLE_EQ(record.m_dBuildArea, 12.5);
    EXPECT_EQ(record.m_strProjType, QStringLiteral("A"));
    EXPECT_EQ(record.m_strProjTypeLevel2, QStringLiteral("B"));
    EXPECT_EQ(record.m_strStructType, QStringLiteral("S"));
    EXPECT_EQ(record.m_strKCECategory, QStringLiteral("C"));
    EXPECT_EQ(opener.calls, QStringList{QStringLiteral("check0:") + pricing});

    opener.calls.clear();
    ASSERT_EQ(runSecondInstance({QStringLiteral("KVQ"), QStringLiteral("tag7"), civil, QStringLiteral("alice"), QStringLiteral("pw-secret-9")}), 0);
    EXPECT_EQ(record.m_strAppType, QStringLiteral("KVQ"));
    EXPECT_EQ(record.m_strStartTag, QStringLiteral("tag7"));
    EXPECT_EQ(record.m_strFilePath, civil);
    EXPECT_EQ(record.m_strUserName, QStringLiteral("alice"));
    EXPECT_EQ(record.m_strPassword, QStringLiteral("pw-secret-9"));
    EXPECT_EQ(opener.calls, QStringList{QStringLiteral("check1:") + civil});
    const QString log = readAllTxtFile(g_strLogPathFileName);
    EXPECT_TRUE(log.contains(QStringLiteral("tag7")));
    EXPECT_FALSE(log.contains(QStringLiteral("alice")));
    EXPECT_FALSE(log.contains(QStringLiteral("pw-secret-9")));

    // A plain file path as argument 1 goes to the open-file routine.
    opener.calls.clear();
    ASSERT_EQ(runSecondInstance({civil}), 0);
    EXPECT_EQ(opener.calls, QStringList{QStringLiteral("KVQ:") + civil});
}
