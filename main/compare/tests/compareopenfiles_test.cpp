// The file-opening page end to end: generated pricing files opened by real comparison
// controllers, the rows ending with their results, and the opened projects in BidNode.
#include "comparetestsupport.h"
#include "ktestsupport.h"

#include "kcompareprogressitem.h"
#include "kcompareprogressview.h"
#include "kcompareprogresswidget.h"
#include "kdiffdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffopenfileprogressview.h"
#include "kpricingfixtures.h"

#include "compare/kcomparecontroller.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace compareopenfiles_test {

namespace {

const char *const kCutText = "计价文件不完整或已损坏，无法解压：文件在结尾之前就断了，可能只复制或下载了一部分";
const char *const kNoPricingText = "这不是计价文件：文件内容不是计价软件保存的工程";
const char *const kNoModelsText = "计价文件中没有找到工程数据：文件中没有计价软件保存的工程数据";

struct OpenRun {
    KWebServiceStandin standin;
    KDiffDataSource source;
    KDiffOpenFileProgressView page;
    int callbacks = 0;
    int finishSignals = 0;
    int finishSignalsAtCallback = -1;

    explicit OpenRun(const QStringList &files)
    {
        QString error;
        EXPECT_TRUE(standin.start(&error)) << error.toStdString();
        g_strServerUrl = standin.productUrl();
        source.addOpenFiles(files);
        page.setDataSource(&source);
        page.setFinishedCallback([this] {
            ++callbacks;
            finishSignalsAtCallback = finishSignals;
        });
        page.setCancelCallback([] {});
        page.resize(990, 542);
        page.show();
        page.start();
        // Counted after the page's own connection, so a count seen by the callback excludes
        // the signal that triggered it only when the callback ran early.
        for (KCompareController *c : source.controllers())
            QObject::connect(c, &KCompareController::sig_openFinished, [this](int) { ++finishSignals; });
    }
    ~OpenRun() { g_strServerUrl = QStringLiteral("http://127.0.0.1:9/"); }

    KTBTable files() const { return source.model().findTable(QStringLiteral("DB"), QStringLiteral("OpenFiles")); }
    template <typename W = QLabel>
    W *cell(int row, const char *name) const
    {
        return page.progressView()->progressWidget()->rows().at(row)->findChild<W *>(QString::fromLatin1(name));
    }
};

} // namespace

