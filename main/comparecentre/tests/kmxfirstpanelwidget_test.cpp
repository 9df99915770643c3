// The first panel driven through the message centre, with job data in the comparison's
// thread-data map and its dialogs answered through the comparison views' hook.
#include "kmxcharttestsupport.h"

#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "kbyhand.h"
#include "kdiffdialoganswer.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxfirstpanelwidget_test {

namespace {

const QString kWin = QStringLiteral("first-win");

struct First {
    std::unique_ptr<KMXFirstPanelWidget> page;
    KThreadDataHash *jobs = new KThreadDataHash;
    QStringList dialogs; // "title|description" of each dialog
    const char *click = nullptr; // "ok", "cancel" or none
    std::unique_ptr<QSignalSpy> ended, warnings, addProject, quits, allEnd;

    First()
    {
        charttest::initApplication();
        if (!g_pNoticeBoard)
            g_pNoticeBoard = new NoticeBoard;
        g_pMapCompareThreadData->insert(kWin, jobs);
        page = std::make_unique<KMXFirstPanelWidget>(kWin, nullptr);
        ended = std::make_unique<QSignalSpy>(page.get(), &KMXFirstPanelWidget::sig_endCompareDlg);
        warnings = std::make_unique<QSignalSpy>(page.get(), &KMXFirstPanelWidget::sig_changedWarningText);
        addProject = std::make_unique<QSignalSpy>(page.get(), &KMXFirstPanelWidget::sig_addProject);
        quits = std::make_unique<QSignalSpy>(page.get(), &KMXFirstPanelWidget::sig_quitCompareSingleThread);
        allEnd = std::make_unique<QSignalSpy>(g_pNoticeBoard, &NoticeBoard::sig_compareAllAnalysisEnd);
        kdiff::setAnswerHook([this](QDialog *d) {
            auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d);
            if (!dlg)
                return 0;
            dialogs << dlg->askTitle()->text() + QLatin1Char('|') + dlg->askDesc()->text();
            if (click && QByteArray(click) == "ok")
                dlg->okButton()->click();
            else if (click)
                dlg->cancelButton()->click();
            return 1;
        });
    }
    ~First()
    {
        kdiff::setAnswerHook({});
        page.reset();
        g_pMapCompareThreadData->remove(kWin);
        for (KThreadData *d : jobs->values())
            delete d;
        delete jobs;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A job whose files hold the names and bid-node areas given.
    KThreadData *job(const QString &id, const QString &name, const QList<double> &areas)
    {
        auto *data = new KThreadData;
        auto *file = new KKCEFileData;
        file->projectName = name;
        for (int i = 0; i < areas.size(); ++i) {
            auto *node = new KBidNodeData;
            node->floorArea = areas.at(i);
            file->bidNodes.insert(QString::number(i), node);
        }
        data->fileDatas.insert(QStringLiteral("/p/") + id, file);
        jobs->insert(id, data);
        return data;
    }
    void open(const QStringList &ids)
    {
        for (const QString &id : ids)
            Q_EMIT g_pNoticeBoard->sig_startCompareProjThread(kWin, id, id + QStringLiteral(".KCE5"), ids.size());
    }
    void finish(const QString &id) { page->updateProgress(id, 1, 100); }
    void fail(const QString &id, int code = 2) { Q_EMIT g_pNoticeBoard->sig_popOpenCompareFileError(kWin, id, 0, code); }
    KMXProcessItem *row(const QString &id) const { return page->panel()->item(id); }
};

// A project read whole that is not priced by bills (code 2 without a detail), as each row and the
// box name it.
const QString kNoProject = QStringLiteral("软件暂支持对比清单计价工程，其他类型文件的对比功能后续改进，敬请期待！");
const QString kAllFailed =
    QStringLiteral("文件解析失败，无法进行对比|a.KCE5：%1\nb.KCE5：%1\n建议您更换文件重试").arg(kNoProject);

} // namespace

TEST(CompareFirstPanel, ProgressFillsTheRowAndTheJobDataFinishesIt)
{
    First f;
    f.job("a", QStringLiteral("住宅楼"), {120, 120, 80});
    f.open({"a", "b"});
    Q_EMIT g_pNoticeBoard->sig_startCompareProjThread(QStringLiteral("other"), "x", "x", 1);
    EXPECT_EQ(f.page->panel()->itemCount(), 2);
    EXPECT_EQ(f.warnings->last().at(0).toBool(), false);
    f.page->updateProgress("a", 0, 50);
    EXPECT_EQ(f.row("a")->percent(), 20);
    f.page->updateProgress("a", 1, 50);
    EXPECT_EQ(f.row("a")->percent(), 70);
    f.page->updateProgress("zzz", 1, 100);
    // Without job data a row only counts percent.
    f.finish("b");
    EXPECT_EQ(f.page->states().value("b"), 0);
    f.finish("a");
    EXPECT_EQ(f.page->states().value("a"), 3);
    EXPECT_EQ(f.row("a")->projectName(), QStringLiteral("住宅楼"));
    // The distinct areas: 120 and 80.
    EXPECT_EQ(f.row("a")->floorArea(), 200.0);
    EXPECT_FALSE(f.row("a")->floorAreaFrame()->isHidden());
    EXPECT_EQ(f.allEnd->count(), 0);
}

