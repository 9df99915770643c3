/*
 * Exercises KStringObjectList, its hashed variant and the free sort functions through GoogleTest,
 * mostly by comparing a list's contents with an expected QStringList. Each test builds its own
 * lists, so no list state passes from one test to the next. Entries usually go in through fill,
 * are read back through strings, and refused calls are checked by expectKVN for the exact message
 * and code. Table-driven tests stream the row's data or its index into the failure output, so a
 * broken row can be identified.
 */
#include "kstringobjectlist.h"

#include "kvnexception.h"
#include "ktestsupport.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kstringobjectlist_test {

namespace {

// Decodes literals as UTF-8, which the Chinese text in the file test depends on.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

QStringList strings(const KStringObjectList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.string(i);
    return out;
}

// Goes through add, so the list's current sorting and duplicates settings apply to each item and a
// refusal throws out of here.
void fill(KStringObjectList &list, const QStringList &items)
{
    for (const QString &s : items)
        list.add(s);
}

// Runs f, expecting a KVNException with the message and code.
void expectKVN(const std::function<void()> &f, const QString &message, int code)
{
    // An exception of another type is not caught here and fails the calling test through
    // GoogleTest. The checks are non-fatal, so a wrong message and a wrong code are both reported.
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << message.toStdString();
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(e.code(), code);
    }
}

// Counts hook calls.
struct HookedList : KStringObjectList {
    int changingCalls = 0;
    int changedCalls = 0;
    void changing() override { ++changingCalls; }
    void changed() override { ++changedCalls; }
};

TEST(KStringObjectList, SortedListPlacesEqualStringsBeforeOrRefusesThem)
{
    // Modes 0 and 1 must behave alike on insertion: both accept an equal string.
    for (int dup : {0, 1}) {
        KStringObjectList list;
        list.setSorted(true);
        list.setDuplicates(dup);
        int first = 1, second = 2;
        list.add(S("b"));
        list.addObject(S("a"), &first);
        list.add(S("c"));
        // Sorting ignores case, so "A" equals "a" and goes in front of it. The returned index is 0
        // and "a" moves to 1.
        EXPECT_EQ(list.addObject(S("A"), &second), 0) << dup;
        EXPECT_EQ(strings(list), (QStringList{S("A"), S("a"), S("b"), S("c")})) << dup;
        EXPECT_EQ(list.object(0), &second);
    }

    KStringObjectList list;
    list.setSorted(true);
    // Mode 2 refuses equal strings, again without regard to case: "B" collides with "b".
    list.setDuplicates(2);
    fill(list, {S("b"), S("a")});
    expectKVN([&] { list.add(S("B")); }, S("String list does not allow duplicates"), 0);
    // A refused record stays the caller's.
    KStringItem *item = new KStringItem(S("a"), nullptr);
    expectKVN([&] { list.addItem(item); }, S("String list does not allow duplicates"), 0);
    // If the refused call had kept the record, this delete would free it twice.
    delete item;
    EXPECT_EQ(strings(list), (QStringList{S("a"), S("b")}));
}

TEST(KStringObjectList, FindRunsToTheFirstOfEqualStringsOnlyWithDuplicatesOne)
{
    KStringObjectList list;
    list.setDuplicates(1);
    fill(list, {S("a"), S("b"), S("b"), S("b"), S("b"), S("c")});
    // Turning sorting on orders the entries already present, giving a, b, b, b, b, c.
    list.setSorted(true);
    int index = -1;
    EXPECT_TRUE(list.find(S("B"), index));
    // The run of "b" spans 1 to 4, and the search must step back to its start wherever it first
    // hits the run.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.find(S("bb"), index));
    // On a miss, index receives the insertion position: "bb" belongs after the last "b" and before
    // "c", so 5. For "z" that is the end, equal to the count of 6.
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(list.find(S("z"), index));
    EXPECT_EQ(index, 6);
}

