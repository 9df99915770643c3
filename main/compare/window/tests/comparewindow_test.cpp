// The comparison window's page flow and closing, its frameless host and the comparison switch.
#include "comparetestsupport.h"
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdatasource.h"
#include "kdiffeditprojview.h"
#include "kdiffdialoganswer.h"
#include "kdiffopenfileprogressview.h"
#include "kdiffresultview.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kpricingfixtures.h"
#include "resulttestsupport.h"

#include "pages/kflowwindows.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparewindow_test {

namespace {

// Answers every dialog with a fixed answer and keeps the class and texts of each.
struct Answers {
    // One entry per dialog: the class name, then each non-empty label text, joined by '|'. A test
    // can compare the whole entry, as in "KDiffQuestionDlg|title|message", or check only its end
    // when the message alone matters.
    QStringList seen;
    // Read when a dialog is answered, not when the hook is set, so a test can change it between
    // two dialogs. The tests use 0 to refuse and 1 to accept.
    int answer = 1;
    Answers()
    {
        // The hook holds this object's address, so the object must stay in place and outlive every
        // dialog it answers.
        kdiff::setAnswerHook([this](QDialog *dialog) {
            QStringList labels{QString::fromLatin1(dialog->metaObject()->className())};
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    labels << label->text();
            seen << labels.join(QLatin1Char('|'));
            return answer;
        });
    }
    // Clears the hook, which would otherwise keep pointing to a destroyed object after the test's
    // scope ends.
    ~Answers() { kdiff::setAnswerHook({}); }
};

} // namespace

TEST(DiffViewTest, TestBarWrapsThroughThePages)
{
    kresulttest::App app;
    QPointer<KDiffViewTest> hidden = new KDiffViewTest(nullptr, false);
    hidden->show();
    EXPECT_FALSE(hidden->testBar()->isVisible());
    EXPECT_TRUE(hidden->testAttribute(Qt::WA_DeleteOnClose));
    hidden->close();
    // No event loop runs here, so the deletion that close() posts has to be delivered by hand.
    // Without this the pointer would still be set on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hidden.isNull());

    KDiffViewTest *view = new KDiffViewTest(nullptr, true);
    view->show();
    ASSERT_TRUE(view->testBar()->isVisible());
    EXPECT_EQ(view->testBar()->findChildren<QPushButton *>().size(), 4);
    QStackedLayout *stack = view->pageStack();
    ASSERT_EQ(stack->count(), 4);
    EXPECT_EQ(stack->currentWidget(), view->openPage());
    // The open page is index 0 of 4, so one step back wraps to the last, the results; one step
    // forward then wraps from there to 0 again.
    view->testBar()->findChild<QPushButton *>("pushButtonPre")->click();
    EXPECT_EQ(stack->currentWidget(), view->resultPage());
    view->testBar()->findChild<QPushButton *>("pushButton_Next")->click();
    EXPECT_EQ(stack->currentWidget(), view->openPage());
    // Two steps from index 0 end on index 2, the calculation page, which the closing check further
    // down starts from.
    view->slot_onNext();
    view->slot_onNext();
    EXPECT_EQ(stack->currentWidget(), view->calcPage());
    view->testBar()->findChild<QPushButton *>("pushButton_Test")->click();
    EXPECT_EQ(stack->currentWidget(), view->calcPage());
    EXPECT_EQ(KDiffViewTest::openFileFilter(), QStringLiteral("*.KCE4 *.KHN4 *.KFJ4 *.KCE5 *.kce4 *.khn4 *.kfj4 *.kce5"));

    // Closing asks on the calculation page while it does not calculate, and on the results.
    Answers answers;
    // The refusal is given on the calculation page and the acceptance one page later on the
    // results, so both answers and both pages are covered by exactly two dialogs.
    answers.answer = 0;
    EXPECT_FALSE(view->confirmClose());
    view->slot_onNext();
    answers.answer = 1;
    EXPECT_TRUE(view->confirmClose());
    ASSERT_EQ(answers.seen.size(), 2);
    for (const QString &s : answers.seen)
        EXPECT_TRUE(s.contains(QStringLiteral("是否关闭?"))) << s.toStdString();
    delete view;
}

