// The calculation page with controllers that run no step: the test sends their finish signals
// and progress itself, and answers the end dialog through the hook.
#include "comparetestsupport.h"

#include "kcompareprojitem.h"
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffeditprojview.h"
#include "projeditview.h"
#include "ui_kcompareprojitem.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffcmpcalcprogress_test {

namespace {

struct App {
    App() { kcomparetest::ensureApp(); }
};

struct Calc : App {
    KDiffDataSource source;
    KDiffCmpCalcProgressView page;
    QList<KCompareController *> controllers; // A, B unless named; the data source owns them
    QStringList events;                     // dialogs and callbacks, in order
    int answer = 0;

    explicit Calc(const QStringList &names = {"A", "B"})
    {
        kcomparetest::ensureApp();
        const KTBTable bid = source.model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        for (const QString &name : names) {
            auto *c = new KCompareController(nullptr);
            const QString id = c->dataSource()->getProjID();
            source.controllers().insert(id, c);
            controllers << c;
            const KTBRecord r = bid.newRecord();
            r.setAsInteger(QStringLiteral("NodeType"), 1);
            r.setAsString(QStringLiteral("NodeName"), name);
            r.setAsString(QStringLiteral("CtrlUUID"), id);
            r.setAsFloat(QStringLiteral("FloorArea"), 100);
            bid.append(r);
        }
        page.setDataSource(&source);
        page.setFinishedCallback([this] { events << QStringLiteral("finished"); });
        page.reload();
        page.show();
        // What startCalc connects, without running the controllers' steps.
        for (KCompareController *c : controllers) {
            QObject::connect(c, &KCompareController::sig_workFinished, &page, &KDiffCmpCalcProgressView::slot_doCompreEnd);
            QObject::connect(c, &KCompareController::sig_openFinished, &page, &KDiffCmpCalcProgressView::slot_onQueryFinished);
        }
        kdiff::setAnswerHook([this](QDialog *d) {
            QString what = QString::fromLatin1(d->metaObject()->className());
            if (auto *msg = d->findChild<QLabel *>(QStringLiteral("labelMsg")))
                what += QLatin1Char(' ') + msg->text();
            events << what;
            return answer;
        });
    }
    ~Calc() { kdiff::setAnswerHook({}); }

    QString id(int i) const { return controllers.at(i)->dataSource()->getProjID(); }
    KCompareProjItem *card(int i) const { return page.projEditView()->card(i); }
    bool isFinished(int i) const
    {
        return source.model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).records(i).asBoolean(QStringLiteral("isFinished"));
    }
    QList<int> steps() const
    {
        QList<int> out;
        for (KCompareController *c : controllers)
            out << c->curStepName();
        return out;
    }
};

} // namespace

TEST(CompareCalcPage, ProgressGoesToItsOwnCardAndTheEndWaitsForBoth)
{
    Calc calc;
    ASSERT_EQ(calc.page.projEditView()->cards().size(), 2);
    EXPECT_TRUE(calc.page.projEditView()->addTile()->isHidden());
    calc.page.onProgressValueChanged(calc.id(1), 30);
    calc.page.onProgress(QStringLiteral("not ours"), 90);
    EXPECT_EQ(calc.card(1)->ui->progressBar->value(), 30);
    EXPECT_EQ(calc.card(1)->ui->labelPercent->text(), QStringLiteral("30%"));
    EXPECT_EQ(calc.card(0)->ui->progressBar->value(), 0);
    EXPECT_EQ(calc.page.projData()->projPercent(1), 30);
    EXPECT_EQ(calc.page.projData()->projPercent(0), 0);

    // A successful open report is no end; the work's end is.
    Q_EMIT calc.controllers.at(0)->sig_openFinished(0);
    EXPECT_FALSE(calc.isFinished(0));
    Q_EMIT calc.controllers.at(0)->sig_workFinished(0);
    EXPECT_TRUE(calc.isFinished(0));
    EXPECT_TRUE(calc.events.isEmpty());
    // A signal of no controller of the map marks nothing.
    KCompareController stranger(nullptr);
    QObject::connect(&stranger, &KCompareController::sig_workFinished, &calc.page, &KDiffCmpCalcProgressView::slot_doCompreEnd);
    Q_EMIT stranger.sig_workFinished(0);
    EXPECT_FALSE(calc.isFinished(1));
    EXPECT_TRUE(calc.events.isEmpty());
    Q_EMIT calc.controllers.at(1)->sig_workFinished(0);
    EXPECT_EQ(calc.events, QStringList{"finished"});
    EXPECT_FALSE(calc.page.isCalculating());
    EXPECT_TRUE(calc.page.failures().isEmpty());
    // The cards keep their last percentage; a late signal does not run the callback again.
    EXPECT_EQ(calc.card(1)->ui->progressBar->value(), 30);
    Q_EMIT calc.controllers.at(1)->sig_workFinished(0);
    EXPECT_EQ(calc.events, QStringList{"finished"});
}

