// The platform's modal seam: message boxes and file dialogs reach the answerer without a loop;
// without one, windows run modally and return their own result.
#include "modal/kmodal.h"
#include "ktestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kmodal_test {

namespace {

QApplication &app() { return ktest::application<QApplication>("modal_tests"); }

// Installs an answerer for one test and removes it again.
struct Answering {
    explicit Answering(kmodal::ModalAnswerer answerer) { kmodal::setModalAnswerer(std::move(answerer)); }
    ~Answering() { kmodal::setModalAnswerer({}); }
};

} // namespace

TEST(PlatformModalSeam, MessageBoxesReachTheAnswererWithTheirTextsAndButtons)
{
    app();
    QStringList seen;
    Answering answering([&seen](QWidget *window) -> int {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box)
            return -1;
        // Not shown: the answer comes without a modal loop.
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        seen << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|')
                    + QString::number(int(box->standardButtons()));
        return box->standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
    QWidget owner;
    EXPECT_EQ(kmodal::messageBox(&owner, QMessageBox::Critical, QStringLiteral("提示"), QStringLiteral("保存失败")),
              QMessageBox::Ok);
    EXPECT_EQ(kmodal::messageBox(nullptr, QMessageBox::Question, QStringLiteral("Q"), QStringLiteral("Replace?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::No);
    EXPECT_EQ(seen, QStringList({QStringLiteral("提示|保存失败|%1").arg(int(QMessageBox::Ok)),
                                 QStringLiteral("Q|Replace?|%1").arg(int(QMessageBox::Yes | QMessageBox::No))}));
    // The box is gone after its run.
    EXPECT_TRUE(owner.findChildren<QMessageBox *>().isEmpty());
}

TEST(PlatformModalSeam, FileDialogsTakeTheAnswerersChoiceOrItsCancel)
{
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = QDir(dir.path()).filePath(QStringLiteral("rates.KTB"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Seen {
        QString title;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
    };
    QList<Seen> seen;
    QString choice;
    Answering answering([&](QWidget *window) -> int {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (!dialog)
            return -1;
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        seen.append({dialog->windowTitle(), dialog->acceptMode(), dialog->fileMode()});
        if (choice.isEmpty())
            return QDialog::Rejected;
        dialog->selectFile(choice);
        return QDialog::Accepted;
    });

    choice = existing;
    QString filter = QStringLiteral("KTB Files (*.ktb)");
    EXPECT_EQ(kmodal::getOpenFileName(nullptr, QStringLiteral("打开"), dir.path(),
                                      QStringLiteral("All (*);;KTB Files (*.ktb)"), &filter),
              existing);
    EXPECT_EQ(filter, QStringLiteral("KTB Files (*.ktb)"));
    EXPECT_EQ(kmodal::getOpenFileNames(nullptr, QStringLiteral("多选"), dir.path()), QStringList{existing});
    choice = QDir(dir.path()).filePath(QStringLiteral("new.xrf"));
    EXPECT_EQ(kmodal::getSaveFileName(nullptr, QStringLiteral("另存为"), dir.path()), choice);
    choice = dir.path();
    EXPECT_EQ(QDir(kmodal::getExistingDirectory(nullptr, QStringLiteral("目录"))), QDir(dir.path()));
    choice.clear();
    EXPECT_TRUE(kmodal::getOpenFileName(nullptr, QStringLiteral("取消")).isEmpty());
    EXPECT_TRUE(kmodal::getOpenFileNames(nullptr).isEmpty());

    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[0].title, QStringLiteral("打开"));
    EXPECT_EQ(seen[0].mode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen[1].mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(seen[2].accept, QFileDialog::AcceptSave);
    EXPECT_EQ(seen[3].mode, QFileDialog::Directory);
    EXPECT_EQ(seen[4].accept, QFileDialog::AcceptOpen);
}

TEST(PlatformModalSeam, WithoutAnAnswererAWindowRunsModallyUntilItCloses)
{
    app();
    ASSERT_FALSE(kmodal::hasModalAnswerer());
    EXPECT_EQ(kmodal::runModal(nullptr), 0);

    // A dialog returns the result it was closed with.
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&dialog] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        dialog.done(42);
    });
    EXPECT_EQ(kmodal::runModal(&dialog), 42);
    EXPECT_FALSE(dialog.isVisible());

    // A message box returns the button clicked in it.
    QMessageBox *box = nullptr;
    QTimer::singleShot(0, [&box] {
        box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(kmodal::messageBox(nullptr, QMessageBox::Question, QStringLiteral("Q"), QStringLiteral("?"),
                                 QMessageBox::Yes | QMessageBox::No),
              QMessageBox::No);
    EXPECT_NE(box, nullptr);

    // A plain window is modal until it is hidden; one destroyed meanwhile ends the run too.
    QLabel label(QStringLiteral("plain"));
    QTimer::singleShot(0, &label, [&label] {
        EXPECT_TRUE(label.isModal());
        label.close();
    });
    EXPECT_EQ(kmodal::runModal(&label), 0);
    auto *gone = new QLabel(QStringLiteral("gone"));
    QTimer::singleShot(0, [gone] { delete gone; });
    QPointer<QLabel> guard(gone);
    EXPECT_EQ(kmodal::runModal(gone), 0);
    EXPECT_TRUE(guard.isNull());
}

// A box without a parent opens over the window that asked for it (the active one), not in the
// middle of the screen where the main window stands; one with a parent or placed already keeps
// its place.
TEST(NothingCutOrOverlapping, ABoxWithoutParentOpensOverTheWindowThatAsked)
{
    app();
    QWidget asker;
    asker.setGeometry(40, 30, 500, 300);
    asker.show();
    QApplication::setActiveWindow(&asker);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&asker, ktest::kEventWaitMs));
    const QPoint middle = asker.frameGeometry().center();

    QDialog box;
    box.resize(200, 100);
    QPoint shownAt;
    QTimer::singleShot(0, &box, [&] {
        shownAt = box.frameGeometry().center();
        box.done(1);
    });
    EXPECT_EQ(kmodal::runModal(&box), 1);
    // By hand: the box's middle on the asker's, to the pixel the halving leaves.
    EXPECT_LE((shownAt - middle).manhattanLength(), 2) << shownAt.x() << "," << shownAt.y();

    QDialog placed;
    placed.resize(200, 100);
    placed.move(700, 500);
    kmodal::placeOverTheAsker(&placed);
    EXPECT_EQ(placed.pos(), QPoint(700, 500));
    QDialog child(&asker);
    child.resize(200, 100);
    const QPoint before = child.pos();
    kmodal::placeOverTheAsker(&child);
    EXPECT_EQ(child.pos(), before);
}

} // namespace kmodal_test
