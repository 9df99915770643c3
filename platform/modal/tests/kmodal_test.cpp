// The platform's modal seam: message boxes and file dialogs reach the answerer without a loop;
// without one, windows run modally and return their own result.
#include "modal/kmodal.h"
#include "ktestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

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
    // One with a parent opens over its parent's window, whichever window is active.
    QWidget inner(&asker);
    QDialog child(&inner);
    child.resize(200, 100);
    kmodal::placeOverTheAsker(&child);
    // By hand: the box's frame, as wide as the asker's frame is around the asker, in the middle
    // of the asker's frame.
    const QRect frame = asker.frameGeometry();
    const QSize boxFrame = QSize(200, 100) + frame.size() - asker.size();
    EXPECT_EQ(child.pos(), frame.topLeft() + QPoint((frame.width() - boxFrame.width()) / 2,
                                                    (frame.height() - boxFrame.height()) / 2));
}

namespace {

// Where each file dialog stood once shown: the dialog is found as it shows and rejected after
// its show has ended, whoever placed it.
struct ShownDialogs : QObject {
    QString picture; // a picture of the screen with the dialog on it, when not empty
    QList<QRect> frames;
    QList<QWidget *> parents;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog && event->type() == QEvent::Show)
            QTimer::singleShot(0, dialog, [this, dialog] {
                frames << dialog->frameGeometry();
                parents << dialog->parentWidget();
                if (!picture.isEmpty() && QTest::qWaitForWindowExposed(dialog, ktest::kEventWaitMs)) {
                    dialog->repaint();
                    QGuiApplication::primaryScreen()->grabWindow(0).save(picture);
                }
                dialog->reject();
            });
        return false;
    }
};

// Every kind of file dialog, asked for by a window standing at asked (its frame), opens with its
// middle on the asker's middle, or as near as the screen lets it while whole on the screen; one
// without a parent opens over the active window. Pictures of each go to folder when one is given.
void checkFileDialogsOverTheirAsker(const QRect &asked, const QString &folder)
{
    QWidget asker;
    asker.setWindowTitle(QStringLiteral("asker"));
    // Blue, as the suite's windows: the dialog's edges show on it.
    asker.setAutoFillBackground(true);
    QPalette blue = asker.palette();
    blue.setColor(QPalette::Window, QColor(60, 157, 246));
    asker.setPalette(blue);
    asker.resize(asked.size());
    asker.move(asked.topLeft());
    asker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&asker, ktest::kEventWaitMs));
    ASSERT_EQ(asker.frameGeometry().topLeft(), asked.topLeft());
    const QRect frame = asker.frameGeometry();
    const QRect screen = asker.screen()->availableGeometry();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path();
    const struct {
        const char *name;
        bool parented;
        std::function<void(QWidget *)> ask;
    } cases[] = {
        {"open", true, [&](QWidget *p) { kmodal::getOpenFileName(p, QStringLiteral("打开"), path); }},
        {"open-unparented", false, [&](QWidget *p) { kmodal::getOpenFileName(p, QStringLiteral("打开"), path); }},
        {"open-many", true, [&](QWidget *p) { kmodal::getOpenFileNames(p, QStringLiteral("多选"), path); }},
        {"save", true, [&](QWidget *p) { kmodal::getSaveFileName(p, QStringLiteral("另存为"), path); }},
        {"save-unparented", false, [&](QWidget *p) { kmodal::getSaveFileName(p, QStringLiteral("另存为"), path); }},
        {"folder", true, [&](QWidget *p) { kmodal::getExistingDirectory(p, QStringLiteral("目录"), path); }},
    };
    for (const auto &c : cases) {
        ShownDialogs shown;
        if (!folder.isEmpty())
            shown.picture = QDir(folder).filePath(QStringLiteral("%1-%2-%3.png").arg(asked.x()).arg(asked.y()).arg(QLatin1String(c.name)));
        qApp->installEventFilter(&shown);
        // The active window is the asker, as when the user clicks in it.
        QApplication::setActiveWindow(&asker);
        c.ask(c.parented ? &asker : nullptr);
        qApp->removeEventFilter(&shown);
        ASSERT_EQ(shown.frames.size(), 1) << c.name;
        EXPECT_EQ(shown.parents.first(), c.parented ? &asker : nullptr) << c.name;
        const QRect dialog = shown.frames.first();
        // By hand: the middle the asker's, to the pixel the halving leaves, then moved whole
        // onto the screen.
        QPoint expected = frame.topLeft() + QPoint((frame.width() - dialog.width()) / 2, (frame.height() - dialog.height()) / 2);
        expected.setX(qBound(screen.left(), expected.x(), screen.right() + 1 - dialog.width()));
        expected.setY(qBound(screen.top(), expected.y(), screen.bottom() + 1 - dialog.height()));
        EXPECT_LE((dialog.topLeft() - expected).manhattanLength(), 2)
            << c.name << ": at " << dialog.x() << "," << dialog.y() << " instead of " << expected.x() << ","
            << expected.y() << " over the asker at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height();
        EXPECT_TRUE(screen.contains(dialog)) << c.name;
    }
}

} // namespace

// A file dialog opens centred on the window that asks for it: over its parent (which Qt, by the
// frames of other windows, would place left of and above the middle where they have none), or
// over the active window without one (which Qt would centre on the screen).
TEST(NothingCutOrOverlapping, FileDialogsOpenCentredOnTheWindowThatAsked)
{
    app();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // In the middle of the screen, off it, and at its lower right corner, where the dialog is
    // kept whole on the screen.
    for (const QRect &asked : {QRect(screen.left() + 30, screen.top() + 20, screen.width() - 60, screen.height() - 40),
                               QRect(screen.left() + 10, screen.top() + 10, 400, 300),
                               QRect(screen.right() - 300, screen.bottom() - 200, 300, 200)})
        ASSERT_NO_FATAL_FAILURE(checkFileDialogsOverTheirAsker(asked, QString()));
}

// For a person: the same on a display, where no window manager frames the windows; a picture of
// the screen with each dialog goes to build/screens/FileDialogsCentredScreens/.
TEST(FileDialogsCentredScreens, EachFileDialogOverTheWindowThatAskedForAPerson)
{
    app();
    const QString folder = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QRect &asked : {QRect(screen.left() + 100, screen.top() + 80, 900, 640),
                               QRect(screen.right() - 500, screen.bottom() - 300, 500, 300)})
        ASSERT_NO_FATAL_FAILURE(checkFileDialogsOverTheirAsker(asked, folder));
}

} // namespace kmodal_test