TEST(CompareOpenFilesEndToEnd, ThreeFilesTheSecondTruncated)
{
    kcomparetest::ensureApp();
    OpenRun run({kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kTruncated),
             kcomparetest::pricing(kpricing::kOrphans)});
    ASSERT_EQ(run.files().recordCount(), 3);
    ASSERT_EQ(run.source.controllers().size(), 3);
    ASSERT_TRUE(kcomparetest::waitFor([&] { return run.finishSignals == 3; }));
    kcomparetest::waitFor([&] { return run.callbacks > 0; }, ktest::kEventWaitMs);

    // The callback ran once, after the third finish signal, and a late signal does not repeat it.
    EXPECT_EQ(run.callbacks, 1);
    EXPECT_EQ(run.finishSignalsAtCallback, 2); // the page's slot runs before the counter of the same signal

    // Each row has its own controller; the failed one shows the warning at once.
    QStringList uuids;
    for (int i = 0; i < 3; ++i) {
        const KTBRecord r = run.files().records(i);
        uuids << r.asString(QStringLiteral("uuid"));
        EXPECT_TRUE(run.source.controllers().contains(uuids.last())) << i;
        EXPECT_TRUE(r.asBoolean(QStringLiteral("isFinished"))) << i;
        EXPECT_EQ(r.asInteger(QStringLiteral("IsError")) != 0, i == 1) << i << " " << r.asInteger(QStringLiteral("IsError"));
        EXPECT_EQ(run.cell(i, "labelNumber")->text(), QString::number(i + 1));
    }
    EXPECT_EQ(QSet<QString>(uuids.begin(), uuids.end()).size(), 3);
    Q_EMIT run.source.controllers().value(uuids.at(0))->sig_openFinished(0);
    EXPECT_EQ(run.callbacks, 1);
    EXPECT_EQ(run.cell(0, "labelName")->text(), QStringLiteral("sample.KCE5"));
    EXPECT_FALSE(run.cell<QProgressBar>(0, "progressBar")->isHidden());
    EXPECT_EQ(run.cell(0, "labelPercent")->text(), QStringLiteral("100%"));
    EXPECT_TRUE(run.cell<QProgressBar>(1, "progressBar")->isHidden());
    EXPECT_FALSE(run.cell(1, "labelWarning")->isHidden());
    // A truncated file is cut short, not of another kind.
    EXPECT_EQ(run.cell(1, "labelWarning")->text(), QString::fromUtf8(kCutText));

    // The opened projects: sample.KCE5's building with its two units, and one project per unit
    // of the file without parents. The truncated file takes no part.
    run.source.writeOpenedProjects();
    const KTBTable bid = run.source.model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    QStringList tree;
    for (int i = 0; i < bid.recordCount(); ++i) {
        const KTBRecord r = bid.records(i);
        const QString parent = r.isNull(QStringLiteral("PID"))
                                   ? QStringLiteral("-")
                                   : bid.locate(QStringLiteral("BidNodeID"), r.asInteger(QStringLiteral("PID"))).asString(QStringLiteral("NodeName"));
        tree << QStringLiteral("%1|%2|%3|%4").arg(r.asString(QStringLiteral("NodeName")), r.asString(QStringLiteral("NodeType")), parent,
                                                   r.asString(QStringLiteral("CtrlUUID")) == uuids.at(0) ? QStringLiteral("sample")
                                                                                                         : QStringLiteral("orphans"));
        if (r.asInteger(QStringLiteral("NodeType")) == 2) {
            EXPECT_TRUE(r.asString(QStringLiteral("KTBFilePath")).endsWith(QStringLiteral("KCE_%1.KTB").arg(r.asString(QStringLiteral("uuid")))));
        }
    }
    tree.sort();
    const QString a = QString::fromUtf8(kpricing::kUnitAName), b = QString::fromUtf8(kpricing::kUnitBName);
    const QString building = QString::fromUtf8(kpricing::kBuildingName), orphans = QString::fromUtf8(kpricing::kOrphansProjectName);
    QStringList expected{building + "|1|-|sample", a + "|2|" + building + "|sample", b + "|2|" + building + "|sample",
                         orphans + "|1|-|orphans", orphans + "|1|-|orphans", a + "|2|" + orphans + "|orphans",
                         b + "|2|" + orphans + "|orphans"};
    expected.sort();
    EXPECT_EQ(tree, expected);
    EXPECT_EQ(run.source.projectIds().size(), 3);
    // Nothing of the open step needs the server.
    EXPECT_TRUE(run.standin.requests().isEmpty());
}

TEST(CompareOpenFilesEndToEnd, BadContainersEndTheirRowsAndTheRestGoesOn)
{
    kcomparetest::ensureApp();
    QTemporaryDir dir;
    const QString notZip = dir.filePath(QStringLiteral("plain.KCE5"));
    QFile f(notZip);
    f.open(QIODevice::WriteOnly);
    f.write("not a zip at all");
    f.close();
    OpenRun run({notZip, kcomparetest::pricing(kpricing::kNoKtbFiles), kcomparetest::pricing(kpricing::kCut),
             kcomparetest::pricing(kpricing::kSampleSingle)});
    ASSERT_TRUE(kcomparetest::waitFor([&] { return run.callbacks == 1; }));
    // What each row says: bytes of no container are no pricing file; a readable archive without
    // a pricing model holds no project; one cut short is cut short.
    const char *const said[3] = {kNoPricingText, kNoModelsText, kCutText};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.files().records(i).asInteger(QStringLiteral("IsError")) != 0, i < 3) << i;
        if (i < 3)
            EXPECT_EQ(run.cell(i, "labelWarning")->text(), QString::fromUtf8(said[i])) << i;
    }
    run.source.writeOpenedProjects();
    EXPECT_EQ(run.source.projectIds().size(), 1);
}

