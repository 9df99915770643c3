// The list and map reply texts, and the status bar's parts that reach the client as a list.
#include "katexceptions.h"
#include "katregistry.h"
#include "katreplytexts.h"
#include "kattestapp.h"

#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

namespace katlistreplies_test {

TEST(KatListReplies, ListsAndMapsAreWrittenLineByLine)
{
    struct Case {
        const char *what;
        QStringList items;
        QString expected;
    };
    const Case cases[] = {
        {"empty", {}, QStringLiteral("---")},
        {"plain and colon", {QStringLiteral("a"), QStringLiteral("b:c")}, QStringLiteral("---\r\n- a\r\n- \"b:c\"")},
        {"percent", {QStringLiteral("50%")}, QStringLiteral("---\r\n- 50\"%\"")},
        {"percent in a quoted item", {QStringLiteral("a:50%")}, QStringLiteral("---\r\n- \"a:50\\\"%\\\"\"")},
        {"apostrophe and Yes", {QStringLiteral("it's"), QStringLiteral("Yes"), QStringLiteral("No")},
         QStringLiteral("---\r\n- \"it's\"\r\n- \"Yes\"\r\n- \"No\"")},
        {"line breaks stay inside one line", {QStringLiteral("one\r\ntwo"), QStringLiteral("x\ny")},
         QStringLiteral("---\r\n- \"one\\r\\ntwo\"\r\n- \"x\\ny\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kat::yamlListText(c.items), c.expected);
    }

    QMap<QString, QStringList> map;
    map.insert(QStringLiteral("Na\r\nme\\x\ny"), {QStringLiteral("Steel"), QStringLiteral("a:\"b\""), QStringLiteral("l1\nl2")});
    EXPECT_EQ(kat::yamlMapText(map), QStringLiteral("---\r\n\"Na me\\\\x y\": \r\n- 'Steel'\r\n- \"a:\\\"b\\\"\"\r\n- \"l1\\nl2\""));
    EXPECT_EQ(kat::yamlMapText({}), QStringLiteral("---"));
}

TEST(KatListReplies, StatusBarCountsItsMessageAndVisibleWidgets)
{
    kattest::initApplication();
    QStatusBar bar;
    bar.showMessage(QStringLiteral("Ready"));
    bar.show();
    auto status = [&]() {
        std::unique_ptr<IControlAdapter> a(kat::createControlAdapter(&bar));
        return std::unique_ptr<IStatusBar>(qobject_cast<IStatusBar *>(a.release()));
    };
    {
        auto a = status();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->getCount(), 1);
        EXPECT_EQ(a->getTextByIndex(1), QStringLiteral("Ready"));
        kat::clearErrorMessages();
        EXPECT_THROW(a->getTextByIndex(2), EAdapterException);
        EXPECT_EQ(kat::popLastErrorMessage(), QStringLiteral("Out of range! Please input 1 to 1"));
    }
    bar.clearMessage();
    auto *first = new QLabel(QStringLiteral("Rows 12"));
    auto *hidden = new QLabel(QStringLiteral("Secret"));
    auto *second = new QLabel(QStringLiteral("Sum 40"));
    bar.addWidget(first);
    bar.addWidget(hidden);
    bar.addPermanentWidget(second);
    hidden->hide();
    auto a = status();
    EXPECT_EQ(a->getCount(), 3);
    EXPECT_EQ(a->getTextByIndex(1), QString());
    EXPECT_EQ(a->getTextByIndex(2), QStringLiteral("Rows 12"));
    EXPECT_EQ(a->getTextByIndex(3), QStringLiteral("Sum 40"));
}

} // namespace katlistreplies_test
