// The theme engine against the fixture themes beside the test program: lookups by class and
// ancestor, registration, and the switch from "Default" to "Blue" with real widgets.
#include "themeengine/kvnthemeengine.h"
#include "../../tests/kitfixturethemes.h"

#include "kvncommon/kvncommonfuncs.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>

#include <gtest/gtest.h>

#include <new>

// Moc'd test classes live at file scope.
class KThemeProbe : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // No test connects onThemeChanged by hand, so this count rises only through the connection the
    // engine makes when it registers the object.
    int changes = 0;
    QStyle *styleAtSignal = nullptr;
public Q_SLOTS:
    void onThemeChanged()
    {
        ++changes;
        styleAtSignal = style();
    }
};

// Has a class name of its own but expects QLineEdit's files, so a lookup has to climb the
// ancestors and stop at the nearest one with a key.
class KProbeLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    int changes = 0;
public Q_SLOTS:
    void onThemeChanged() { ++changes; }
};

// Has the slot but is no widget, which separates the two ways to register: getQssString takes any
// QObject, getIniFilePath only widgets.
class KPlainThing : public QObject {
    Q_OBJECT
public:
    int changes = 0;
public Q_SLOTS:
    void onThemeChanged() { ++changes; }
};

namespace kvnthemeengine_test {

QApplication &app() { return ktest::application<QApplication>("themeengine_tests"); }

// IKVNThemeEngine does not derive from QObject, so the dynamic_cast crosses over to the QObject
// base first and qobject_cast then checks the concrete class. The app() call comes before it
// because widgets need a QApplication; SetUp runs this, so test bodies may build widgets at once.
CKVNThemeEngine *engine()
{
    app();
    return qobject_cast<CKVNThemeEngine *>(dynamic_cast<QObject *>(KVNThemeEngine()));
}

// Styles handed out by the test factory, counted when they go.
struct CountingFactory : IKVNStyleFactory {
    int made = 0;
    int destroyed = 0;
    QStyle *createStyle() override
    {
        // Counted before the name is built, so the first style is "made 1" and the number in a
        // name tells which call produced it.
        ++made;
        auto *style = new QProxyStyle();
        style->setObjectName(QStringLiteral("made %1").arg(made));
        QObject::connect(style, &QObject::destroyed, [this] { ++destroyed; });
        return style;
    }
};

// Two steps, in this order: queued work runs first and may itself call deleteLater, then the
// posted deletions are delivered. The second call is needed because processEvents outside a
// running event loop leaves DeferredDelete events waiting.
void flushDeferred()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The engine is one object for the whole process, so its theme and factories carry over from test
// to test. Both ends of a test therefore go back to "Default".
class ThemeEngineSwitch : public ::testing::Test {
protected:
    void SetUp() override { engine()->setCurrentTheme(QStringLiteral("Default")); }
    void TearDown() override
    {
        engine()->setCurrentTheme(QStringLiteral("Default"));
        // Tests register factories that are local variables, while the engine keeps plain
        // pointers. Each StyleType is set back to null so that the next test starts with no
        // factory.
        for (StyleType t : {FramelessWindowStyle, SpinBoxStyle, SliderStyle, ScrollStyle})
            registStyleFactory(t, nullptr);
        flushDeferred();
    }
};

TEST_F(ThemeEngineSwitch, TheEngineIsOneObjectThatStartsOnDefault)
{
    IKVNThemeEngine *iface = KVNThemeEngine();
    auto *object = dynamic_cast<QObject *>(iface);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->metaObject()->className(), "CKVNThemeEngine");
    // qt_metacast returns a void pointer to the interface part of the object, which lies at
    // another address than the QObject part. Equality with iface shows that Q_INTERFACES applies
    // that offset.
    EXPECT_EQ(static_cast<IKVNThemeEngine *>(object->qt_metacast("IKVNThemeEngine")), iface);
    EXPECT_EQ(KVNThemeEngine(), iface);
    EXPECT_TRUE(engine()->themeIniPath().endsWith(QStringLiteral("/res/Theme_Default/Default.ini")))
        << engine()->themeIniPath().toStdString();
    // Together with the check above, which wants a slash before "res", this fixes that exePath()
    // ends in a slash; callers append relative paths directly.
    EXPECT_EQ(engine()->themeIniPath(), exePath() + QStringLiteral("res/Theme_Default/Default.ini"));
    QSignalSpy spy(object, SIGNAL(themeChanged()));
    // SetUp has already chosen "Default", so this is a repeat and must not emit the signal.
    setCurrentTheme(QStringLiteral("Default"));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ThemeEngineSwitch, LookupsByClassAndAncestor)
{
    const QString folder = exePath() + QStringLiteral("res/Theme_Default");
    KThemeProbe probe;          // exact key
    KProbeLineEdit lineEdit;    // QLineEdit comes before QWidget
    QWidget plainWidget;        // exact key QWidget
    KPlainThing thing;          // no key for it or its ancestors
    const struct {
        QObject *object;
        QString qss, ini;
    } cases[] = {
        {&probe, folder + "/Qss/Probe", folder + "/Ini/Probe"},
        {&lineEdit, folder + "/Qss/LineEdit", folder + "/Ini/LineEdit"},
        {&plainWidget, folder + "/Qss/Widget", folder + "/Ini/Widget"},
        {&thing, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.object->metaObject()->className());
        EXPECT_EQ(getQssFileName(c.object), c.qss);
        EXPECT_EQ(getIniFilePath(c.object), c.ini);
    }
    EXPECT_EQ(getQssString(&thing), QString());
    // Bytes above 127 come back one character each.
    const QString sheet = getQssString(&lineEdit);
    EXPECT_TRUE(sheet.startsWith(QStringLiteral("QLineEdit {"))) << sheet.toStdString();
    // U+00E9 is what Latin-1 makes of the single byte E9. That byte alone is not valid UTF-8, so a
    // UTF-8 decoder would not give this character for it.
    EXPECT_TRUE(sheet.contains(QStringLiteral("caf") + QChar(0xE9))) << sheet.toStdString();
    // A key of another section never matches, even for a plain object.
    EXPECT_TRUE(getQssFileName(&thing).isEmpty());
}