TEST(KStringObjectList, SortedListRefusesPositionalChanges)
{
    const QString msg = S("Operation not allowed on sorted list");
    KStringObjectList list;
    fill(list, {S("b"), S("a"), S("k=v")});
    list.setSorted(true);
    ASSERT_EQ(strings(list), (QStringList{S("a"), S("b"), S("k=v")}));

    // setValue is refused both for a new name, which would append, and for an existing one, which
    // would rewrite an entry in place. Either could break the order.
    const std::vector<std::function<void()>> ops = {
        [&] { list.insert(0, S("x")); },
        [&] { list.setString(0, S("x")); },
        [&] { list.put(0, S("x")); },
        [&] { list.exchange(0, 1); },
        [&] { list.exchangeItems(0, 1); },
        [&] { list.setValue(S("new"), S("1")); },
        [&] { list.setValue(S("k"), S("w")); },
        [&] { list.setValueFromIndex(2, S("w")); },
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(i);
        expectKVN(ops[i], msg, 0);
    }
    // One record serves four refused calls in turn, which works only because a refusal leaves
    // ownership with the caller.
    KStringItem *item = new KStringItem(S("x"), nullptr);
    expectKVN([&] { list.appendItem(item); }, msg, 0);
    expectKVN([&] { list.pushItem(item); }, msg, 0);
    expectKVN([&] { list.replaceItem(0, item); }, msg, 0);
    expectKVN([&] { list.appendItems({item}); }, msg, 0);
    delete item;
    EXPECT_EQ(strings(list), (QStringList{S("a"), S("b"), S("k=v")}));
}

TEST(KStringObjectList, IndexChecks)
{
    KStringObjectList list;
    fill(list, {S("a"), S("b"), S("c")});
    // Each pair holds the bad index that the message must quote and the call that passes it. With
    // three entries, 3 is the first index past the end.
    const std::vector<std::pair<int, std::function<void()>>> ops = {
        {3, [&] { list.object(3); }},
        {-1, [&] { list.at(-1); }},
        {3, [&] { list.string(3); }},
        {3, [&] { list.setString(3, S("x")); }},
        {4, [&] { list.setObject(4, nullptr); }},
        {3, [&] { list.Delete(3); }},
        {-2, [&] { list.deleteItem(-2); }},
        {7, [&] { list.exchange(0, 7); }},
    };
    for (const auto &op : ops)
        expectKVN(op.second, QStringLiteral("List index out of bounds (%1)").arg(op.first), -1);
    // These two report an index past the end with std::out_of_range rather than the list's own
    // message. valueFromIndex also accepts -1 and gives an empty string.
    EXPECT_THROW(list.name(3), std::out_of_range);
    EXPECT_THROW(list.valueFromIndex(3), std::out_of_range);
    EXPECT_EQ(list.valueFromIndex(-1), QString());
    EXPECT_EQ(list.count(), 3);

    // insert clamps its position instead of throwing: 99 becomes the end and -5 the front.
    list.insert(99, S("end"));
    list.insert(-5, S("start"));
    EXPECT_EQ(strings(list), (QStringList{S("start"), S("a"), S("b"), S("c"), S("end")}));
    // The exchange gives end, a, b, c, start, and deleting index 1 then removes "a".
    list.exchange(0, 4);
    list.Delete(1);
    EXPECT_EQ(strings(list), (QStringList{S("end"), S("b"), S("c"), S("start")}));
}

TEST(KStringObjectList, IndexOfPlainIgnoresCaseHashedHonoursMode)
{
    KStringObjectList plain;
    KHashedStringObjectList hashed;
    // The cast gives the braced list a single element type, and the loop then fills both lists
    // through the base class.
    for (KStringObjectList *l : {&plain, static_cast<KStringObjectList *>(&hashed)}) {
        fill(*l, {S("x"), S("abc"), S("ABC"), S("k=1"), S("K=2")});
        l->setCaseSensitive(true);
    }
    // The plain indexOf ignores case even in case-sensitive mode, so "ABC" stops at "abc" in index
    // 1, while the hashed list finds the exact match at 2. indexOfName honours the mode in both
    // lists.
    EXPECT_EQ(plain.indexOf(S("ABC")), 1);
    EXPECT_EQ(plain.indexOf(S("X")), 0);
    EXPECT_EQ(hashed.indexOf(S("X")), -1);
    EXPECT_EQ(hashed.indexOf(S("ABC")), 2);
    EXPECT_EQ(hashed.indexOfName(S("K")), 4);
    EXPECT_EQ(plain.indexOfName(S("K")), 4);

    hashed.setCaseSensitive(false);
    plain.setCaseSensitive(false);
    // Equal strings: the first, like the unhashed search.
    EXPECT_EQ(hashed.indexOf(S("abc")), 1);
    EXPECT_EQ(hashed.indexOfName(S("k")), 3);
    EXPECT_EQ(plain.indexOfName(S("k")), 3);
    EXPECT_EQ(hashed.indexOf(S("missing")), -1);
    // indexOf matches whole strings, so "k" does not find "k=1".
    EXPECT_EQ(hashed.indexOf(S("k")), -1);
    // With 'b' as separator "abc" splits into name "a" and value "c". Names indexed under the old
    // separator must not be used after this call.
    hashed.setNameValueSeparator('b');
    EXPECT_EQ(hashed.indexOfName(S("a")), 1);
}