// The row's area is the sum of the units' distinct areas as their decimals combine: hundreds of
// areas in ten-thousandths of a square metre whose exact total ends in .xx50, a half at the two
// decimals the row shows, which go up by hand (a running double total landed on either side).
TEST(SumsAndDifferencesAsByHand, TheFirstPanelsAreaIsTheTotalOfHundredsOfUnitAreasByHand)
{
    First f;
    QStringList ids, expected;
    for (int k = 0; k < 20; ++k) {
        QList<double> areas;
        kbyhand::Fraction total;
        for (const long long c : kbyhand::centsEndingInFifty(150 + 31 * k, 77u + unsigned(k))) {
            const double area = kbyhand::ratio(false, c, 10000, 4).toDouble();
            // Equal areas of two units count once; the draws hold none.
            ASSERT_FALSE(areas.contains(area));
            areas << area;
            total = total + kbyhand::Fraction(c, 10000);
        }
        const QString id = QStringLiteral("p%1").arg(k);
        f.job(id, QStringLiteral("楼%1").arg(k), areas);
        ids << id;
        expected << kbyhand::withoutTrailingZeros(kbyhand::rounded(total, 2));
    }
    f.open(ids);
    QStringList got;
    for (const QString &id : qAsConst(ids)) {
        f.finish(id);
        got << kbyhand::digitsOf(f.row(id)->floorArea());
    }
    EXPECT_EQ(got, expected);
}

// A single unit's file carries its area in its project attribute, its one node none: the row
// takes the file's area, as the comparison window's card does.
TEST(CompareFirstPanel, ASingleUnitsRowTakesItsFilesArea)
{
    First f;
    f.job("s", QStringLiteral("单体工程"), {0})->fileDatas.begin().value()->buildArea = 1200;
    f.open({"s"});
    f.finish("s");
    EXPECT_EQ(f.row("s")->floorArea(), 1200.0);
    EXPECT_FALSE(f.row("s")->floorAreaFrame()->isHidden());
}

TEST(CompareFirstPanel, TheWarningLabelAsksForAnotherFileAndGoesWhenAFurtherFileStarts)
{
    First f;
    QLabel *warning = f.page->warningLabel();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->parentWidget(), f.page.get());
    EXPECT_EQ(warning->objectName(), QStringLiteral("warningLabel"));
    EXPECT_EQ(warning->text(), QStringLiteral("至少再添加一个工程文件进行对比..."));
    EXPECT_EQ(warning->size(), QSize(990, 80));
    EXPECT_EQ(warning->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(warning->isHidden());
    f.open({"a"});
    ASSERT_EQ(f.warnings->count(), 1);
    EXPECT_TRUE(f.warnings->at(0).at(0).toBool());
    warning->show();
    Q_EMIT g_pNoticeBoard->sig_openCompareSingleFileOk(kWin, QStringLiteral("b"), QStringLiteral("b.KCE5"));
    EXPECT_TRUE(warning->isHidden());
    EXPECT_FALSE(f.warnings->last().at(0).toBool());
    EXPECT_EQ(f.page->panel()->itemCount(), 2);
}

TEST(CompareFirstPanel, OneFailedOfTwoEndsTheAnalysisWithAWarning)
{
    First f;
    f.job("a", QStringLiteral("A"), {100});
    f.open({"a", "b"});
    f.warnings->clear();
    f.fail("b");
    EXPECT_TRUE(f.row("b")->hasError());
    EXPECT_EQ(f.row("b")->errorMessageLabel()->text(), kNoProject);
    EXPECT_EQ(f.quits->count(), 1);
    EXPECT_EQ(f.allEnd->count(), 0);
    EXPECT_TRUE(f.dialogs.isEmpty()) << "told once every file has ended";
    f.finish("a");
    EXPECT_EQ(f.allEnd->count(), 1);
    ASSERT_EQ(f.warnings->count(), 1);
    EXPECT_TRUE(f.warnings->at(0).at(0).toBool());
    // The failed file by name and reason, and the comparison goes on whatever the answer.
    EXPECT_EQ(f.dialogs, QStringList{QStringLiteral("以下文件无法加入对比|b.KCE5：%1\n建议您更换文件重试").arg(kNoProject)});
    EXPECT_EQ(f.ended->count(), 0);
    // Deleting the failed row removes it at once, without a dialog.
    f.row("b")->deleteButton()->click();
    EXPECT_EQ(f.row("b"), nullptr);
    EXPECT_EQ(f.dialogs.size(), 1);
    EXPECT_EQ(f.page->states().value("b"), 2);
}

