// Locators over a fixture window of fixed geometry: every kind of step, reading order, directions,
// the exact texts of failed searches, and hostile locators.
#include "katclassgroup.h"
#include "ktestsupport.h"
#include "katexceptions.h"
#include "katlocator.h"
#include "kattestapp.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace katlocator_test {

namespace {

struct Fixture {
    QWidget window;
    QPushButton *okCancel, *left4, *right4, *upper6, *lower6;
    QLabel *slashName, *label1, *label2, *farLabel;
    QLineEdit *edit1, *edit2, *edit3;
    QGroupBox *box;
    QWidget *inBox1, *inBox2;

    template <class W, class... A> W *place(int x, int y, int w, int h, A... args)
    {
        auto *widget = new W(args..., &window);
        widget->setGeometry(x, y, w, h);
        return widget;
    }

    Fixture()
    {
        window.setGeometry(100, 50, 460, 420);
        okCancel = place<QPushButton>(10, 10, 90, 24, QStringLiteral("OK Cancel"));
        slashName = place<QLabel>(360, 10, 60, 20, QStringLiteral("a/b"));
        // Tops 4 px apart read as one row, 6 px apart as two.
        left4 = place<QPushButton>(10, 100, 40, 24, QStringLiteral("R4"));
        right4 = place<QPushButton>(60, 104, 40, 24, QStringLiteral("R4"));
        upper6 = place<QPushButton>(200, 100, 40, 24, QStringLiteral("R6"));
        lower6 = place<QPushButton>(150, 106, 40, 24, QStringLiteral("R6"));
        label1 = place<QLabel>(10, 200, 50, 20, QStringLiteral("L1"));
        edit1 = place<QLineEdit>(65, 200, 80, 20);
        // Its label reaches 4 px into it: still left of it.
        label2 = place<QLabel>(10, 240, 60, 20, QStringLiteral("L2"));
        edit2 = place<QLineEdit>(65, 240, 80, 20);
        // Its nearest label on the left is edit1's.
        edit3 = place<QLineEdit>(150, 200, 80, 20);
        farLabel = place<QLabel>(380, 300, 60, 20, QStringLiteral("far"));
        box = place<QGroupBox>(10, 320, 200, 90, QStringLiteral("Box"));
        inBox1 = new QPushButton(QStringLiteral("in1"), box);
        inBox1->setGeometry(10, 20, 50, 24);
        inBox2 = new QLabel(QStringLiteral("in2"), box);
        inBox2->setGeometry(70, 20, 50, 24);
        window.show();
    }

