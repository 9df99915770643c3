/*
 * Checks which calls the macro containers make on their macros when these are added, removed,
 * refreshed or cleared. TestMacro counts the calls, and the tests compare the counters after each
 * container operation. Two containers file macros by owner and key, while the condition macro
 * container files them by table, definition and parameter text. Macros are locals declared after
 * their container and so are destroyed before it; each test therefore empties the container before
 * it ends, or it would be left with dangling pointers.
 */
#include "ktbcontainers.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbcontainers_test {

namespace {
// A run-time macro that counts what its container does to it.
class TestMacro : public CKTBContainedMacro {
public:
    TestMacro(const void *definition, CKTBTable *table = nullptr, bool condition = false, QString params = QString())
        : m_definition(definition), m_table(table), m_condition(condition), m_params(params)
    {
    }
    // Without a definition the macro stands for an evaluator, its own key.
    const void *containerKey() override { return m_definition ? m_definition : this; }
    void bind() override { ++bound; }
    void unbind() override { ++unbound; }
    void detachOwner() override { ++detached; }
    void releaseUses() override { ++released; }
    void refresh() override { ++refreshed; }
    bool isConditionMacro() override { return m_condition; }
    CKTBTable *macroTable() override { return m_table; }
    // Null, not empty, means no parameters: the default QString() gives false, while an empty but
    // non-null text would count as a parameter.
    bool hasParams() override { return !m_params.isNull(); }
    QString paramsText() override { return m_params; }

    int bound = 0, unbound = 0, detached = 0, released = 0, refreshed = 0;

private:
    const void *m_definition;
    CKTBTable *m_table;
    bool m_condition;
    QString m_params;
};

// Stand-in owners and definitions: only their addresses matter.
int ownerA, ownerB, defX, defY;
// The address of an int under the table type. It serves only as a key, so neither a test nor a
// container may follow it.
CKTBTable *const tableT = reinterpret_cast<CKTBTable *>(&ownerA);
} // namespace

TEST(MacroContainerTest, OneSetPerOwnerAndItsLastMacroRemovesIt)
{
    CKTBMacroContainer container;
    TestMacro x(&defX), y(&defY);
    container.add(&ownerA, &x);
    container.add(&ownerA, &y);
    ASSERT_EQ(container.ownerCount(), 1);
    ASSERT_EQ(container.find(&ownerA)->count(), 2);
    EXPECT_EQ(container.findMacro(&ownerA, &defX), &x);
    EXPECT_EQ(container.findMacro(&ownerA, &defY), &y);
    EXPECT_EQ(container.findMacro(&ownerB, &defX), nullptr);
    EXPECT_EQ(x.bound, 1);

    // One macro is left, so the owner's set stays. Removing the second drops the set itself, and
    // find() returns null again.
    container.remove(&ownerA, &x);
    EXPECT_EQ(x.unbound, 1);
    EXPECT_EQ(container.find(&ownerA)->count(), 1);
    container.remove(&ownerA, &y);
    EXPECT_EQ(container.find(&ownerA), nullptr);
    EXPECT_EQ(container.ownerCount(), 0);

    // An owner without a set: nothing happens, nothing is created.
    container.removeOwner(&ownerB);
    container.remove(&ownerB, &x);
    EXPECT_EQ(container.ownerCount(), 0);
}

TEST(MacroContainerTest, OwnerRemovalClearAndForceClear)
{
    CKTBMacroContainer container;
    // z shares its definition with x but has another owner, so the two do not replace each other.
    TestMacro x(&defX), y(&defY), z(&defX);
    container.add(&ownerA, &x);
    container.add(&ownerA, &y);
    container.add(&ownerB, &z);

    container.removeOwner(&ownerA);
    EXPECT_EQ(x.unbound, 1);
    EXPECT_EQ(x.detached, 1);
    EXPECT_EQ(container.find(&ownerA), nullptr);

    // x has already left with its owner, so only z is reached.
    container.refreshAll();
    EXPECT_EQ(z.refreshed, 1);
    EXPECT_EQ(x.refreshed, 0);

    // forceClear detaches and gives back the uses; clear touches no macro.
    container.forceClear();
    EXPECT_EQ(z.detached, 1);
    EXPECT_EQ(z.released, 1);
    EXPECT_EQ(container.ownerCount(), 0);

    container.add(&ownerA, &x);
    container.clear();
    // Still 1 from the removeOwner call above. The counters run on for the life of a macro, so an
    // unchanged value shows that clear() called neither method.
    EXPECT_EQ(x.unbound, 1);
    EXPECT_EQ(x.detached, 1);
    EXPECT_EQ(container.ownerCount(), 0);
}