TEST(CompareFirstPanel, EveryFileFailedAsksForAnotherOrEnds)
{
    for (const char *click : {"ok", "cancel"}) {
        First f;
        f.click = click;
        f.open({"a", "b"});
        f.fail("a");
        EXPECT_TRUE(f.dialogs.isEmpty());
        f.fail("b");
        EXPECT_EQ(f.dialogs, QStringList{kAllFailed}) << click;
        EXPECT_EQ(f.addProject->count(), QByteArray(click) == "ok" ? 1 : 0) << click;
        EXPECT_EQ(f.ended->count(), QByteArray(click) == "ok" ? 0 : 1) << click;
    }
}

TEST(CompareFirstPanel, DeletingGoodRowsAsksAndTheLastOneEndsTheComparison)
{
    First f;
    f.click = "ok";
    for (const char *id : {"a", "b", "c"})
        f.job(id, QString::fromLatin1(id), {50});
    f.open({"a", "b", "c"});
    for (const char *id : {"a", "b", "c"})
        f.finish(id);
    f.row("a")->deleteButton()->click();
    EXPECT_EQ(f.dialogs.last(), QStringLiteral("确认将该工程移除对比吗?|删除后可点击增加工程再次加入对比"));
    EXPECT_EQ(f.row("a"), nullptr);
    f.warnings->clear();
    f.row("b")->deleteButton()->click();
    EXPECT_EQ(f.dialogs.last(), QStringLiteral("少于两个工程无法进行对比，确认删除？|删除后可点击增加工程再次加入对比"));
    EXPECT_EQ(f.row("b"), nullptr);
    ASSERT_EQ(f.warnings->count(), 1);
    EXPECT_TRUE(f.warnings->at(0).at(0).toBool());
    EXPECT_EQ(f.ended->count(), 0);
    f.row("c")->deleteButton()->click();
    EXPECT_EQ(f.dialogs.last(), QStringLiteral("删除工程将结束对比，确认删除？|"));
    EXPECT_EQ(f.ended->count(), 1);
    EXPECT_NE(f.row("c"), nullptr); // the row stays: the comparison ends instead
    // Cancel removes nothing.
    First g;
    g.click = "cancel";
    g.job("a", "A", {1});
    g.open({"a"});
    g.finish("a");
    g.row("a")->deleteButton()->click();
    EXPECT_NE(g.row("a"), nullptr);
    EXPECT_EQ(g.ended->count(), 0);
}

TEST(CompareFirstPanel, ConfirmedProjectsGoIntoTheMatchResults)
{
    First f;
    KThreadData *a = f.job("a", QStringLiteral("A"), {300});
    KThreadData *b = f.job("b", QStringLiteral("B"), {400});
    f.open({"a", "b", "c"});
    f.finish("a");
    f.finish("b");
    f.fail("c");
    const QList<QPair<QString, QString>> projects =
        f.page->collectConfirmedProjects(QStringLiteral("101"), QStringLiteral("101001"));
    EXPECT_EQ(projects, (QList<QPair<QString, QString>>{{"a", "A"}, {"b", "B"}}));
    EXPECT_EQ(a->matchResult->name, QStringLiteral("A"));
    EXPECT_EQ(a->matchResult->floorarea, 300.0);
    EXPECT_EQ(b->matchResult->categorycode2, QStringLiteral("101001"));
    // A category whose parent is not in the level-1 map gives the text for an empty code.
    Q_EMIT g_pNoticeBoard->sig_selectProName(kWin, QStringLiteral("住宅"), QStringLiteral("不存在的分类"));
    QString unit;
    EXPECT_EQ(f.page->areaCaption(), categoryInfo(QString(), unit));
    EXPECT_EQ(f.page->unit(), unit);
}

// A file refused for what its units hold, not for its format: the row says that reason.
TEST(CompareFirstPanel, AFileRefusedForItsUnitsRulesSaysSo)
{
    First f;
    f.job("a", QStringLiteral("住宅楼"), {120});
    f.open({"a", "b"});
    f.finish("a");
    f.fail("b", 11);
    EXPECT_EQ(f.row("b")->errorMessageLabel()->text(), QStringLiteral("08和13清单文件不能同时导入"));
}

} // namespace kmxfirstpanelwidget_test