TEST(DiffViewTest, OpenDialogStartsTheFilesAndAnEmptyChoiceNothing)
{
    kresulttest::App app;
    QPointer<KDiffViewTest> view = new KDiffViewTest(nullptr, true);
    view->show();
    QString filter;
    // Stands in for the file dialog; the empty list is what a cancelled choice gives. The window
    // has to stay open with no file started.
    KDiffViewTest::setOpenFilesHook([&](QWidget *, const QString &f) {
        filter = f;
        return QStringList();
    });
    view->testBar()->findChild<QPushButton *>("pushButton_Open")->click();
    EXPECT_EQ(filter, KDiffViewTest::openFileFilter());
    EXPECT_TRUE(view->dataSource()->controllers().isEmpty());
    EXPECT_TRUE(view->isVisible());
    // A chosen file that is gone: the window says so and ends, since it has nothing to show.
    Answers answers;
    int closed = 0;
    // Counts the signal, so that a window ending twice would fail as well as one that never ends.
    QObject::connect(view.data(), &KDiffViewTest::sig_closed, [&closed] { ++closed; });
    KDiffViewTest::setOpenFilesHook([&](QWidget *, const QString &) { return QStringList{QStringLiteral("/no/such/file.KCE5")}; });
    view->slot_onOpen();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen.first().endsWith(QStringLiteral("|找不到要打开的文件：\n/no/such/file.KCE5"))) << answers.seen.first().toStdString();
    EXPECT_EQ(closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    // The hook is static and outlives the view, and its lambdas capture locals of this test, so it
    // is emptied before they go out of scope.
    KDiffViewTest::setOpenFilesHook({});
}

TEST(DiffViewTest, AFileThatCannotBeComparedIsNamedInAMessageBeforeTheEditingPage)
{
    kresulttest::App app;
    // A text a user renamed: a file that cannot be opened at all.
    QTemporaryDir folder;
    // The extension is one the open filter accepts, so only the content can make this file fail.
    const QString text = folder.filePath(QStringLiteral("x.KCE5"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("这是一个文本文件，不是工程文件。\n") > 0);
    // Closing flushes the buffered text to disk before the view reads the file.
    file.close();
    // Shared by both cases: alone in the first, and after the text file's reason and a line break
    // in the second.
    const QString norm = QStringLiteral("sample-norm.KCE5\n软件暂支持对比清单计价工程，其他类型文件的对比功能后续改进，敬请期待！");
    const struct {
        const char *what;
        QStringList files;
        QString message;
    } cases[] = {
        // The norm-priced file fails its open step; the bill-priced one goes on to the editing page.
        {"a norm-priced file", {kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kSampleNorm)}, norm},
        // Each file under its own reason, in the order of the files.
        {"a text and a norm-priced file",
         {kcomparetest::pricing(kpricing::kSample), text, kcomparetest::pricing(kpricing::kSampleNorm)},
         QStringLiteral("x.KCE5\n这不是计价文件：文件内容不是计价软件保存的工程\n") + norm},
    };
    for (const auto &c : cases) {
        // Lives on the stack, which works because the test never closes it: the view deletes
        // itself on close. Being declared before the answers, it is destroyed after the hook is
        // cleared.
        KDiffViewTest view(nullptr, false);
        Answers answers;
        view.openFiles(c.files);
        // The page is reached some time after openFiles returns, so the test waits for it before
        // counting messages.
        ASSERT_TRUE(kcomparetest::waitFor([&] { return view.pageStack()->currentWidget() == view.editPage(); })) << c.what;
        // One message even when two files fail, as in the second case: the reasons are gathered,
        // not shown one by one.
        ASSERT_EQ(answers.seen.size(), 1) << c.what;
        EXPECT_EQ(answers.seen.first(), QStringLiteral("KDiffQuestionDlg|科尔万造价罗盘|") + c.message)
            << c.what << ": " << answers.seen.first().toStdString();
        // Two files with one failure, or three with two, both leave a single project.
        EXPECT_EQ(view.dataSource()->projectIds().size(), 1) << c.what;
    }
}