// Lookups alternate with changes, so an index built by an earlier lookup would give a wrong answer
// if a change failed to invalidate it.
TEST(KStringObjectList, HashedIndexesFollowEveryChange)
{
    KHashedStringObjectList list;
    EXPECT_EQ(list.indexOf(S("a")), -1);
    fill(list, {S("c=3"), S("a=1"), S("b=2")});
    EXPECT_EQ(list.indexOf(S("a=1")), 1);
    EXPECT_EQ(list.indexOfName(S("a")), 1);
    // sort orders the entries once without switching on sorted mode, which is why setString is
    // still accepted below.
    list.sort();
    EXPECT_EQ(list.indexOf(S("a=1")), 0);
    EXPECT_EQ(list.indexOfName(S("c")), 2);
    list.setString(0, S("z=9"));
    EXPECT_EQ(list.indexOfName(S("a")), -1);
    EXPECT_EQ(list.indexOfName(S("z")), 0);
    list.Delete(0);
    // "c=3" was at 2 after the sort and moves down by one when entry 0 goes.
    EXPECT_EQ(list.indexOf(S("c=3")), 1);
    list.clear();
    EXPECT_EQ(list.indexOf(S("c=3")), -1);
}

TEST(KStringObjectList, MultiLineText)
{
    KStringObjectList list;
    fill(list, {S("a"), S("b")});
    // The line break follows each entry, the last included, so an empty list gives empty text.
    EXPECT_EQ(list.text(), S("a\r\nb\r\n"));
    list.setLineBreak(S("\n"));
    EXPECT_EQ(list.text(), S("a\nb\n"));
    EXPECT_EQ(KStringObjectList().text(), QString());

    struct Case {
        QString text;
        QStringList expected;
    };
    // CR LF counts as one break, but LF CR as two: in "a\n\r" the LF ends "a" and the CR ends an
    // empty line. NUL also separates lines. A break at the very end adds no further entry.
    const Case cases[] = {
        {S("a\r\nb\rc\n"), {S("a"), S("b"), S("c")}},
        {S("a\n\nb"), {S("a"), S(""), S("b")}},
        {S("a\n\r"), {S("a"), S("")}},
        {QString::fromLatin1("a\0b", 3), {S("a"), S("b")}},
        {S(""), {}},
        {S("\r\n"), {S("")}},
    };
    for (const Case &c : cases) {
        // The same list is reused for each row, so setText must replace what the previous row
        // left.
        list.setText(c.text);
        EXPECT_EQ(strings(list), c.expected) << c.text.toStdString();
    }
}

TEST(KStringObjectList, DelimitedTextQuotesWhatNeedsIt)
{
    struct Case {
        QStringList items;
        char delimiter;
        bool strict;
        QString expected;
    };
    // A lone empty string is written as a pair of quotes, because empty text reads back as no
    // entries; two empty strings need only the delimiter between them. Quotes inside an entry are
    // doubled. Strict mode leaves spaces unquoted, yet still quotes an entry containing NUL.
    const Case cases[] = {
        {{S("a"), S("b c"), S("d\"e")}, ',', false, S("a,\"b c\",\"d\"\"e\"")},
        {{S("")}, ',', false, S("\"\"")},
        {{}, ',', false, S("")},
        {{S(""), S("")}, ',', false, S(",")},
        {{S("a,b"), S("c")}, ',', false, S("\"a,b\",c")},
        {{S("b c"), S("d")}, ',', true, S("b c,d")},
        {{S("x|y"), S("z")}, '|', false, S("\"x|y\"|z")},
        {{QString::fromLatin1("n\0l", 3)}, ',', true, QString::fromLatin1("\"n\0l\"", 5)},
    };
    for (const Case &c : cases) {
        KStringObjectList list;
        fill(list, c.items);
        list.setDelimiter(c.delimiter);
        list.setStrictDelimiter(c.strict);
        EXPECT_EQ(list.delimitedText(), c.expected) << c.items.join('/').toStdString();

        // What is written reads back the same.
        KStringObjectList back;
        // The reader needs the writer's delimiter and strictness before the text is set, as the
        // fields are split at once.
        back.setDelimiter(c.delimiter);
        back.setStrictDelimiter(c.strict);
        back.setDelimitedText(list.delimitedText());
        EXPECT_EQ(strings(back), c.items) << c.items.join('/').toStdString();
    }

    KStringObjectList list;
    fill(list, {S("a;b"), S("c d")});
    list.setDelimiter(';');
    list.setQuoteChar('\'');
    // commaText uses comma and double quote whatever the list's settings, so "a;b" needs no quotes
    // here. The list's own delimiter and quote character must be unchanged afterwards.
    EXPECT_EQ(list.commaText(), S("a;b,\"c d\""));
    EXPECT_EQ(list.delimiter(), ';');
    EXPECT_EQ(list.quoteChar(), '\'');
    EXPECT_EQ(list.delimitedText(), S("'a;b';'c d'"));
}

