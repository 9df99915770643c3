// The comparison window after the service failed, against the stand-in: the two pricing samples
// opened, the service stopped, 开始对比: the box says that the service did not answer, with 重试
// and 关闭; 关闭 leaves the window at the projects (no result page of nothing), and 开始对比 again
// says it again; once the service is back on its address the box's 重试 calculates both projects
// and shows their results.
#include "comparetestsupport.h"
#include "comparewindowtestsupport.h"
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdialoganswer.h"
#include "kdiffeditprojview.h"
#include "kdiffresultview.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "ktestsupport.h"
#include "resulttestsupport.h"

#include "kwebservicestandin.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparewindowfault_test {

TEST(NoRoadHangsAfterAFault, TheComparisonSaysTheServiceAwayWithRetryAgainAfterItsBoxWasClosedAndRetryCalculatesOnceItIsBack)
{
    kresulttest::App app;
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::startStandinWithCompareModel(standin));
    // Each box as it comes: its text and its two buttons; the answer the step gives.
    struct Box {
        QString text, retry, close;
        bool closeShown = false;
    };
    QList<Box> boxes;
    int answer = 0;
    // What the user does before answering (the service comes back).
    std::function<void()> beforeAnswer;
    kdiff::setAnswerHook([&](QDialog *dialog) {
        Box box;
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelMsg")))
            box.text = label->text();
        if (auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK")))
            box.retry = ok->text();
        if (auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))) {
            box.close = cancel->text();
            box.closeShown = !cancel->isHidden();
        }
        boxes << box;
        if (beforeAnswer)
            beforeAnswer();
        return answer;
    });
    QPointer<KMXHXDBMainWidget> host;
    KDiffViewTest *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::openTheSamples(host, view));
    KDiffEditProjView *edit = view->editPage();
    QPushButton *start = edit->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
    ASSERT_TRUE(start && start->isVisible() && edit->isReady());
    const quint16 port = standin.port();
    standin.stop();

    // 开始对比, then 开始对比 again after the box's 关闭: each time the box, and the projects again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        answer = 0;
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(kcomparetest::waitFor([&] { return boxes.size() == attempt; }, ktest::kEventWaitMs));
        ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == edit; }, ktest::kEventWaitMs));
        const Box &box = boxes.last();
        for (const char *part : {"计算失败", "无法连接科尔万指标服务", "没有可对比的指标"})
            EXPECT_TRUE(box.text.contains(QString::fromUtf8(part))) << part << " in " << box.text.toStdString();
        EXPECT_EQ(box.retry, QStringLiteral("重试"));
        EXPECT_EQ(box.close, QStringLiteral("关闭"));
        EXPECT_TRUE(box.closeShown);
        ASSERT_TRUE(ktest::afterPostedEvents());
        EXPECT_NE(view->pageStack()->currentWidget(), view->resultPage());
        EXPECT_TRUE(start->isVisible());
    }

    // 开始对比 once more; while its box is open the service comes back on its address: 重试.
    bool restarted = false;
    beforeAnswer = [&] {
        QString error;
        restarted = standin.start(&error) && standin.port() == port;
    };
    answer = 1;
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(kcomparetest::waitFor([&] { return boxes.size() == 3; }, ktest::kEventWaitMs));
    ASSERT_TRUE(restarted);
    beforeAnswer = nullptr;
    answer = 0;
    ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == view->resultPage(); }, ktest::kEventWaitMs))
        << boxes.size() << ": " << boxes.last().text.toStdString();
    EXPECT_EQ(boxes.size(), 3) << boxes.last().text.toStdString();
    EXPECT_TRUE(view->calcPage()->failures().isEmpty());
    kcomparetest::closeTheWindow(host);
}

} // namespace comparewindowfault_test