TEST(HXDBMainWidget, TitleClosingAndTheMainWindow)
{
    kresulttest::App app;
    kresulttest::UsageEvents usage;
    Answers answers;
    // Made before the host, which is expected to find it as its main window without being handed
    // it.
    auto *main = new KMXMain;
    main->show();
    QPointer<KMXHXDBMainWidget> host = new KMXHXDBMainWidget(nullptr);
    host->show();
    EXPECT_EQ(host->windowTitle(), QStringLiteral("造价罗盘-横向对比计算"));
    EXPECT_EQ(host->m_titleLabel->text(), QStringLiteral("科尔万造价罗盘—横向对比计算"));
    EXPECT_EQ(host->m_titleBar->height(), 28);
    EXPECT_FALSE(host->m_setBtn->isVisible());
    EXPECT_FALSE(host->m_maxBtn->isVisible());
    EXPECT_EQ(host->size(), QSize(1002, 704));
    ASSERT_NE(host->diffView(), nullptr);
    EXPECT_FALSE(host->diffView()->testBar()->isVisible());
    EXPECT_EQ(host->mainWindow(), main);

    // A refusing comparison keeps the host; the close is recorded either way.
    answers.answer = 0;
    host->m_closeBtn->click();
    EXPECT_TRUE(host->isVisible());
    // Counted on the click itself: the refused close makes 1, the accepted one 2.
    EXPECT_EQ(usage.count("diff_close"), 1);
    answers.answer = 1;
    host->m_closeBtn->click();
    EXPECT_EQ(usage.count("diff_close"), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());

    // Closing the main window closes the host without a question.
    host = new KMXHXDBMainWidget(nullptr);
    host->show();
    // Taken before the main window closes, so that an unchanged count proves no further dialog was
    // shown.
    const int asked = answers.seen.size();
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
    EXPECT_EQ(answers.seen.size(), asked);
    // The main window survives its own close, unlike the host, and is freed here.
    delete main;
}

TEST(HXDBMainWidget, TheCalculationPageOpensItThroughTheRegistry)
{
    kresulttest::App app;
    KMXHXDBMainWidget::registerFlowWindow();
    // The file is gone: the comparison says so and ends, and its host with it.
    Answers answers;
    QPointer<QWidget> window = kshell::createFlowWindow(kshell::FlowKind::Comparison, {QStringLiteral("/no/such/file.KCE5")});
    auto *host = qobject_cast<KMXHXDBMainWidget *>(window.data());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->diffView()->pageStack()->currentWidget(), host->diffView()->openPage());
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen.first().endsWith(QStringLiteral("|找不到要打开的文件：\n/no/such/file.KCE5"))) << answers.seen.first().toStdString();
    // Closed but not yet deleted, because posted deletions have not been delivered; that is why
    // the host can still be examined here and is deleted directly below.
    EXPECT_FALSE(host->isVisible());
    delete window.data();
    // Puts an empty entry back in the registry, so the window registered here does not carry over
    // into later tests.
    kshell::registerFlowWindow(kshell::FlowKind::Comparison, {});
}

TEST(ShellStartupModes, DiffSwitchOpensTheComparisonWindow)
{
    kresulttest::App app;
    // Upper case here and lower case in the arguments below: the switch is found whichever way it
    // is typed.
    const kshell::ModeEntry *mode = kshell::findMode(QStringLiteral("-DIFF"));
    ASSERT_NE(mode, nullptr);
    EXPECT_NE(mode->run, nullptr);
    // The program name comes first, as on a command line, and no files follow the switch.
    QWidget *window = kshell::startDiffWindow({QStringLiteral("KMXMain"), QStringLiteral("-diff")});
    auto *view = qobject_cast<KDiffViewTest *>(window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->testBar()->isVisible());
    // Without a parent nothing else frees the window, so the test deletes it.
    EXPECT_EQ(view->parentWidget(), nullptr);
    delete view;
}

} // namespace comparewindow_test