TEST(KStringObjectList, SetDelimitedTextReadsFields)
{
    struct Case {
        QString text;
        bool strict;
        QStringList expected;
    };
    // Outside strict mode blanks separate fields as well, and those around a delimiter are
    // dropped. A trailing delimiter yields one more empty field. A closing quote ends its field
    // even with text right behind it, so "q"x gives q and x, and an unterminated quote runs to the
    // end of the text. In strict mode NUL still splits.
    const Case cases[] = {
        {S("a, b,"), false, {S("a"), S("b"), S("")}},
        {S("a b,c"), true, {S("a b"), S("c")}},
        {S("a b,c"), false, {S("a"), S("b"), S("c")}},
        {S("  x ,  y  "), false, {S("x"), S("y")}},
        {S(",,"), false, {S(""), S(""), S("")}},
        {S("\"a,\"\"b\"\"\",c"), false, {S("a,\"b\""), S("c")}},
        {S("\"unterminated, rest"), false, {S("unterminated, rest")}},
        {S("\"q\"x,y"), false, {S("q"), S("x"), S("y")}},
        {QString::fromLatin1("a\0b,c", 5), true, {S("a"), S("b"), S("c")}},
        {QString::fromLatin1("\0\0", 2), false, {}},
        {S("   "), false, {}},
    };
    for (const Case &c : cases) {
        KStringObjectList list;
        list.setStrictDelimiter(c.strict);
        // The earlier entry must vanish, including in rows that yield no fields.
        list.add(S("old"));
        list.setDelimitedText(c.text);
        EXPECT_EQ(strings(list), c.expected) << c.text.toStdString() << " strict=" << c.strict;
    }

    KStringObjectList list;
    list.setDelimiter(';');
    list.setQuoteChar('\'');
    // Unlike reading commaText, setting it leaves comma and double quote as the list's settings.
    // The single quote is then an ordinary character, so 'd e' splits at its blank.
    list.setCommaText(S("a,\"b c\",'d e'"));
    EXPECT_EQ(strings(list), (QStringList{S("a"), S("b c"), S("'d"), S("e'")}));
    EXPECT_EQ(list.delimiter(), ',');
    EXPECT_EQ(list.quoteChar(), '"');
}

TEST(KStringObjectList, UpdatesBracketChanges)
{
    HookedList list;
    list.setDelimitedText(S(""));
    EXPECT_EQ(list.updateCount(), 0);
    EXPECT_EQ(list.count(), 0);
    // Setting the text has fired the hooks already, so counting restarts from zero.
    list.changingCalls = list.changedCalls = 0;

    list.beginUpdate();
    list.beginUpdate();
    // Only the outermost beginUpdate calls changing.
    EXPECT_EQ(list.changingCalls, 1);
    list.add(S("a"));
    // An add inside an update still fires both hooks, taking changing to 2 and changed to 1.
    EXPECT_EQ(list.changingCalls, 2);
    EXPECT_EQ(list.changedCalls, 1);
    list.endUpdate();
    // The inner endUpdate only lowers the count; the outer one brings it to zero and calls
    // changed.
    EXPECT_EQ(list.changedCalls, 1);
    list.endUpdate();
    EXPECT_EQ(list.changedCalls, 2);
    // An unmatched endUpdate must not push the count below zero.
    list.endUpdate();
    EXPECT_EQ(list.updateCount(), 0);

    // A failure inside an update still ends it.
    list.setSorted(true);
    list.setDuplicates(2);
    KStringObjectList source;
    fill(source, {S("b"), S("b")});
    // The first "b" goes in and the second is refused. The list keeps what was added before the
    // failure, and the update count still returns to zero.
    EXPECT_THROW(list.addStrings(source), KVNException);
    EXPECT_EQ(list.updateCount(), 0);
    EXPECT_EQ(strings(list), (QStringList{S("a"), S("b")}));
}

