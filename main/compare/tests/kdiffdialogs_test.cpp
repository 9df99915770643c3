// The set-up dialogs, answered through the test hook: no test waits in a modal loop.
#include "comparetestsupport.h"

#include "iprojdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffdialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffdialogs_test {

namespace {

// Titles ("P0" to "P3") and names ("name 0" to "name 3") differ on purpose: a list that showed
// names instead of titles would fail the move dialog's test.
class FourProjects : public IProjDataSource {
public:
    QString sourceName() override { return QStringLiteral("four"); }
    int projCount() override { return 4; }
    QString projName(int proj) override { return QStringLiteral("name %1").arg(proj); }
    QString projTitle(int proj) override { return QStringLiteral("P%1").arg(proj); }
    double projFloorArea(int) override { return 1; }
    int projPercent(int) override { return 0; }
    int itemCount(int) override { return 0; }
    QString itemName(int, int) override { return QString(); }
};

// The search goes through the whole child tree and gives null when no button has that name.
// Callers use the result at once, so the name must exist in the dialog.
QPushButton *button(QWidget *dialog, const char *name) { return dialog->findChild<QPushButton *>(QString::fromLatin1(name)); }

// Answers the next dialog by clicking the named button, noting what the dialog showed.
struct Answer {
    QStringList seen; // "name:text" of every visible push button
    explicit Answer(const char *click)
    {
        // The hook keeps a pointer to this object, so the Answer has to stay alive while dialogs
        // run; its destructor takes the hook out again.
        kdiff::setAnswerHook([this, click](QDialog *d) {
            // isHidden() is asked rather than isVisible(), because a child is not visible until
            // its dialog is shown, whereas isHidden() reports only what was hidden explicitly.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (!b->isHidden() && !b->text().isEmpty())
                    seen << b->objectName() + QLatin1Char(':') + b->text();
            // Sorting makes the list independent of the order of the child widgets. The message is
            // put in front afterwards, so it stays the first entry.
            seen.sort();
            if (QLabel *msg = d->findChild<QLabel *>(QStringLiteral("labelMsg")))
                seen.prepend(msg->text());
            // -1 is neither Rejected (0) nor Accepted (1): a button that does not end the dialog
            // leaves -1 behind, and the expected result is missed.
            d->setResult(-1);
            button(d, click)->click();
            return d->result();
        });
    }
    ~Answer() { kdiff::setAnswerHook({}); }
};

} // namespace

TEST(CompareDialogs, QuestionsAndTheirButtons)
{
    kcomparetest::ensureApp();
    const struct {
        const char *what;
        // The dialog is wrapped in a function so that it opens only after the loop has installed
        // the Answer for its case.
        std::function<int()> run;
        const char *click;
        int result;
        // Message first, then the buttons sorted by object name, so pushButtonCancel precedes
        // pushButtonOK. An empty list means there is neither a labelMsg nor a visible button with
        // a text.
        QStringList seen;
    } cases[] = {
        {"ask with empty texts", [] { return KDiffQuestionDlg::ask(QStringLiteral("要吗？"), QString(), QString()); }, "pushButtonOK", 1,
         {QString::fromUtf8("要吗？"), QString::fromUtf8("pushButtonCancel:取消"), QString::fromUtf8("pushButtonOK:确认")}},
        {"ask with own texts", [] { return KDiffQuestionDlg::ask(QStringLiteral("保存？"), QStringLiteral("是"), QStringLiteral("否")); },
         "pushButtonCancel", 0, {QString::fromUtf8("保存？"), QString::fromUtf8("pushButtonCancel:否"), QString::fromUtf8("pushButtonOK:是")}},
        {"inform", [] { return KDiffQuestionDlg::inform(QStringLiteral("好了")); }, "pushButtonOK", 1,
         {QString::fromUtf8("好了"), QString::fromUtf8("pushButtonOK:确认")}},
        {"inform closed", [] { return KDiffQuestionDlg::inform(QStringLiteral("好了")); }, "pushButtonClose", 0,
         {QString::fromUtf8("好了"), QString::fromUtf8("pushButtonOK:确认")}},
        // The cancel dialog's names are swapped: pushButtonCancel is the confirm-cancel image.
        {"cancel confirmed", [] { return KDiffEndDlg::ask(); }, "pushButtonCancel", 1, {}},
        {"calculation goes on", [] { return KDiffEndDlg::ask(); }, "pushButtonOk", 0, {}},
        {"cancel dialog closed", [] { return KDiffEndDlg::ask(); }, "pushButtonClose", 0, {}},
    };
    for (const auto &c : cases) {
        Answer answer(c.click);
        // The run has to come before the check of what was seen, since the hook fills that list
        // while the dialog is being answered.
        EXPECT_EQ(c.run(), c.result) << c.what;
        EXPECT_EQ(answer.seen, c.seen) << c.what;
    }
}

