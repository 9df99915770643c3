// The notice dialog driven offscreen, and the real notice program run from a folder of its own
// beside the stand-in main program.
#include "kadwindow.h"
#include "kmxinstallservice.h"
#include "kmxmainstarter.h"
#include "kstandin.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxnotice_widgets_test {

namespace {

void initApplication()
{
    ktest::application<QApplication>("kmxnotice_widgets_tests");
    // The tests hide and close windows and then go on in the same process, so a closed window must
    // not quit the application by itself.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The expected positions below use only the width and height of this rectangle, which fits a work
// area whose origin is 0,0.
QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool copyProgram(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, so an older copy has to go first. The result is not
    // checked, because a target that is not there yet is the normal case.
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A program folder with the stand-in main program, which records every start.
class Folder : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString record;
    int askedBefore = 0; // the starter's count as the test began

    void SetUp() override
    {
        initApplication();
        ASSERT_TRUE(copyProgram(ktest::standInPath("KMXMain"), root.path() + "/KMXMain"));
        record = root.path() + "/main.jsonl";
        // Set in this process, because the main program that a click starts inherits its
        // environment and so finds the record file there.
        qputenv("KTB_STANDIN_RECORD", record.toUtf8());
        KMXMainStarter::setProgramFolder(root.path());
        // The count is not reset between tests, so startsAfterWaiting() subtracts this value from
        // it.
        askedBefore = KMXMainStarter::startsAsked();
    }

    void TearDown() override
    {
        for (const QJsonObject &s : ktest::recordsOf(record, "start"))
            ::kill(pid_t(s.value("pid").toInt()), SIGKILL);
    }

    // The starts asked for since the test began, counted once what the click posted has run;
    // each is waited for until the program it started has recorded itself (so the tear-down
    // ends it).
    int startsAfterWaiting()
    {
        EXPECT_TRUE(ktest::afterPostedEvents());
        const int asked = KMXMainStarter::startsAsked() - askedBefore;
        const auto started = [this] { return ktest::recordsOf(record, "start").size(); };
        // With nothing asked for, this is met at once. The wait accepts more starts than were
        // asked for, and the equality check after it then fails on the surplus.
        EXPECT_TRUE(ktest::waitFor([&] { return started() >= asked; })) << asked << " asked, " << started() << " started";
        EXPECT_EQ(started(), asked);
        return asked;
    }
};

using KMXNoticeDialog = Folder;

TEST_F(KMXNoticeDialog, TheFormAsDesigned)
{
    KMXInstallService dialog;
    EXPECT_EQ(dialog.objectName(), "KMiniWindow");
    EXPECT_EQ(dialog.windowTitle(), "造价罗盘通知窗口");
    EXPECT_EQ(dialog.size(), QSize(376, 220));
    EXPECT_EQ(dialog.minimumSize(), QSize(376, 220));
    // Qt's frameless flag is 0x800 and its stay-on-top flag 0x40000, so 0x40800 means that both
    // are set.
    EXPECT_EQ(int(dialog.windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)), 0x40800);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_MouseTracking));
    struct Text {
        const char *object;
        const char *text;
    } texts[] = {{"label_2", "您的造价罗盘已更新成功！"},
                 {"label_7", "1. 横向对比全新改版，工程互审轻松搞定"},
                 {"label", "2. 快速计算16G钢筋指标"},
                 {"label_12", "TextLabel"}};
    for (const Text &t : texts) {
        auto *label = dialog.findChild<QLabel *>(t.object);
        // Stops the test here, since the next line would go through a null pointer.
        ASSERT_TRUE(label) << t.object;
        EXPECT_EQ(label->text(), QString::fromUtf8(t.text)) << t.object;
    }
    auto *line = dialog.findChild<QLabel *>("label_2");
    EXPECT_EQ(line->font().pixelSize(), 14);
    EXPECT_EQ(line->font().family(), "微软雅黑");
    EXPECT_EQ(line->styleSheet(), "color: rgb(51, 51, 51)");
    EXPECT_EQ(line->minimumSize(), QSize(274, 24));
    auto *button = dialog.findChild<QPushButton *>("pushButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "马上体验");
    EXPECT_EQ(button->font().family(), "宋体");
    EXPECT_EQ(button->font().pixelSize(), 14);
    EXPECT_EQ(button->minimumSize(), QSize(100, 30));
    auto *close = dialog.findChild<QPushButton *>("pushButton_Close");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->maximumSize(), QSize(10, 10));
    EXPECT_EQ(close->iconSize(), QSize(10, 10));
    EXPECT_TRUE(close->styleSheet().startsWith("background-image:url(:/images/Resources/mini_close.png);"));
    auto *strip = dialog.findChild<QWidget *>("widget_2");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->maximumSize(), QSize(376, 30));
    // These are looked up as plain QWidget, which also matches labels, so only the names are
    // checked and not the exact types.
    for (const char *o : {"widget", "widget_3", "widget_4", "label_3", "label_4", "label_5", "label_9", "label_10",
                          "label_11", "label_13", "label_14"})
        EXPECT_TRUE(dialog.findChild<QWidget *>(o)) << o;
    // A picture missing from the built-in resources loads as a null pixmap without any error, so
    // it has to be asked for.
    for (const char *picture : {":/images/Resources/mini_logo.png", ":/images/Resources/mini_close.png",
                                ":/images/Resources/tiyan.png"})
        EXPECT_FALSE(QPixmap(picture).isNull()) << picture;
    EXPECT_EQ(QPixmap(":/images/Resources/mini_logo.png").size(), QSize(120, 20));
    EXPECT_EQ(QPixmap(":/images/Resources/tiyan.png").size(), QSize(100, 30));
}

