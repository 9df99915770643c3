// The project card, its file rows, the in-place editor and the add tile.
#include "comparetestsupport.h"

#include "kcompareedithandle.h"
#include "kcompareprojitem.h"
#include "ui_kcompareprojitem.h"
#include "ui_kcompareprojitemktb.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcompareprojitem_test {

namespace {

// A press at a point of the widget (which may lie outside it), as the mouse grab delivers it.
bool press(QWidget *target, QPoint local)
{
    QMouseEvent e(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    e.setAccepted(false);
    return QApplication::sendEvent(target, &e);
}

struct App {
    App() { kcomparetest::ensureApp(); }
};

struct Card : App {
    KCompareProjItem card{nullptr, 0};
    Card()
    {
        card.setFixedSize(465, 138);
        card.show();
    }
};

} // namespace

TEST(CompareProjCard, FloorAreaTextsBecomeFiniteNumbers)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {{"120.5", 120.5}, {"12a", 0.0}, {"", 0.0}, {"inf", 0.0}, {"-inf", 0.0}, {"nan", 0.0}, {"1e400", 0.0},
                 {"-3", 0.0},      {"1e3", 0.0},    {"1,000", 0.0}, {"0", 0.0}, {"１２０", 120.0}};
    for (const auto &c : cases)
        EXPECT_EQ(kcompareFloorArea(QString::fromUtf8(c.text)), c.value) << c.text;

    Card c;
    QSignalSpy spy(&c.card, &KCompareProjItem::projFloorAreaChanged);
    c.card.ui->lineEditFloorArea->setFocus();
    QTest::keyClicks(c.card.ui->lineEditFloorArea, QStringLiteral("12a"));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(1).at(1).toDouble(), 12.0);
    EXPECT_EQ(spy.at(2).at(1).toDouble(), 0.0);
    EXPECT_EQ(spy.at(2).at(0).value<KCompareProjItem *>(), &c.card);
}

TEST(CompareProjCard, FileRowsReportTheirIndex)
{
    Card c;
    QSignalSpy moved(&c.card, &KCompareProjItem::itemMoved);
    QSignalSpy deleted(&c.card, &KCompareProjItem::itemDeleted);
    c.card.setFileNames({QStringLiteral("a.KTB"), QStringLiteral("b.KTB"), QStringLiteral("c.KTB")});
    c.card.fileRow(2)->form()->pushMove->click();
    c.card.fileRow(0)->form()->pushButtonDelete->click();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 2);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(1).toInt(), 0);
    // The host clears the list before giving new names; the indexes start again at 0.
    c.card.ui->listWidget->clear();
    c.card.setFileNames({QStringLiteral("x.KTB"), QStringLiteral("y.KTB")});
    c.card.fileRow(1)->form()->pushMove->click();
    EXPECT_EQ(moved.at(1).at(1).toInt(), 1);
    EXPECT_EQ(c.card.fileRow(2), nullptr);
    // A direct call has no sender and reports nothing.
    c.card.slot_onMove();
    c.card.slot_onDelete();
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(deleted.count(), 1);
}