TEST(MacroContainerTest, EvaluatorForceClearOnlyDetaches)
{
    CKTBEvaluatorContainer evaluators;
    // Without a definition each evaluator is its own key, so two of them fit under one owner and
    // are found by their own address.
    TestMacro e1(nullptr), e2(nullptr);
    evaluators.add(&ownerA, &e1);
    evaluators.add(&ownerA, &e2);
    EXPECT_EQ(evaluators.findMacro(&ownerA, &e2), &e2);
    evaluators.forceClear();
    EXPECT_EQ(e1.detached, 1);
    EXPECT_EQ(e2.detached, 1);
    // Here lies the difference from CKTBMacroContainer, whose forceClear also calls releaseUses.
    EXPECT_EQ(e1.released + e2.released, 0);
    EXPECT_EQ(e1.unbound + e2.unbound, 0);
    EXPECT_EQ(evaluators.ownerCount(), 0);
}

TEST(ConditionMacroContainerTest, EntriesWithAndWithoutParameters)
{
    CKTBConditionMacroContainer container;
    EXPECT_EQ(container.find(tableT), nullptr);
    EXPECT_EQ(container.tableCount(), 0);

    // A macro that is not a condition macro is not entered.
    TestMacro plain(&defX, tableT);
    container.add(&plain);
    EXPECT_EQ(container.tableCount(), 0);

    TestMacro first(&defX, tableT, true), second(&defX, tableT, true);
    container.add(&first);
    container.add(&second);
    // A null parameter pointer asks for the macro without parameters. There is one such place per
    // table and definition, so the later macro takes it.
    EXPECT_EQ(container.findMacro(tableT, &defX, nullptr), &second); // replaced
    EXPECT_EQ(container.find(tableT)->count(), 1);

    TestMacro p1(&defY, tableT, true, QStringLiteral("1")), p2(&defY, tableT, true, QStringLiteral("2"));
    container.add(&p1);
    container.add(&p2);
    const QString one = QStringLiteral("1"), two = QStringLiteral("2"), three = QStringLiteral("3");
    EXPECT_EQ(container.findMacro(tableT, &defY, &one), &p1);
    EXPECT_EQ(container.findMacro(tableT, &defY, &two), &p2);
    EXPECT_EQ(container.findMacro(tableT, &defY, &three), nullptr);
    // Counts definitions, not macros: defX with second, and defY with p1 and p2 together.
    EXPECT_EQ(container.find(tableT)->count(), 2);

    // p2 keeps the defY entry alive. Once p2 and second are gone too, the table has no entries and
    // is dropped.
    container.removeMacro(&p1);
    EXPECT_EQ(container.findMacro(tableT, &defY, &two), &p2);
    container.removeMacro(&p2);
    container.removeMacro(&second);
    EXPECT_EQ(container.find(tableT), nullptr);
}

TEST(ConditionMacroContainerTest, ClearAllReleasesUsesAndRemoveDropsTheTable)
{
    CKTBConditionMacroContainer container;
    TestMacro m(&defX, tableT, true), n(&defY, tableT, true, QStringLiteral("k"));
    container.add(&m);
    container.add(&n);
    container.clearAll();
    EXPECT_EQ(m.detached, 1);
    EXPECT_EQ(m.released, 1);
    EXPECT_EQ(n.released, 1);
    EXPECT_EQ(container.tableCount(), 0);

    container.add(&m);
    container.remove(tableT);
    EXPECT_EQ(container.find(tableT), nullptr);
    // Still 1 from clearAll(), so remove() drops the table's entries without calling releaseUses.
    EXPECT_EQ(m.released, 1);
}

} // namespace ktbcontainers_test
