// The small text, date and listing helpers of the adapters.
#include "katexceptions.h"
#include "ktestsupport.h"
#include "katinterfaces.h"
#include "katsupport.h"
#include "kattestapp.h"

#include <QListView>
#include <QMetaMethod>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace katsupporttable_test {

namespace {

// Calls the helper functions with small tables of inputs and compares what they return. Most are
// checked by their result alone, but a failed parseDate() also leaves a message, so the messages
// are cleared before each bad date and popped after it. The last test needs real widgets and
// therefore sets up the Qt application before it makes the first one; the others work on plain
// values.
TEST(KatSupportTable, TextsMatchAndCollapse)
{
    // The empty text counts as an integer, and so do digits of other scripts; a space, a letter or
    // a decimal point does not.
    const struct {
        const char *text;
        bool integer;
    } integers[] = {{"-3", true}, {"12", true}, {"", true}, {"1a", false}, {" 1", false}, {"١٢", true}, {"1.5", false}};
    for (const auto &c : integers)
        EXPECT_EQ(kat::isIntegerText(QString::fromUtf8(c.text)), c.integer) << c.text;

    // A partial match needs the pattern somewhere in the subject, a full one needs equal texts.
    // Case counts in both.
    const struct {
        const char *subject, *pattern;
        bool partial, result;
    } matches[] = {{"Save As", "Save", true, true},   {"Save As", "Save", false, false}, {"save", "Save", true, false},
                   {"save", "Save", false, false},    {"Save", "Save", false, true},     {"", "", false, true}};
    for (const auto &c : matches)
        EXPECT_EQ(kat::textMatches(c.subject, c.pattern, c.partial), c.result) << c.subject << "/" << c.pattern << c.partial;

    // The text is cut at each bar and shortened when all parts are equal. In a||a the middle part
    // is empty and differs, so it stays; a lone bar has two empty parts and becomes empty.
    const struct {
        const char *text, *result;
    } collapse[] = {{"a|a|a", "a"}, {"a|b", "a|b"}, {"a||a", "a||a"}, {"plain", "plain"}, {"", ""}, {"|", ""}};
    for (const auto &c : collapse)
        EXPECT_EQ(kat::collapseRepeatedText(c.text), c.result) << c.text;

    QString spaced = " a b  c ";
    kat::removeSpaces(spaced);
    EXPECT_EQ(spaced, "abc");
    EXPECT_TRUE(kat::textToBool("TRUE"));
    EXPECT_FALSE(kat::textToBool("1"));

    const QMetaObject &edit = IEdit::staticMetaObject;
    const QString signature = kat::methodSignatureText(edit.method(edit.indexOfMethod("setText(QString,bool)")));
    EXPECT_EQ(signature, "setText(QString,bool)");
    EXPECT_EQ(kat::methodNameOf(signature), "setText");
    // The name is what stands before the parenthesis, so a text without one gives an empty name.
    EXPECT_EQ(kat::methodNameOf("setText"), "");
}

TEST(KatSupportTable, DatesInTheTwoFormatsOnly)
{
    EXPECT_EQ(kat::parseDate("2016/05/01"), QDate(2016, 5, 1));
    EXPECT_EQ(kat::parseDate("2016-05-01"), QDate(2016, 5, 1));
    // A format passed in is used for the text, which makes a date valid that is refused below
    // without it.
    EXPECT_EQ(kat::parseDate("01.05.2016", "dd.MM.yyyy"), QDate(2016, 5, 1));
    // The last text has the right form but month 13, and gets the same message as a wrong form.
    for (const char *bad : {"01.05.2016", "", "2016/13/01"}) {
        kat::clearErrorMessages();
        EXPECT_THROW(kat::parseDate(bad), EKAT_URL_ParseError) << bad;
        EXPECT_EQ(kat::popLastErrorMessage(),
                  "【ParaTypeError】Now only support date characters format like yyyy/MM/dd andyyyy-MM-dd\n");
    }
}

TEST(KatSupportTable, AttributeListings)
{
    // The value %1 must come out unchanged; a chain of QString::arg() calls could take it for a
    // placeholder.
    const QMap<QString, QString> first{{"a", "1"}, {"b", "%1"}};
    const QMap<QString, QString> second{{"c", "3"}};
    EXPECT_EQ(kat::formatAttributes(first, true), "---\r\na: 1\r\nb: %1");
    // Without the heading the dashes go, but the line break before the first attribute stays.
    EXPECT_EQ(kat::formatAttributes(first, false), "\r\na: 1\r\nb: %1");
    EXPECT_EQ(kat::formatAttributeList({first, second}, true), "---\r\n0: \r\na: 1\r\nb: %1\r\n1: \r\nc: 3");
    EXPECT_EQ(kat::formatAttributeList({}, false), "");
}

TEST(KatSupportTable, FoldersWidgetsAndItemViews)
{
    QTemporaryDir dir;
    EXPECT_TRUE(kat::ensureFolder(dir.filePath("a/b/c")));
    // A folder that exists already counts as success.
    EXPECT_TRUE(kat::ensureFolder(dir.filePath("a/b/c")));
    // On Linux no folder can be made under /proc, even by root.
    EXPECT_FALSE(kat::ensureFolder("/proc/no/such"));

    kattest::initApplication();
    QWidget plain;
    QListView view;
    EXPECT_TRUE(kat::isPlainWidgetClass(&plain));
    EXPECT_FALSE(kat::isPlainWidgetClass(&view));
    EXPECT_FALSE(kat::isPlainWidgetClass(nullptr));

    QStringList rows;
    // 200 rows are far more than fit in a height of 100 pixels, so row 150 starts out of view.
    for (int i = 0; i < 200; ++i)
        rows << QString::number(i);
    QStringListModel model(rows);
    view.setModel(&model);
    view.resize(120, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, ktest::kEventWaitMs));
    const QModelIndex top = model.index(0, 0), far = model.index(150, 0);
    EXPECT_TRUE(kat::isIndexCentreVisible(&view, top));
    EXPECT_FALSE(kat::isIndexCentreVisible(&view, far));
    EXPECT_FALSE(kat::isIndexCentreVisible(&view, QModelIndex()));
    kat::ensureIndexVisible(&view, far);
    EXPECT_TRUE(kat::isIndexCentreVisible(&view, far));
    EXPECT_EQ(kat::applicationDir(), QCoreApplication::applicationDirPath());
}

} // namespace

} // namespace katsupporttable_test
