// Input through Qt's platform entry, offscreen: key names, chords, clicks and the wheel as the
// widgets under test see them.
#include "katexceptions.h"
#include "ktestsupport.h"
#include "katinput.h"
#include "katinterfaces.h"
#include "kattestapp.h"
#include "kinput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

// Records the input it receives as short texts.
class KTestInputRecorder : public QWidget {
    Q_OBJECT
public:
    QStringList events;

protected:
    static QString mods(Qt::KeyboardModifiers m)
    {
        return QString(m & Qt::ControlModifier ? "C" : "") + (m & Qt::ShiftModifier ? "S" : "");
    }
    static QString keyName(int key)
    {
        switch (key) {
        case Qt::Key_Control: return QStringLiteral("Ctrl");
        case Qt::Key_Shift: return QStringLiteral("Shift");
        case Qt::Key_Left: return QStringLiteral("Left");
        default: return QKeySequence(key).toString();
        }
    }
    void keyPressEvent(QKeyEvent *e) override { events << QStringLiteral("press ") + keyName(e->key()); }
    void keyReleaseEvent(QKeyEvent *e) override { events << QStringLiteral("release ") + keyName(e->key()); }
    void mousePressEvent(QMouseEvent *e) override { events << QStringLiteral("mouse press %1 %2").arg(int(e->button())).arg(mods(e->modifiers())); }
    void mouseReleaseEvent(QMouseEvent *e) override { events << QStringLiteral("mouse release %1").arg(int(e->button())); }
    void mouseDoubleClickEvent(QMouseEvent *) override { events << QStringLiteral("double click"); }
    void wheelEvent(QWheelEvent *e) override { events << QStringLiteral("wheel %1").arg(e->angleDelta().y()); }
    void contextMenuEvent(QContextMenuEvent *) override { events << QStringLiteral("context menu"); }
};

class KTestPlainAdapter : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
    QMetaObject interfaceMetaObject() const override { return IControl::staticMetaObject; }
};

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace katinputqt_test {

namespace {

QString keyError(const QString &name)
{
    try {
        kat::virtualKeyCode(name);
    } catch (const EKATException &) {
        return kat::popLastErrorMessage();
    }
    return QString();
}

// A shown, active window whose recorder has the focus.
struct ApplicationFirst {
    ApplicationFirst() { kattest::initApplication(); }
};

class KatInputQt : public ::testing::Test, ApplicationFirst {
protected:
    QWidget window;
    KTestInputRecorder *recorder = nullptr;

    void SetUp() override
    {
        window.setGeometry(100, 100, 300, 200);
        recorder = new KTestInputRecorder;
        recorder->setParent(&window);
        recorder->setGeometry(50, 40, 120, 80);
        recorder->setFocusPolicy(Qt::StrongFocus);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, ktest::kEventWaitMs));
        recorder->setFocus();
    }
    void TearDown() override
    {
        kat::releaseHeldInput();
        EXPECT_EQ(kat::heldInputCount(), 0);
    }
    QPoint centre() const { return kat::controlCentre(recorder); }
};

TEST_F(KatInputQt, KeyNamesGiveTheirCodesOrTheKeyError)
{
    const struct {
        const char *name;
        int code;
    } codes[] = {{"f1", 0x70}, {"F1", 0x70}, {"f12", 0x7B}, {"a", 0x41}, {"A", 0x41}, {"7", 0x37},
                 {"m", 0x04},  {"", 0},      {"ctrl", 0x11}, {"Enter", 0x0D}, {"end", 0x23}};
    for (const auto &c : codes) {
        EXPECT_EQ(kat::keyCodeOf(c.name), c.code) << c.name;
    }
    for (const char *bad : {"f13", "f0", "fx", "@", "[", "pgup", "é"})
        EXPECT_EQ(keyError(QString::fromUtf8(bad)), "【NotSupportKeyCode】KAT not support this keycode\n") << bad;
}