TEST_F(KMXNoticeDialog, SlidesIntoTheCornerThenFades)
{
    KMXInstallService dialog;
    // The dialog begins just below the work area and rises by its own height. In an area of 1000
    // by 800 it goes from (624, 800) to (624, 580).
    EXPECT_EQ(dialog.pos(), QPoint(area().width() - 376, area().height()));
    QPropertyAnimation *slide = dialog.animation();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->propertyName(), "pos");
    EXPECT_EQ(slide->duration(), 2000);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->endValue().toPoint(), QPoint(area().width() - 376, area().height() - 220));
    ASSERT_TRUE(dialog.closeTimer());
    EXPECT_EQ(dialog.closeTimer()->interval(), 7000);
    EXPECT_TRUE(dialog.closeTimer()->isActive());

    dialog.show();
    // Jumps to the end of the slide instead of waiting two seconds for it.
    slide->setCurrentTime(2000);
    // QRect counts its last pixel as inside, hence the -1: a left edge of 624 and a width of 376
    // give a right edge of 999 in an area 1000 wide.
    EXPECT_EQ(dialog.frameGeometry().bottomRight(), QPoint(area().width() - 1, area().height() - 1));

    // Called directly in place of waiting out the seven seconds. From here animation() returns the
    // fade and no longer the slide, so the pointer is fetched again.
    dialog.slot_closeAdWin();
    EXPECT_EQ(dialog.closeTimer(), nullptr);
    QPropertyAnimation *fade = dialog.animation();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->propertyName(), "windowOpacity");
    EXPECT_EQ(fade->duration(), 4000);
    EXPECT_EQ(fade->startValue().toDouble(), 1.0);
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    fade->setCurrentTime(4000);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(KMXNoticeDialog, TryItNowDuringTheSlideStartsTheMainProgramOnce)
{
    KMXInstallService dialog;
    dialog.show();
    // Makes sure that the click below really falls within the slide.
    ASSERT_EQ(dialog.animation()->state(), QAbstractAnimation::Running);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(startsAfterWaiting(), 1);
}