TEST(CompareCalcPage, FailedProjectsEndTheirCardAndAreToldBeforeTheResults)
{
    Calc calc;
    calc.answer = 1;
    // A failed query step reports only as a failed open: it ends the project all the same.
    Q_EMIT calc.controllers.at(0)->sig_openFinished(3);
    EXPECT_TRUE(calc.isFinished(0));
    EXPECT_EQ(calc.card(0)->ui->label_4->text(), QStringLiteral("计算失败"));
    EXPECT_EQ(calc.card(1)->ui->label_4->text(), QStringLiteral("正在计算..."));
    Q_EMIT calc.controllers.at(1)->sig_workFinished(0);
    // The project that was calculated no longer reads as calculating under the box.
    EXPECT_EQ(calc.card(1)->ui->label_4->text(), QStringLiteral("计算完成"));
    ASSERT_EQ(calc.events.size(), 2);
    EXPECT_TRUE(calc.events.at(0).startsWith(QStringLiteral("KDiffQuestionDlg A "))) << calc.events.at(0).toStdString();
    EXPECT_EQ(calc.events.at(1), QStringLiteral("finished"));
    EXPECT_EQ(calc.page.failures(), (QMap<QString, int>{{calc.id(0), 3}}));

    // A failed work end counts the same way.
    Calc second;
    Q_EMIT second.controllers.at(1)->sig_workFinished(12);
    Q_EMIT second.controllers.at(0)->sig_workFinished(0);
    ASSERT_EQ(second.events.size(), 2);
    EXPECT_TRUE(second.events.at(0).startsWith(QStringLiteral("KDiffQuestionDlg B "))) << second.events.at(0).toStdString();
    EXPECT_EQ(second.card(1)->ui->label_4->text(), QStringLiteral("计算失败"));

    // Several failed: named in the projects' order, whichever failed first and whatever the
    // controllers' ids.
    Calc six({"P1", "P2", "P3", "P4", "P5", "P6"});
    for (int i : {4, 1, 5, 3, 2, 0})
        Q_EMIT six.controllers.at(i)->sig_workFinished(i == 3 ? 0 : 12);
    ASSERT_EQ(six.events.size(), 2);
    EXPECT_TRUE(six.events.at(0).startsWith(QStringLiteral("KDiffQuestionDlg P1、P2、P3、P5、P6 计算失败")))
        << six.events.at(0).toStdString();
}

TEST(CompareCalcPage, CancelAnsweredContinueChangesNothing)
{
    Calc calc;
    QSignalSpy ended(&calc.page, &KDiffCmpCalcProgressView::sig_calcEnd);
    calc.answer = 0;
    calc.page.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
    EXPECT_EQ(calc.events, QStringList{"KDiffEndDlg"});
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(calc.page.isCancelled());
    EXPECT_EQ(calc.steps(), (QList<int>{0, 0}));
    // The calculation goes on: a finish still counts.
    Q_EMIT calc.controllers.at(0)->sig_workFinished(0);
    EXPECT_TRUE(calc.isFinished(0));
    // Closing asks again, and "continue" keeps the window.
    EXPECT_FALSE(calc.page.confirmClose());
    EXPECT_EQ(calc.events, (QStringList{"KDiffEndDlg", "KDiffEndDlg"}));
    EXPECT_EQ(calc.steps(), (QList<int>{0, 0}));
}

TEST(CompareCalcPage, ConfirmedCancelStopsEverythingOnce)
{
    Calc calc;
    QSignalSpy ended(&calc.page, &KDiffCmpCalcProgressView::sig_calcEnd);
    calc.answer = 1;
    calc.page.slot_doCancel();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(calc.page.isCancelled());
    EXPECT_EQ(calc.steps(), (QList<int>{8, 8}));
    // Late finish signals change no record and run no callback.
    Q_EMIT calc.controllers.at(0)->sig_workFinished(0);
    Q_EMIT calc.controllers.at(1)->sig_openFinished(5);
    EXPECT_FALSE(calc.isFinished(0));
    EXPECT_FALSE(calc.isFinished(1));
    // The window's close request after it is answered without a second question.
    EXPECT_TRUE(calc.page.confirmClose());
    EXPECT_EQ(calc.events, QStringList{"KDiffEndDlg"});
    EXPECT_EQ(ended.count(), 1);
}

TEST(CompareCalcPage, ClosingDuringTheCalculationAsksAndCancels)
{
    Calc calc;
    QSignalSpy ended(&calc.page, &KDiffCmpCalcProgressView::sig_calcEnd);
    calc.answer = 1;
    EXPECT_TRUE(calc.page.confirmClose());
    EXPECT_EQ(calc.events, QStringList{"KDiffEndDlg"});
    EXPECT_EQ(calc.steps(), (QList<int>{8, 8}));
    EXPECT_EQ(ended.count(), 0);
    Q_EMIT calc.controllers.at(0)->sig_workFinished(0);
    Q_EMIT calc.controllers.at(1)->sig_workFinished(0);
    EXPECT_EQ(calc.events, QStringList{"KDiffEndDlg"});
}

TEST(CompareCalcPage, WithoutADataSourceNothingStarts)
{
    kcomparetest::ensureApp();
    KDiffCmpCalcProgressView page;
    page.reload();
    page.startCalc();
    EXPECT_FALSE(page.isCalculating());
    EXPECT_TRUE(page.projEditView()->cards().isEmpty());
    page.onProgress(QStringLiteral("x"), 5);
}

} // namespace kdiffcmpcalcprogress_test