TEST(CompareDialogs, MoveDialogOffersTheOtherProjects)
{
    kcomparetest::ensureApp();
    FourProjects source;
    KDiffProjItemMoveDlg dialog(nullptr);
    // The file's own project, 1, is not offered as a target, which leaves 4 - 1 = 3 rows.
    dialog.setData(&source, 1);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    // Stops here on a wrong count, because item() returns null for a row that is not there and the
    // next check reads three of them.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ((QStringList{list->item(0)->text(), list->item(1)->text(), list->item(2)->text()}),
              (QStringList{QStringLiteral("P0"), QStringLiteral("P2"), QStringLiteral("P3")}));
    EXPECT_FALSE(button(&dialog, "pushButtonOk")->isEnabled());
    EXPECT_EQ(button(&dialog, "pushButtonOk")->text(), QString::fromUtf8("确定 "));
    // Rows and project indexes part after the omitted project: row 0 is project 0, but row 1 is
    // project 2.
    list->setCurrentRow(1);
    EXPECT_EQ(dialog.targetProj(), 2);
    EXPECT_TRUE(button(&dialog, "pushButtonOk")->isEnabled());
    // Clearing the selection leaves the current row in place, so there is still a target and the
    // button stays enabled.
    list->clearSelection();
    EXPECT_TRUE(button(&dialog, "pushButtonOk")->isEnabled());
    button(&dialog, "pushButtonOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Filled again for another project, the list starts over.
    dialog.setData(&source, 3);
    // Three rows, not six, show that the old ones were removed. With project 3 left out, the last
    // row is P2.
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("P2"));
}

TEST(CompareDialogs, FramelessOnTopAndDraggedByTheTitleBar)
{
    kcomparetest::ensureApp();
    const struct {
        const char *title;
        std::function<QDialog *()> make;
    } cases[] = {
        {"widget_2", [] { return new KDiffDeleteKTBDlg; }},
        {"widget_2", [] { return new KDiffQuestionDlg; }},
        {"widget_2", [] { return new KDiffDeleteProjDlg; }},
        {"widgetTitle", [] { return new KDiffProjItemMoveDlg(nullptr); }},
        {"widgetTitle", [] { return new KDiffEndDlg; }},
    };
    for (const auto &c : cases) {
        // The dialogs are made without a parent, so the test owns them and frees each at the end
        // of its round.
        std::unique_ptr<QDialog> dialog(c.make());
        const Qt::WindowFlags flags = dialog->windowFlags();
        // The window type is a value of several bits that overlap with those of other types, so it
        // is compared under the mask instead of being tested as a flag.
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint) && flags.testFlag(Qt::WindowStaysOnTopHint) &&
                    (flags & Qt::WindowType_Mask) == Qt::Tool)
            << dialog->metaObject()->className();
        if (auto *product = dialog->findChild<QLabel *>(QStringLiteral("label_2")); product && QByteArray(c.title) == "widget_2")
            EXPECT_EQ(product->text(), QString::fromUtf8("科尔万造价罗盘"));
        // A known starting place: a drag by (30, 20) has to end at (130, 120).
        dialog->move(100, 100);
        dialog->show();
        QWidget *bar = dialog->findChild<QWidget *>(QString::fromLatin1(c.title));
        ASSERT_NE(bar, nullptr) << c.title;
        const QPoint start = bar->mapToGlobal(QPoint(5, 5));
        const auto send = [bar](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            // The local position is worked out anew for each event, because the bar moves along
            // with the dialog while the global points stay fixed.
            QMouseEvent e(type, bar->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &e);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(30, 20), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPoint(30, 20), Qt::NoButton);
        EXPECT_EQ(dialog->pos(), QPoint(130, 120)) << dialog->metaObject()->className();
        // Without a pressed button the dialog stays.
        send(QEvent::MouseMove, start + QPoint(90, 90), Qt::NoButton);
        EXPECT_EQ(dialog->pos(), QPoint(130, 120)) << dialog->metaObject()->className();
    }
}

} // namespace kdiffdialogs_test
