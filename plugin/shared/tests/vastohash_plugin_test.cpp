// The plug-in's hash tables and its reference-counted objects: growth, key rules, the
// interface-valued tables and the count checks.
#include "vasto/vastoclasses.h"
#include "vasto/vastointfhash.h"

#include <gtest/gtest.h>

#include <functional>

namespace vastohash_plugin_test {

// Returns the message of the EVastoError that the action raises, or an empty string when it raises
// none. Exceptions of other types pass through and fail the calling test.
QString raisedMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EVastoError &e) {
        return e.Message();
    }
    return QString();
}

// A counted object that reports its own destruction through a counter owned by the test, which
// must outlive it. A null counter turns the report off.
class Probe : public TVastoRefCntIntfObject {
public:
    explicit Probe(int *destroyed = nullptr) : m_destroyed(destroyed) { seenInConstructor = RefCount(); }
    ~Probe() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    QString ClassName() const override { return QStringLiteral("Probe"); }
    // The constructor overwrites this with the count it sees while the object is still being
    // built.
    long seenInConstructor = -1;

private:
    int *m_destroyed;
};

// A table grows when an entry would exceed its bucket count, not when it becomes full: nine
// entries stay in 9 buckets and the tenth moves the table to 25. The size asked for is itself
// rounded up to a step, so 0 becomes 1 and 32 becomes 33.
TEST(PluginFrameworkHash, GrowthFollowsTheBucketSteps)
{
    const struct {
        quint32 created;
        int adds;
        quint32 expected;
    } cases[] = {
        {0, 0, 1}, {0, 1, 1}, {0, 2, 5}, {9, 9, 9}, {9, 10, 25}, {65, 65, 65}, {65, 66, 97}, {32, 0, 33}, {257, 257, 257},
    };
    for (const auto &c : cases) {
        TIntKeyHash ints(c.created, false);
        TObjKeyHash objects(c.created, false);
        // The object table needs distinct addresses as keys, and the elements of this array supply
        // them without being read. It must stay longer than the largest number of adds, 257.
        static char anchors[300];
        for (int i = 0; i < c.adds; ++i) {
            ints.Add(i, nullptr);
            objects.Add(&anchors[i], nullptr);
        }
        EXPECT_EQ(ints.BucketCount(), c.expected) << c.created << "+" << c.adds;
        EXPECT_EQ(objects.BucketCount(), c.expected) << c.created << "+" << c.adds;
    }
}

TEST(PluginFrameworkHash, TextKeysFoldCaseUnlessCaseSensitive)
{
    // h = h * 95 + c - 31, letters in upper case.
    EXPECT_EQ(vastohash::HashText("ab"), quint32(('A' - 31) * 95 + ('B' - 31)));
    // Folding makes equal hashes for texts that differ in case. For ab the value is 34 * 95 + 35 =
    // 3265.
    EXPECT_EQ(vastohash::HashText("abc"), vastohash::HashText("ABC"));
    EXPECT_NE(vastohash::HashText("abc", true), vastohash::HashText("ABC", true));

    TStrKeyHash folded(257, false);
    folded.Add("abc", 1);
    EXPECT_EQ(folded.ValueOf("ABC"), 1);
    // The message quotes the key as it was passed in, not the stored abc it collides with.
    EXPECT_EQ(raisedMessage([&] { folded.Add("ABC", 2); }), QStringLiteral("键[ABC]对应的节点已存在"));

    TStrKeyHash exact(257, false);
    // Set while the table is still empty, so no key has been filed under its folded hash.
    exact.CaseSensitive = true;
    exact.Add("abc", 1);
    exact.Add("ABC", 2);
    EXPECT_EQ(exact.Count(), 2);
    EXPECT_EQ(exact.ValueOf("ABC"), 2);
    EXPECT_EQ(raisedMessage([&] { exact.Remove("Abc"); }), QStringLiteral("键[Abc]对应的节点不存在"));
}

TEST(PluginFrameworkHash, ObjectKeysFindTheirNodesAndEnumerateASnapshot)
{
    TObjKeyHash table(0, false);
    int a = 0, b = 0, c = 0;
    table.Add(&a, &b);
    table.Add(&b, &c);
    ASSERT_NE(table.Find(&a), nullptr);
    EXPECT_EQ(table.Find(&a)->Value, &b);
    // The address of c is stored as a value, not as a key, so the search must miss it.
    EXPECT_EQ(table.Find(&c), nullptr);
    // FindSlot answers with a slot even for an absent key; the slot then holds null.
    EXPECT_EQ(*table.FindSlot(&c), nullptr);

    // The enumerator is taken before the removal and still makes two steps afterwards, while the
    // table already counts one.
    TObjKeyHash::Enumerator e = table.GetEnumerator();
    table.Remove(&b);
    int seen = 0;
    while (e.MoveNext())
        ++seen;
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(table.Count(), 1);
}