TEST(KStringObjectList, NamesAndValues)
{
    KStringObjectList list;
    fill(list, {S("k=v"), S("plain"), S("=empty"), S("x=1=2")});
    // Names match without regard to case here, and the split is at the first separator, so "x=1=2"
    // has the value "1=2".
    EXPECT_EQ(list.value(S("K")), S("v"));
    EXPECT_EQ(list.value(S("x")), S("1=2"));
    EXPECT_EQ(list.value(S("missing")), QString());
    // An entry without a separator has an empty name and its whole text as value. "=empty" has an
    // empty name too, so name alone cannot tell the two kinds apart.
    EXPECT_EQ(list.name(1), QString());
    EXPECT_EQ(list.valueFromIndex(1), S("plain"));
    EXPECT_EQ(list.name(2), QString());
    EXPECT_EQ(list.valueFromIndex(2), S("empty"));
    EXPECT_EQ(list.indexOfName(S("plain")), -1);

    // setValue replaces the value of a known name and appends an unknown one. An empty value
    // removes the entry, and does nothing if the name is absent.
    list.setValue(S("k"), S("w"));
    list.setValue(S("new"), S("n"));
    list.setValue(S("x"), QString());
    list.setValue(S("absent"), QString());
    EXPECT_EQ(strings(list), (QStringList{S("k=w"), S("plain"), S("=empty"), S("new=n")}));

    list.setValueFromIndex(0, S("z"));
    // Index -1 appends an entry with an empty name, "=q". The empty value on the next line deletes
    // "plain" at index 1.
    list.setValueFromIndex(-1, S("q"));
    list.setValueFromIndex(1, QString());
    EXPECT_EQ(strings(list), (QStringList{S("k=z"), S("=empty"), S("new=n"), S("=q")}));

    list.setNameValueSeparator(':');
    list.add(S("a:b"));
    EXPECT_EQ(list.value(S("a")), S("b"));
}

TEST(KStringObjectList, SortingAndModes)
{
    KStringObjectList list;
    fill(list, {S("b"), S("C"), S("a"), S("B")});
    // Descending order. Only the two ends are checked, since "b" and "B" compare equal and may
    // stand either way round.
    list.sort(false);
    EXPECT_EQ(list.string(0), S("C"));
    EXPECT_EQ(list.string(3), S("a"));
    list.setSorted(true);
    EXPECT_EQ(list.string(0), S("a"));
    EXPECT_EQ(list.string(3), S("C"));

    // Copies keep settings and entries, assign copies only the text settings.
    int obj = 0;
    // Attaching an object is allowed on a sorted list because it does not affect the order.
    list.setObject(0, &obj);
    list.setDelimiter(';');
    KStringObjectList copy(list);
    EXPECT_TRUE(copy.sorted());
    EXPECT_EQ(copy.delimiter(), ';');
    EXPECT_EQ(strings(copy), strings(list));
    EXPECT_EQ(copy.object(0), &obj);
    KStringObjectList assigned;
    assigned.add(S("gone"));
    assigned.assign(list);
    EXPECT_FALSE(assigned.sorted());
    EXPECT_EQ(assigned.delimiter(), ';');
    EXPECT_EQ(strings(assigned), strings(list));
    // The list holds four entries and is its own source, so the loop must stop at the original
    // four instead of following the growing end. The result is 8.
    EXPECT_EQ(assigned.addStrings(assigned), 8);
}

// Orders records by string length alone. The sort passes untyped pointers, which must point to
// KStringItem for the casts to hold.
struct ByLength : CSortCompareEvent {
    CompareResult compare(void *a, void *b) override
    {
        const int la = static_cast<KStringItem *>(a)->string.size();
        const int lb = static_cast<KStringItem *>(b)->string.size();
        return la < lb ? crLess : (la > lb ? crGreater : crEqual);
    }
};