    QList<QObject *> everything()
    {
        QList<QObject *> all{&window};
        for (QWidget *w : window.findChildren<QWidget *>())
            if (w->isVisible())
                all << w;
        return all;
    }
};

// The objects a locator names; the error text instead when it throws.
struct Outcome {
    QList<QObject *> objects;
    QString error;
};

Outcome locate(const QString &locator, bool partial = false)
{
    KATKorvanLocatorParser parser(qApp, partial);
    Outcome outcome;
    try {
        std::unique_ptr<KATCommonLocator> list(parser.parse(locator));
        for (int i = 0; i < list->count(); ++i)
            outcome.objects << list->at(i)->object();
        list->clearAndDelete();
    } catch (const EKAT_NotFoundError &) {
        outcome.error = QStringLiteral("not found: ") + kat::popLastErrorMessage();
    } catch (const EKAT_URL_ParseError &) {
        outcome.error = QStringLiteral("parse: ") + kat::popLastErrorMessage();
    }
    return outcome;
}

TEST(KatLocatorTable, StepsOverTheFixtureWindow)
{
    kattest::initApplication();
    Fixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window, ktest::kEventWaitMs));
    ASSERT_EQ(f.window.mapToGlobal(QPoint(10, 20)), QPoint(110, 70)) << "the offscreen platform places windows";

    const Outcome all = locate(QString());
    EXPECT_EQ(all.objects.size(), f.everything().size());
    for (QObject *o : f.everything())
        EXPECT_EQ(all.objects.count(o), 1) << o->metaObject()->className();

    struct Case {
        QString locator;
        bool partial;
        QList<QObject *> objects;
        QString error;
    };
    const Case cases[] = {
        {QStringLiteral("Box/"), false, {f.inBox1, f.inBox2}, {}},
        {QStringLiteral("a\\/b"), false, {f.slashName}, {}},
        {QStringLiteral("OK"), true, {f.okCancel}, {}},
        {QStringLiteral("OK"), false, {}, {}},
        {QStringLiteral("R4#1"), false, {f.left4}, {}},
        {QStringLiteral("R4#$"), false, {f.right4}, {}},
        {QStringLiteral("R6#1"), false, {f.upper6}, {}},
        {QStringLiteral("R6#2"), false, {f.lower6}, {}},
        {QStringLiteral("R4#0"), false, {}, QStringLiteral("not found: A total of 2 eligible controls, could not find the 0")},
        {QStringLiteral("R4#3"), false, {}, QStringLiteral("not found: A total of 2 eligible controls, could not find the 3")},
        {QStringLiteral("R4#x"), false, {},
         QStringLiteral("parse: 【ParaTypeError】Please input integer of 1 to n, x is not a integer\n")},
        {QStringLiteral("?Edit<?Label"), false, {f.label1, f.label2}, {}},
        {QStringLiteral("L1>?Edit"), false, {f.edit1}, {}},
        {QStringLiteral("L1_?Label"), false, {f.label2}, {}},
        {QStringLiteral("?Button?RadioButton"), false, {}, {}},
        {QStringLiteral("?qgroupbox/?label"), false, {f.inBox2}, {}},
    };
    for (const Case &c : cases) {
        const Outcome o = locate(c.locator, c.partial);
        EXPECT_EQ(o.objects, c.objects) << qPrintable(c.locator);
        EXPECT_EQ(o.error, c.error) << qPrintable(c.locator);
    }

    // With a pop-up open only its content is searched.
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(500, 500));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, ktest::kEventWaitMs));
    EXPECT_TRUE(locate(QStringLiteral("OK Cancel")).objects.isEmpty());
    menu.close();
    EXPECT_EQ(locate(QStringLiteral("OK Cancel")).objects, QList<QObject *>{f.okCancel});
    kat::releaseClassGroups();
}

TEST(KatLocatorTable, FailedSearchesAreLoggedAndHostileLocatorsEnd)
{
    kattest::initApplication();
    Fixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window, ktest::kEventWaitMs));
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());

    KATKorvanLocatorParser parser(qApp, false);
    EXPECT_THROW(parser.parse(QStringLiteral("OK Cancel#9")), EKAT_NotFoundError);
    kat::popLastErrorMessage();
    EXPECT_TRUE(parser.diagnosticText().startsWith(QStringLiteral("\r\nQWidget:")));
    EXPECT_TRUE(parser.diagnosticText().contains(QStringLiteral("\r\nQPushButton:OK Cancel")));
    QFile log(dir.filePath(QStringLiteral("KAT.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" Locate Error: \r\nQWidget:"));
    QDir::setCurrent(before);

    const QString nested = QStringLiteral("<").repeated(KATKorvanLocatorParser::kMaxNestedDirections + 1);
    struct Case {
        QString locator;
        QString error;
    };
    const Case cases[] = {
        {QStringLiteral("R4\\"), {}},
        {QStringLiteral("R4\\\\\\"), {}},
        {QStringLiteral("R4#"), QStringLiteral("parse: 【ParaTypeError】Please input integer of 1 to n,  is not a integer\n")},
        {QStringLiteral("R4#99999999999"), QStringLiteral("not found: A total of 2 eligible controls, could not find the 99999999999")},
        {QStringLiteral("R4<"), {}},
        {QStringLiteral("?"), {}},
        {QStringLiteral("x").repeated(200000), {}},
        {QStringLiteral("/").repeated(5000), {}},
        {QStringLiteral("Box/in1/").repeated(2000), {}},
        {nested, QStringLiteral("parse: 【ParaTypeError】A locator may nest at most 16 direction steps\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(locate(c.locator).error, c.error) << qPrintable(c.locator.left(40));
    EXPECT_EQ(locate(QStringLiteral("R4\\\\/")).objects, QList<QObject *>{}) << "an even run of backslashes escapes nothing";
    kat::releaseClassGroups();
}

} // namespace

} // namespace katlocator_test