TEST_F(KMXNoticeDialog, TheCloseButtonEndsWithZeroAndStartsNothing)
{
    KMXInstallService dialog;
    dialog.show();
    QEventLoop loop;
    // The click has to come from inside the running loop, as an exit asked for before exec() would
    // be lost.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_Close"), Qt::LeftButton); });
    // The fallback leaves with 7, so a close button that does not end the loop cannot be taken for
    // the expected 0.
    QTimer::singleShot(ktest::kEventWaitMs, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(startsAfterWaiting(), 0);
}

// The real program, from a folder of its own, with its data and run-time folders in the test's.
class KMXNoticeRealRun : public Folder {
protected:
    QString counterFile;
    QProcessEnvironment env;

    void SetUp() override
    {
        // Comes first, because it sets the root and record paths that everything below builds on.
        Folder::SetUp();
        ASSERT_TRUE(copyProgram(KTB_BIN_DIR "/KMXNotice", root.path() + "/KMXNotice"));
        for (const char *sub : {"/data", "/run"}) {
            QDir().mkpath(root.path() + sub);
            QFile::setPermissions(root.path() + sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        counterFile = root.path() + "/data/KMX/KMXAd.config";
        // The child gets an environment of its own, so the data and run-time folders of the test
        // process stay as they are.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", root.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", root.path() + "/run");
        env.insert("KTB_STANDIN_RECORD", record);
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    // The exit code, or -1 when it did not end in time.
    int runNotice(int timeoutMs)
    {
        QProcess notice;
        notice.setProcessEnvironment(env);
        notice.setWorkingDirectory(root.path());
        notice.start(root.path() + "/KMXNotice", QStringList());
        // Exit codes of a program are never negative here, so -2 for not started, -1 for too slow
        // and -3 for a crash cannot be mistaken for one.
        if (!notice.waitForStarted(ktest::kEventWaitMs))
            return -2;
        if (!notice.waitForFinished(timeoutMs)) {
            notice.kill();
            notice.waitForFinished(ktest::kEventWaitMs);
            return -1;
        }
        return notice.exitStatus() == QProcess::NormalExit ? notice.exitCode() : -3;
    }

    // Opens the file anew on each call, so it sees what the program has just written. A missing
    // key reads as 0.
    qint64 value(const QString &key) const { return QSettings(counterFile, QSettings::IniFormat).value(key).toLongLong(); }
};

TEST_F(KMXNoticeRealRun, AVersionShownTwiceEndsAtOnce)
{
    // The program has not run yet, and QFile creates no folders.
    QDir().mkpath(root.path() + "/data/KMX");
    QFile f(counterFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A count of 2 stands for a version that has had both its notice and its advertisement.
    f.write("[1.0.0.1]\nCount=2\n");
    f.close();
    EXPECT_EQ(runNotice(10000), 0);
    EXPECT_EQ(value("log/Count"), 1);
    EXPECT_EQ(value("1.0.0.1/Count"), 2);
    // The run is counted under "log", but no group for the day may appear once the version is used
    // up.
    EXPECT_EQ(QSettings(counterFile, QSettings::IniFormat).childGroups(), (QStringList{"1.0.0.1", "log"}));
}

TEST_F(KMXNoticeRealRun, AnEmptyFileShowsTheNoticeUntilItHasFaded)
{
    // Seven seconds shown, four fading: waited for, not timed.
    EXPECT_EQ(runNotice(60000), 0);
    EXPECT_EQ(value("log/Count"), 1);
    EXPECT_EQ(value("1.0.0.1/Count"), 1);
    EXPECT_EQ(value(QDate::currentDate().toString("yyyy.MM.dd") + "/Count"), 1);
    // The version key above shows that the main program's version was read. Neither that nor a
    // notice left unclicked may start the main program.
    EXPECT_TRUE(ktest::recordsOf(record, "start").isEmpty());
}

// For a person: `ctest -R KMXNoticeScreens` runs it on a display of its own; notice.png and
// advertisement.png are left in build/screens/KMXNoticeScreens.
using KMXNoticeScreens = Folder;

TEST_F(KMXNoticeScreens, NoticeAndAdvertisementForAPerson)
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty() || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "screenshots are taken only on a display, with KTB_SCREENS_DIR set";
    // Empties the whole folder that KTB_SCREENS_DIR names, so that only pictures of this run
    // remain. It must be a folder used for nothing else.
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    {
        // Lives in a block of its own, so that the notice is gone before the advertisement is
        // pictured.
        KMXInstallService notice;
        notice.show();
        // The notice slides up into the corner of the work area.
        const QPoint corner(area().width() - 1, area().height() - 1);
        ASSERT_TRUE(ktest::waitFor([&] { return notice.frameGeometry().bottomRight() == corner; }))
            << notice.frameGeometry().bottomRight().x() << "," << notice.frameGeometry().bottomRight().y();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/notice.png"));
    }
    // Created with new because it deletes itself once closed; the QPointer turns null when that
    // happens.
    QPointer<KAdWindow> ad = new KAdWindow(false);
    ad->start();
    // The advertisement rises until it stands whole above the bottom of the work area.
    ASSERT_TRUE(ktest::waitFor([&] { return ad->isVisible() && ad->frameGeometry().bottom() < area().height(); }));
    // Lets waiting paint events run before the screen is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/advertisement.png"));
    ad->close();
    // A deferred delete is normally carried out by a running event loop, and there is none here,
    // so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ad.isNull());
}

} // namespace

} // namespace kmxnotice_widgets_test