// Follows one object through its counts: 1 during construction, 0 when New returns, 1 once the
// table holds it. The count held during construction keeps a paired AddRef and Release there from
// reaching zero.
TEST(PluginFrameworkHash, InterfaceTablesHoldOneReferencePerValue)
{
    int destroyed = 0;
    {
        Probe *probe = TVastoRefCntIntfObject::New<Probe>(&destroyed);
        EXPECT_EQ(probe->seenInConstructor, 1);
        EXPECT_EQ(probe->RefCount(), 0);
        TStrKeyIntfHash table(257);
        table.Add("one", probe);
        EXPECT_EQ(probe->RefCount(), 1);
        IUnknown *found = table.Find("ONE");
        EXPECT_EQ(found, static_cast<IUnknown *>(probe));
        // Find adds a reference for the caller, which has to be given back here or the object
        // would outlive the table.
        found->Release();
        EXPECT_EQ(table.Extract("missing"), nullptr);
        // Extract hands the table's own reference to the caller, so the single Release below
        // destroys the object.
        IUnknown *extracted = table.Extract("one");
        EXPECT_EQ(table.Count(), 0);
        extracted->Release();
        EXPECT_EQ(destroyed, 1);
    }

    TStrKeyIntfListHash lists(257);
    Probe *first = TVastoRefCntIntfObject::New<Probe>(&destroyed);
    Probe *second = TVastoRefCntIntfObject::New<Probe>(&destroyed);
    lists.AddIntf("engine", first);
    lists.AddIntf("engine", second);
    lists.AddIntf("other", first);
    // Count is the number of keys, not of interfaces: three adds under two names give 2.
    EXPECT_EQ(lists.Count(), 2);

    // A copy: removing from it leaves the table alone.
    IInterfaceList *copy = lists.GetIntfList("engine");
    ASSERT_NE(copy, nullptr);
    copy->Remove(first);
    copy->Release();
    IInterfaceList *again = lists.GetIntfList("engine");
    EXPECT_EQ(again->Count(), 2);
    again->Release();
    EXPECT_EQ(lists.GetIntfList("nobody"), nullptr);

    // Taking out the last interface under a key removes the key too, so the count falls from 2 to
    // 1. The second object dies here, but the first is still held under the other key.
    lists.RemoveIntf("engine", first);
    lists.RemoveIntf("engine", second);
    EXPECT_EQ(lists.Count(), 1);
    lists.RemoveIntf("other", first);
    EXPECT_EQ(lists.Count(), 0);
    // One object from the block above and the two from the lists.
    EXPECT_EQ(destroyed, 3);
}

TEST(PluginFrameworkHash, ObjectsWithReferencesLeftRefuseDestructionAndListsCheckIndexes)
{
    Probe *probe = TVastoRefCntIntfObject::New<Probe>();
    probe->AddRef();
    // The check is called directly, with one reference outstanding, and raises without destroying
    // anything. The Release that follows brings the count to zero and ends the object normally.
    EXPECT_EQ(raisedMessage([&] { probe->BeforeDestruction(); }), QStringLiteral("对象[Probe]引用计数[1]不为零"));
    probe->Release();

    TVastoInterfaceList *list = TVastoRefCntIntfObject::New<TVastoInterfaceList>();
    // New returns with a count of zero, so the test takes its own reference; the Release at the
    // end frees the list.
    list->AddRef();
    Probe *item = TVastoRefCntIntfObject::New<Probe>();
    list->Add(item);
    // Insert accepts both -1 and a null entry, unlike Delete below, which refuses -1. Pack then
    // drops the null entry and leaves the item at index 0.
    list->Insert(-1, nullptr);
    EXPECT_EQ(list->Count(), 2);
    list->Pack();
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->IndexOf(item), 0);
    IUnknown *got = nullptr;
    // Each expected message carries a fixed number, which tells the failing operations apart. The
    // list has one entry at this point, so 1 is already out of range.
    const struct {
        std::function<void()> action;
        int line;
    } outOfRange[] = {
        {[&] { list->Get(1, &got); }, 520},
        {[&] { list->Delete(-1); }, 475},
        {[&] { list->Put(3, nullptr); }, 607},
    };
    for (const auto &c : outOfRange)
        EXPECT_EQ(raisedMessage(c.action), QStringLiteral("Assertion failure (VastoClasses, line %1)").arg(c.line));
    EXPECT_EQ(list->Remove(item), 0);
    list->Release();
}

} // namespace vastohash_plugin_test