TEST_F(ThemeEngineSwitch, RegistrationConnectsOnceAndEndsWithTheWidget)
{
    KProbeLineEdit lineEdit;
    getQssString(&lineEdit);
    getQssString(&lineEdit);
    getIniFilePath(&lineEdit);
    KPlainThing thing;
    getQssString(&thing);
    getIniFilePath(&thing);
    {
        KPlainThing notWidget;
        getIniFilePath(&notWidget); // a plain object is not registered through its ini path
        EXPECT_FALSE(engine()->isRegistered(&notWidget));
    }
    setCurrentTheme(QStringLiteral("Blue"));
    // Three lookups of both kinds came before the switch, yet the slot runs once: later lookups
    // must not add a second connection.
    EXPECT_EQ(lineEdit.changes, 1);
    // The class has no key and got an empty sheet, but it is still told of the change.
    // Registration does not depend on finding a file.
    EXPECT_EQ(thing.changes, 1);

    // Two widgets, one after the other, at one address: the second registers afresh.
    alignas(KThemeProbe) unsigned char place[sizeof(KThemeProbe)];
    // Placement new puts both probes at the same address, so an entry left over from the first
    // would make the second look registered already and leave it without a connection.
    auto *first = new (place) KThemeProbe;
    getQssString(first);
    getStyle(SliderStyle, first);
    EXPECT_TRUE(engine()->isRegistered(first));
    // No factory is registered for SliderStyle, so getStyle returned null, yet the widget counts
    // as styled: the request is recorded, not the result.
    EXPECT_TRUE(engine()->isStyled(first));
    first->~KThemeProbe();
    EXPECT_FALSE(engine()->isRegistered(reinterpret_cast<QObject *>(place)));
    EXPECT_FALSE(engine()->isStyled(reinterpret_cast<QWidget *>(place)));
    auto *second = new (place) KThemeProbe;
    EXPECT_FALSE(engine()->isRegistered(second));
    getIniFilePath(second);
    setCurrentTheme(QStringLiteral("Default"));
    EXPECT_EQ(second->changes, 1);
    // Storage filled by placement new gets no automatic destructor call, so the probe is ended by
    // hand.
    second->~KThemeProbe();
    EXPECT_EQ(lineEdit.changes, 2);
}