// For a person: `ctest -R CompareOpenFilesScreens` runs it on a display of its own and leaves
// compare-open-files.png in build/screens/CompareOpenFilesScreens.
TEST(CompareOpenFilesScreens, ProgressPageForAPerson)
{
    kcomparetest::ensureApp();
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken only on a display, with KTB_SCREENS_DIR set";
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    OpenRun run({kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kTruncated),
             kcomparetest::pricing(kpricing::kOrphans)});
    ASSERT_TRUE(kcomparetest::waitFor([&] { return run.callbacks == 1; }));
    run.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&run.page, ktest::kEventWaitMs));
    QCoreApplication::processEvents();
    EXPECT_TRUE(run.page.grab().save(shots + QStringLiteral("/compare-open-files.png")));
}

// Nothing to start a worker for: the page ends its wait at once with the program's message box,
// which names what is missing and where it was looked for, and never reports the files opened.
TEST(CompareOpenWithoutDataModel, ThePageSaysWhatFailedAndWhereItLooked)
{
    kcomparetest::ensureApp();
    QStringList seen;
    // With KMX_COMPARE_SHOTS set each box is pictured there as compare-open-failed-<n>.png.
    const QString shots = qEnvironmentVariable("KMX_COMPARE_SHOTS");
    int shot = 0;
    kdiff::setAnswerHook([&seen, &shots, &shot](QDialog *dialog) {
        QStringList labels{QString::fromLatin1(dialog->metaObject()->className())};
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                labels << label->text();
        seen << labels.join(QLatin1Char('|'));
        if (!shots.isEmpty())
            dialog->grab().save(shots + QStringLiteral("/compare-open-failed-%1.png").arg(++shot));
        return 1;
    });
    const QString sample = kcomparetest::pricing(kpricing::kSample);
    const QString withoutFiles = kcomparetest::templateWithout(QStringLiteral("OpenFiles"));
    const struct {
        QString templatePath;
        QStringList files;
        QString message;
    } cases[] = {
        {QStringLiteral("/nonexistent/kmxdata/kmx.ktb"), {sample}, QStringLiteral("找不到对比的数据模型：\n/nonexistent/kmxdata/kmx.ktb")},
        {withoutFiles, {sample}, QStringLiteral("对比的数据模型不完整，没有记录要打开的计价文件的地方，请重新安装程序：\n") + withoutFiles},
        {KDiffDataSource::templateModelPath(), {QStringLiteral("/no/such/a.KCE5"), QStringLiteral("/no/such/b.KCE5")},
         QStringLiteral("找不到要打开的文件：\n/no/such/a.KCE5\n/no/such/b.KCE5")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        seen.clear();
        KDiffDataSource source(nullptr, c.templatePath);
        source.addOpenFiles(c.files);
        KDiffOpenFileProgressView page;
        int failed = 0;
        int finished = 0;
        page.setFailedCallback([&failed] { ++failed; });
        page.setFinishedCallback([&finished] { ++finished; });
        page.setDataSource(&source);
        page.start();
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(finished, 0);
        EXPECT_TRUE(source.controllers().isEmpty());
        ASSERT_EQ(seen.size(), 1);
        EXPECT_TRUE(seen.first().startsWith(QStringLiteral("KDiffQuestionDlg|"))) << seen.first().toStdString();
        EXPECT_TRUE(seen.first().endsWith(QLatin1Char('|') + c.message)) << seen.first().toStdString();
    }
    kdiff::setAnswerHook({});
}

} // namespace compareopenfiles_test
