/*
 * Checks the reference-counted string list and the helpers that split and join list texts. The
 * list keeps order, duplicates and empty entries, and raises on a bad position except when
 * removing. Splitting cuts at commas outside quotes and brackets, and joining puts a delimiter and
 * a blank between entries.
 */
#include "ktbliststrings.h"
#include "ktbmessages.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbliststrings_test {

namespace {
// Reads the list by appending it to an empty QStringList, so these comparisons also depend on
// appendStringList().
QStringList entries(CKTBStringList &list)
{
    QStringList out;
    appendStringList(out, &list);
    return out;
}

// The failure is recorded inside the try block, after the call, so it is reached only when nothing
// was raised.
void expectIndexError(const std::function<void()> &op, const char *label)
{
    try {
        op();
        ADD_FAILURE() << label << " did not raise";
    } catch (const KTBException &e) {
        EXPECT_EQ(e.code(), 50) << label;
        EXPECT_EQ(e.message(), "Index access out of bound") << label;
    }
}
} // namespace

TEST(StringList, EditsKeepOrderAndExactMatches)
{
    CKTBStringList list;
    // The result is the new count, not the index of the entry: the first add gives 1.
    EXPECT_EQ(list.add("Name"), 1);
    EXPECT_EQ(list.add(""), 2);
    EXPECT_EQ(list.add("Name"), 3);
    EXPECT_EQ(list.indexOf("name"), -1);
    EXPECT_EQ(list.indexOf("Name"), 0);
    // An empty string is a real entry that can be found, not a sign of absence.
    EXPECT_EQ(list.indexOf(""), 1);

    list.removeAt(-1);
    list.removeAt(list.count());
    EXPECT_EQ(list.count(), 3);

    list.insert(3, "end");
    list.insert(0, "first");
    EXPECT_EQ(entries(list), QStringList({"first", "Name", "", "Name", "end"}));
    // The second index is the position in the finished list, so "first" ends up last at index 4.
    list.move(0, 4);
    EXPECT_EQ(entries(list), QStringList({"Name", "", "Name", "end", "first"}));
    list.exchange(0, 3);
    EXPECT_EQ(entries(list), QStringList({"end", "", "Name", "Name", "first"}));
    list.remove("Name"); // the first only
    list.remove("absent");
    EXPECT_EQ(entries(list), QStringList({"end", "", "Name", "first"}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(StringList, PositionalOperationsRefuseBadIndexes)
{
    CKTBStringList list(QStringList({"a", "b"}));
    // With two entries the valid positions are 0 and 1. Insert also accepts 2, the end, and so
    // fails only from 3.
    expectIndexError([&] { list.items(2); }, "items past end");
    expectIndexError([&] { list.items(-1); }, "items negative");
    expectIndexError([&] { list.insert(3, "x"); }, "insert past end");
    expectIndexError([&] { list.insert(-1, "x"); }, "insert negative");
    expectIndexError([&] { list.move(0, 2); }, "move to");
    expectIndexError([&] { list.move(-1, 0); }, "move from");
    expectIndexError([&] { list.exchange(1, 2); }, "exchange");
    EXPECT_EQ(entries(list), QStringList({"a", "b"}));
}

TEST(StringList, AnswersItsInterfaceAndCounts)
{
    auto *list = new CKTBStringList;
    list->AddRef();
    IKTBStringList *face = nullptr;
    ASSERT_EQ(list->QueryInterface(IID_IKTBStringList, reinterpret_cast<void **>(&face)), S_OK);
    EXPECT_EQ(face, static_cast<IKTBStringList *>(list));
    EXPECT_EQ(list->refCount(), 2);
    face->add("x");
    EXPECT_EQ(list->count(), 1);
    void *other = nullptr;
    // A refused query also leaves the out pointer null.
    EXPECT_EQ(list->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // One release answers the successful query, the other the AddRef() at the start.
    face->Release();
    list->Release();
}

TEST(ListText, AppendStringListAddsAfterExistingEntries)
{
    CKTBStringList source(QStringList({"b", "c"}));
    QStringList target{"a"};
    appendStringList(target, &source);
    EXPECT_EQ(target, QStringList({"a", "b", "c"}));
}

TEST(ListText, SplitTopLevelCutsOnlyOutsideGroups)
{
    // An empty text gives no entries, yet a lone comma gives two empty ones. A group or quote that
    // is never closed runs to the end, and a stray closing bracket is plain text. In "[a(b,c], d)"
    // the ] ends the group although the ( inside is still open, so the next comma cuts.
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {" a , 'x,y', f(1,2), [p,q]", {"a", "'x,y'", "f(1,2)", "[p,q]"}},
        {"a,b,", {"a", "b", ""}},
        {",", {"", ""}},
        {"'it''s, here', b", {"'it''s, here'", "b"}},
        {"f(g(1,2),3), x", {"f(g(1,2),3)", "x"}},
        {"f(')', 1), y", {"f(')', 1)", "y"}},
        {"[a[b,c]d], e", {"[a[b,c]d]", "e"}},
        {"[a(b,c], d)", {"[a(b,c]", "d)"}},   // kinds are counted apart
        {"'open, never closed", {"'open, never closed"}},
        {"g(1, 2", {"g(1, 2"}},
        {"a) , b", {"a)", "b"}},
    };
    for (const auto &c : cases) {
        // The old entry must vanish: splitTopLevel() replaces the content of its target, while
        // appendStringList() extends it.
        QStringList parts{"stale"};
        splitTopLevel(QString::fromUtf8(c.text), parts);
        EXPECT_EQ(parts, c.expected) << c.text;
    }
}

TEST(ListText, DelimitedListJoinsWithDelimiterAndBlank)
{
    // No delimiter follows the last entry, and an empty entry keeps its place, as in "a; ; c".
    const struct {
        QStringList items;
        char delimiter;
        const char *expected;
    } cases[] = {
        {{}, ',', ""},
        {{"only"}, ',', "only"},
        {{"a", "b"}, ',', "a, b"},
        {{"a", "", "c"}, ';', "a; ; c"},
    };
    for (const auto &c : cases) {
        KDelimitedList list;
        list.items = c.items;
        list.delimiter = QLatin1Char(c.delimiter);
        EXPECT_EQ(list.text(), QString::fromUtf8(c.expected)) << c.expected;
    }
}

} // namespace ktbliststrings_test