// Follows the styles by number: "made 1" goes to styled and "made 2" to keeper. The switch to Blue
// gives styled "made 3" and the way back "made 4", while keeper stays on "made 2". So four are
// made and two replaced, 1 and 3.
TEST_F(ThemeEngineSwitch, DefaultToBlueRestylesAfterTheSignal)
{
    CountingFactory factory;
    registStyleFactory(SpinBoxStyle, &factory);
    KThemeProbe styled, keeper;
    KProbeLineEdit edit;
    QStyle *first = getStyle(SpinBoxStyle, &styled);
    ASSERT_NE(first, nullptr);
    styled.setStyle(first);
    getQssString(&styled);
    QStyle *kept = getStyle(SpinBoxStyle, &keeper);
    keeper.setStyle(kept);
    // The property exempts a widget from getting a new style only; keeper.changes below shows that
    // it still receives the signal.
    keeper.setProperty("persistentTheme", true);
    getQssString(&keeper);
    // No factory: a null style, and the widget keeps the application's.
    EXPECT_EQ(getStyle(SliderStyle, &edit), nullptr);
    edit.setStyleSheet(getQssString(&edit));
    EXPECT_TRUE(edit.styleSheet().contains(QStringLiteral("#434343")));

    QSignalSpy spy(dynamic_cast<QObject *>(KVNThemeEngine()), SIGNAL(themeChanged()));
    setCurrentTheme(QStringLiteral("Blue"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(engine()->themeIniPath().endsWith(QStringLiteral("/res/Theme_Blue/Blue.ini")));
    // The slot still saw the old style: styles are replaced after the signal.
    EXPECT_EQ(styled.styleAtSignal, first);
    EXPECT_NE(styled.style(), first);
    EXPECT_EQ(styled.style()->objectName(), QStringLiteral("made 3"));
    EXPECT_EQ(keeper.style(), kept);
    EXPECT_EQ(keeper.changes, 1);
    // The probe's slot only counts, so the test fetches the sheet again itself. The new colour
    // shows that the text comes from the theme now in force.
    edit.setStyleSheet(getQssString(&edit));
    EXPECT_TRUE(edit.styleSheet().contains(QStringLiteral("#1f4e9c")));
    EXPECT_FALSE(edit.style()->inherits("KVNBaseStyle"));

    // Each replaced style goes once, after Qt no longer uses it; the kept one stays.
    flushDeferred();
    EXPECT_EQ(factory.destroyed, 1);
    setCurrentTheme(QStringLiteral("Default"));
    flushDeferred();
    EXPECT_EQ(factory.made, 4);
    EXPECT_EQ(factory.destroyed, 2);
    EXPECT_EQ(keeper.style(), kept);
}

TEST_F(ThemeEngineSwitch, StylesOfAGoneWidgetAreReleased)
{
    CountingFactory factory;
    registStyleFactory(ScrollStyle, &factory);
    {
        QWidget widget;
        // QWidget::setStyle does not take ownership, so nothing in Qt deletes this style. The
        // widget never asks for a sheet and has no slot; the getStyle call alone is enough for it
        // to be restyled and its styles released.
        widget.setStyle(getStyle(ScrollStyle, &widget));
        setCurrentTheme(QStringLiteral("Blue"));
        flushDeferred();
        EXPECT_EQ(factory.made, 2);
        EXPECT_EQ(factory.destroyed, 1);
    }
    flushDeferred();
    EXPECT_EQ(factory.destroyed, 2);
}

// Under a style sheet the scroll bars build on the style through a wrapper: the replaced style
// stays while they use it, and they still paint.
TEST_F(ThemeEngineSwitch, AStyleStillInUseIsKept)
{
    CountingFactory factory;
    registStyleFactory(ScrollStyle, &factory);
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { font-size: 12px; }"));
    auto *view = new QListWidget(&window);
    // Fifty long rows in a view of 120 by 80 need both scroll bars, so both are really painted
    // with the shared style.
    for (int i = 0; i < 50; ++i)
        view->addItem(QStringLiteral("item %1 with a text longer than the view is wide").arg(i));
    view->resize(120, 80);
    QStyle *shared = getStyle(ScrollStyle, view);
    view->verticalScrollBar()->setStyle(shared);
    view->horizontalScrollBar()->setStyle(shared);
    window.resize(200, 120);
    window.grab();
    setCurrentTheme(QStringLiteral("Blue"));
    flushDeferred();
    // The switch replaced the style issued for the view, but the two scroll bars still hold it, so
    // being replaced is not enough for deletion. After the view is deleted with its bars, the
    // count reaches 2: the shared style and its replacement.
    EXPECT_EQ(factory.destroyed, 0);
    EXPECT_FALSE(window.grab().isNull());
    // Once its last user is gone, it goes too.
    delete view;
    flushDeferred();
    EXPECT_EQ(factory.destroyed, 2);
}

TEST_F(ThemeEngineSwitch, AMissingThemeWithoutTheShippedOneGivesEmptyAnswers)
{
    QTemporaryDir bare;
    // Moved before the switch, so that neither the named theme nor "Default" can be found in the
    // empty folder.
    setExePathOverride(bare.path());
    KProbeLineEdit edit;
    setCurrentTheme(QStringLiteral("NoSuchTheme"));
    EXPECT_EQ(engine()->themeIniPath(), QString());
    EXPECT_EQ(getQssFileName(&edit), QString());
    EXPECT_EQ(getIniFilePath(&edit), QString());
    EXPECT_EQ(getQssString(&edit), QString());
    // Has to come before TearDown, which selects "Default" and needs the fixture themes to be
    // found again.
    kitfixturethemes::use();
}

TEST_F(ThemeEngineSwitch, AMissingThemeTakesTheShippedOnesFiles)
{
    KProbeLineEdit edit;
    const QString shipped = getQssFileName(&edit);
    ASSERT_FALSE(shipped.isEmpty());
    setCurrentTheme(QStringLiteral("NoSuchTheme"));
    // currentTheme() keeps the name that was asked for even when the files come from "Default";
    // themeIniPath() tells which theme is really read.
    EXPECT_EQ(engine()->currentTheme(), QStringLiteral("NoSuchTheme"));
    EXPECT_EQ(engine()->themeIniPath(), exePath() + QStringLiteral("res/Theme_Default/Default.ini"));
    EXPECT_EQ(getQssFileName(&edit), shipped);
}

// Theme files are edited by hand: an oversized sheet and a name that climbs out of the theme's
// folders count as missing.
TEST_F(ThemeEngineSwitch, OversizedAndClimbingThemeFilesCountAsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/res/Theme_Bad");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Qss")));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // One key per case. From res/Theme_Bad/Qss the QWidget entry climbs twice, to Theme_Bad and
    // then to res, and would end in res/Theme_Default/Qss/Widget, outside its own theme.
    write(folder + QStringLiteral("/Bad.ini"),
          "[General]\nQLineEdit=Big\nQWidget=../../Theme_Default/Qss/Widget\nKThemeProbe=Small\n");
    write(folder + QStringLiteral("/Qss/Big"), QByteArray(5 * 1024 * 1024, 'a'));
    write(folder + QStringLiteral("/Qss/Small"), "QWidget { color: red; }");
    setExePathOverride(dir.path());
    setCurrentTheme(QStringLiteral("Bad"));
    KProbeLineEdit edit;
    QWidget plain;
    KThemeProbe probe;
    // The two refusals happen at different points. The 5 MiB sheet still has a file name and only
    // its text comes back empty, while the climbing name is already turned down when the path is
    // asked for.
    EXPECT_EQ(getQssFileName(&edit), folder + QStringLiteral("/Qss/Big"));
    EXPECT_EQ(getQssString(&edit), QString());
    EXPECT_EQ(getQssFileName(&plain), QString());
    EXPECT_EQ(getIniFilePath(&plain), QString());
    EXPECT_EQ(getQssString(&probe), QStringLiteral("QWidget { color: red; }"));
    kitfixturethemes::use();
}

} // namespace kvnthemeengine_test

#include "kvnthemeengine_test.moc"