TEST_F(KatInputQt, ChordsPressInOrderReleaseInReverseAndNeverLeaveKeysDown)
{
    QStringList longChord, longEvents;
    for (int i = 0; i < 100; ++i)
        longChord << "a";
    longChord << "nokey";
    for (int i = 0; i < 100; ++i)
        longEvents << "press A";
    for (int i = 0; i < 100; ++i)
        longEvents << "release A";
    struct Case {
        QString keys;
        bool fails;
        QStringList events;
    };
    const Case cases[] = {
        {"ctrl+shift+a", false, {"press Ctrl", "press Shift", "press A", "release A", "release Shift", "release Ctrl"}},
        {"ctrl+shift+pgup", true, {"press Ctrl", "press Shift", "release Shift", "release Ctrl"}},
        {"ctrl++a", false, {"press Ctrl", "press A", "release A", "release Ctrl"}},
        {QString::fromUtf8("ctrl+中"), true, {"press Ctrl", "release Ctrl"}},
        {longChord.join('+'), true, longEvents},
    };
    for (const Case &c : cases) {
        recorder->events.clear();
        kat::clearErrorMessages();
        if (c.fails)
            EXPECT_THROW(kat::sendKeys(recorder, c.keys), EKATException) << c.keys.left(20).toStdString();
        else
            kat::sendKeys(recorder, c.keys);
        EXPECT_EQ(recorder->events, c.events) << c.keys.left(20).toStdString();
    }
    kat::clearErrorMessages();

    // Capital "Left" is an ordinary key by message, lower-case "left" a Qt key event.
    recorder->events.clear();
    kat::sendKeys(recorder, "Left");
    QCursor::setPos(centre());
    kat::sendKeys(recorder, "left");
    EXPECT_EQ(recorder->events, (QStringList{"press Left", "release Left", "press Left", "release Left"}));
}

TEST_F(KatInputQt, MouseChordClicksWithTheKeyHeld)
{
    QCursor::setPos(centre());
    kat::sendKeys(recorder, "ctrl+MouseLeft");
    EXPECT_EQ(recorder->events, (QStringList{"press Ctrl", "mouse press 1 C", "mouse release 1", "release Ctrl"}));
    recorder->events.clear();
    kat::sendKeys(recorder, "shift+MouseRight");
    EXPECT_EQ(recorder->events.mid(0, 2), (QStringList{"press Shift", "mouse press 2 S"}));
    EXPECT_EQ(recorder->events.last(), "release Shift");
    kat::clearErrorMessages();
    EXPECT_THROW(kat::sendKeys(recorder, "ctrl+shift+MouseLeft"), EKATException);
}

TEST_F(KatInputQt, ClicksByModeAndTheHeldButtonIsReleasedAtTheEnd)
{
    struct Case {
        const char *mode;
        QStringList events;
    };
    const Case cases[] = {
        {"", {"mouse press 1 ", "mouse release 1"}},
        {"sync", {"mouse press 1 ", "mouse release 1"}},
        {"asyn", {"mouse press 1 ", "mouse release 1"}},
        {"async", {"mouse press 1 "}},
    };
    for (const Case &c : cases) {
        recorder->events.clear();
        kat::messageClick(recorder, centre(), "L", c.mode);
        EXPECT_EQ(recorder->events, c.events) << c.mode;
        kat::releaseHeldInput();
    }
    recorder->events.clear();
    {
        kat::HeldInputGuard command;
        kat::messageClick(recorder, centre(), "l", "async");
        EXPECT_EQ(kat::heldInputCount(), 1);
    }
    EXPECT_EQ(recorder->events, (QStringList{"mouse press 1 ", "mouse release 1"}));
    EXPECT_THROW(kat::messageClick(recorder, centre(), "x", ""), EKATException);
    EXPECT_EQ(kat::popLastErrorMessage(), "KAT not support this button type");
}

TEST_F(KatInputQt, BaseCommandsClickTurnAndType)
{
    KTestPlainAdapter adapter(recorder);
    adapter.sendWheel(-2);
    EXPECT_EQ(recorder->events, QStringList{"wheel -240"});

    recorder->events.clear();
    adapter.dbClick();
    EXPECT_EQ(recorder->events, (QStringList{"mouse press 1 ", "mouse release 1", "double click", "mouse release 1"}));

    // One context menu, whether the platform makes it at the press or the engine at the release.
    recorder->events.clear();
    recorder->clearFocus();
    adapter.rightClick();
    EXPECT_EQ(recorder->events.count("context menu"), 1);
    EXPECT_TRUE(recorder->hasFocus());

    auto *edit = new QLineEdit(&window);
    edit->setGeometry(10, 150, 200, 30);
    edit->show();
    edit->setFocus();
    for (const char *key : {"a", "7", "b"})
        kat::sendKeys(edit, key);
    EXPECT_EQ(edit->text(), "a7b");

    QObject plain;
    EXPECT_EQ(kat::controlCentre(&plain), QPoint(0, 0));
    EXPECT_EQ(kat::controlKind(&plain), kat::OtherControl);
    EXPECT_EQ(kat::controlRect(recorder), QRect(150, 140, 120, 80));
}

} // namespace

} // namespace katinputqt_test

#include "katinputqt_test.moc"