TEST(CompareProjCard, RenamingEndsWithTheFirstPressOutside)
{
    Card c;
    const QString longName = QString(60, QChar(0x697C)) + QStringLiteral("'%1");
    c.card.setProjName(longName);
    QLineEdit *edit = c.card.ui->lineEditProjName;
    EXPECT_TRUE(edit->text().endsWith(QChar(0x2026))) << qPrintable(edit->text());
    QSignalSpy renamed(&c.card, &KCompareProjItem::projNameChanged);

    c.card.ui->pushButton->click();
    EXPECT_TRUE(c.card.ui->pushButton->isHidden());
    EXPECT_EQ(edit->text(), longName);
    EXPECT_EQ(edit->minimumWidth(), 212);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(QWidget::mouseGrabber(), edit);
    // Inside: still editing, and the press goes on to the line edit.
    press(edit, QPoint(5, 5));
    EXPECT_EQ(QWidget::mouseGrabber(), edit);
    // Outside: the edit ends, unchanged, so nothing is reported; the press is consumed.
    QMouseEvent outside(QEvent::MouseButtonPress, QPoint(-20, 300), edit->mapToGlobal(QPoint(-20, 300)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(edit, &outside));
    EXPECT_EQ(renamed.count(), 0);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(c.card.ui->pushButton->isHidden());
    EXPECT_EQ(edit->minimumWidth(), 200);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_TRUE(edit->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A changed name is reported whole, the field shows it elided; a double-click starts it too.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPoint(3, 3), edit->mapToGlobal(QPoint(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &twice);
    EXPECT_EQ(QWidget::mouseGrabber(), edit);
    edit->setText(longName + QStringLiteral("x"));
    press(edit, QPoint(edit->width() + 10, 5));
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(1).toString(), longName + QStringLiteral("x"));
    EXPECT_EQ(c.card.projName(), longName + QStringLiteral("x"));
    EXPECT_EQ(c.card.ui->lineEditProjName_2->text(), edit->text());
}

TEST(CompareProjCard, FileRowRenameAndSelection)
{
    Card c;
    c.card.setFileNames({QStringLiteral("a.KTB"), QStringLiteral("b.KTB")});
    QSignalSpy changed(&c.card, &KCompareProjItem::itemTextChanged);
    KCompareProjItemKtbView *row = c.card.fileRow(1);
    row->form()->pushButtonEdit->click();
    EXPECT_TRUE(row->form()->pushButtonEdit->isHidden());
    row->form()->lineEdit->setText(QStringLiteral("renamed.KTB"));
    press(row->form()->lineEdit, QPoint(-5, -5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(changed.at(0).at(2).toString(), QStringLiteral("renamed.KTB"));
    EXPECT_EQ(row->text(), QStringLiteral("renamed.KTB"));
    EXPECT_FALSE(row->form()->pushButtonEdit->isHidden());
    // The same text again reports nothing.
    row->form()->pushButtonEdit->click();
    press(row->form()->lineEdit, QPoint(-5, -5));
    EXPECT_EQ(changed.count(), 1);

    const QString before = c.card.ui->widget->styleSheet();
    c.card.setSelected(true);
    EXPECT_TRUE(c.card.ui->widget->styleSheet().contains(QStringLiteral("rgb(85, 255, 0)")));
    c.card.setSelected(false);
    EXPECT_EQ(c.card.ui->widget->styleSheet(), before);

    QSignalSpy gone(&c.card, &KCompareProjItem::projDeleted);
    c.card.ui->pushButtonDelete->click();
    EXPECT_EQ(gone.count(), 1);
    KCompareProjNew tile(nullptr);
    EXPECT_EQ(tile.addButton()->objectName(), QStringLiteral("pushButton"));
}

// Renaming as a person does it, in a dialog as the comparison window is: the pencil or 编辑 gives
// the line edit the keys typed, and Return, Enter or Escape neither press a button of the window
// (the card's delete button, whose box the edit's mouse grab would leave unanswerable) nor close
// it; the press outside ends the edit with the name typed.
TEST(CompareProjCard, RenamingTakesTheKeysTypedAndReturnPressesNothing)
{
    kcomparetest::ensureApp();
    QDialog host;
    auto *card = new KCompareProjItem(&host, 0);
    card->setFixedSize(465, 138);
    card->setProjName(QStringLiteral("1号楼"));
    card->setFileNames({QStringLiteral("a.KTB")});
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, ktest::kEventWaitMs));
    QSignalSpy deleted(card, &KCompareProjItem::projDeleted);
    QSignalSpy fileDeleted(card, &KCompareProjItem::itemDeleted);
    QSignalSpy renamed(card, &KCompareProjItem::projNameChanged);
    QSignalSpy fileRenamed(card, &KCompareProjItem::itemTextChanged);
    KCompareProjItemKtbView *row = card->fileRow(0);
    const struct {
        const char *what;
        QPushButton *start;
        QLineEdit *edit;
    } cases[] = {{"the card's name", card->ui->pushButton, card->ui->lineEditProjName},
                 {"a file row's name", row->form()->pushButtonEdit, row->form()->lineEdit}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(c.start, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), c.edit);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("B2"));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(deleted.count(), 0);
        EXPECT_EQ(fileDeleted.count(), 0);
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(QWidget::mouseGrabber(), c.edit);
        EXPECT_EQ(c.edit->text(), QStringLiteral("B2"));
        press(c.edit, QPoint(-20, 300));
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(1).toString(), QStringLiteral("B2"));
    ASSERT_EQ(fileRenamed.count(), 1);
    EXPECT_EQ(fileRenamed.at(0).at(2).toString(), QStringLiteral("B2"));
}

TEST(CompareProjCard, ProgressFaceShowsTheBar)
{
    kcomparetest::ensureApp();
    KCompareProjItem card(nullptr, 1);
    card.setProjName(QStringLiteral("甲"));
    EXPECT_TRUE(card.ui->widget_9->isHidden());
    EXPECT_FALSE(card.ui->widget_8->isHidden());
    EXPECT_EQ(card.ui->lineEditProjName_2->text(), QStringLiteral("甲"));
}

} // namespace kcompareprojitem_test