// Not an ordering at all: the sort must still end within its range.
struct Erratic : CSortCompareEvent {
    // The fixed seed makes runs repeatable. Answers ignore the arguments and can contradict each
    // other, which could drive an unguarded partition loop past its bounds.
    std::mt19937 rng{7};
    CompareResult compare(void *, void *) override { return CompareResult(int(rng() % 3) - 1); }
};

TEST(KStringObjectList, CustomAndFreeSorts)
{
    KStringObjectList list;
    fill(list, {S("ccc"), S("a"), S("dddd"), S("bb")});
    ByLength byLength;
    list.customSort(&byLength, true);
    EXPECT_EQ(strings(list), (QStringList{S("a"), S("bb"), S("ccc"), S("dddd")}));
    // The flag selects the direction: false reverses the comparer's order.
    list.customSort(&byLength, false);
    EXPECT_EQ(strings(list), (QStringList{S("dddd"), S("ccc"), S("bb"), S("a")}));

    std::vector<KStringItem> items;
    // Lengths run from 0 to 36 and repeat, so the sort meets many equal keys.
    for (int i = 0; i < 2000; ++i)
        items.emplace_back(QString(i % 37, QLatin1Char('x')), nullptr);
    // Pointers are collected only once items is complete, because growing the vector would move
    // the records and leave them dangling.
    std::vector<void *> ptrs;
    for (KStringItem &it : items)
        ptrs.push_back(&it);
    Erratic erratic;
    quickSort(ptrs, &erratic, true);
    EXPECT_EQ(ptrs.size(), items.size());
    quickSort(ptrs, &byLength, true);
    EXPECT_TRUE(std::is_sorted(ptrs.begin(), ptrs.end(), [](void *a, void *b) {
        return static_cast<KStringItem *>(a)->string.size() < static_cast<KStringItem *>(b)->string.size();
    }));

    std::vector<int32_t> ints(5000);
    std::mt19937 rng(3);
    for (int32_t &v : ints)
        v = int32_t(rng() % 100) - 50;
    std::vector<int32_t> expected = ints;
    std::sort(expected.begin(), expected.end());
    // Both bounds are inclusive, hence the size minus one.
    quickSortIntegers(ints.data(), 0, int(ints.size()) - 1);
    EXPECT_EQ(ints, expected);
    std::vector<int32_t> part = {9, 5, 3, 1, 0};
    // Only positions 1 to 3 may change: 5, 3, 1 becomes 1, 3, 5 while 9 and 0 stay outside the
    // range.
    quickSortIntegers(part.data(), 1, 3);
    EXPECT_EQ(part, (std::vector<int32_t>{9, 1, 3, 5, 0}));
}

TEST(KStringObjectList, FilesAndDevices)
{
    const QString path = ktest::tempDir() + S("/list.txt");
    KStringObjectList list;
    fill(list, {S("工程"), S("b")});
    list.saveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file uses two bytes for each Chinese character, where UTF-8 would take three, and CR LF
    // after each entry.
    EXPECT_EQ(f.readAll(), ktest::hex("B9 A4 B3 CC 0D 0A 62 0D 0A"));
    f.close();

    KStringObjectList back;
    back.add(S("old"));
    back.loadFromFile(path);
    EXPECT_EQ(strings(back), strings(list));

    QByteArray bytes = ktest::hex("78 0A B9 A4 0A 79");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Loading starts at the device's current position, so the first line "x" and its LF are
    // skipped.
    buffer.seek(2);
    back.loadFromStream(&buffer);
    EXPECT_EQ(strings(back), (QStringList{S("工"), S("y")}));

    // The directory does not exist, so opening fails for reading and for writing alike.
    const QString missing = ktest::tempDir() + S("/no/such/file.txt");
    try {
        back.loadFromFile(missing);
        ADD_FAILURE() << "no exception";
    } catch (const KVNException &e) {
        // Only the end of the message is pinned: a line break and then the path.
        EXPECT_TRUE(e.message().endsWith(S("\r\n") + missing));
        EXPECT_EQ(e.code(), int(QFileDevice::OpenError));
    }
    EXPECT_THROW(list.saveToFile(missing), KVNException);
    // A failed load must leave the two entries from the stream in place.
    EXPECT_EQ(back.count(), 2);
}

} // namespace

} // namespace kstringobjectlist_test
