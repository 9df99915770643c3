/*
 * Tests a script collection through its public calls: adding, inserting, searching by name,
 * moving, deleting and asking for interfaces. A fixture creates one collection and owns a
 * reference to it; the tests fill it by name and compare the resulting order as a list of strings.
 * Failing calls are wrapped so that the error code they raise can be compared as a plain number.
 * Scripts handed out by add, insert and items carry a reference that the test must release, while
 * scriptAt is read without one.
 */
#include "ktbexception.h"
#include "ktbscripts.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbscripts_test {

namespace {
// Returns the code of the KTBException that f throws, or 0 when f returns normally. An exception
// of another type is not caught here and reaches the test framework.
template <class F> int raisedCode(F f)
{
    try {
        f();
    } catch (const KTBException &e) {
        return e.code();
    }
    return 0;
}

struct ScriptsFixture : ::testing::Test {
    CKTBScripts *scripts = new CKTBScripts();
    ScriptsFixture() { scripts->AddRef(); }
    ~ScriptsFixture() override { scripts->Release(); }

    void addNamed(std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            IKTBScript *s = scripts->add();
            s->setName(QString::fromUtf8(n));
            // Gives up only the reference that add returned; the collection still holds the
            // script.
            s->Release();
        }
    }
    QStringList names()
    {
        QStringList result;
        for (int i = 0; i < scripts->count(); ++i)
            result << scripts->scriptAt(i)->name();
        return result;
    }
};
} // namespace

TEST_F(ScriptsFixture, AddGivesEmptyScriptAndInsertAppendsOutOfRange)
{
    IKTBScript *s = scripts->add();
    EXPECT_EQ(scripts->count(), 1);
    EXPECT_TRUE(s->name().isEmpty());
    EXPECT_TRUE(s->text().isEmpty());
    s->setName(QStringLiteral("a"));
    s->Release();

    // With "a" alone in the list, -1 is below the range. By the time 2 is tried the count is 2, so
    // it equals the count, and 99 lies far beyond it. Each of them appends, whereas 0 below really
    // inserts in front.
    for (int position : {-1, 2, 99}) {
        IKTBScript *t = scripts->insert(position);
        t->setName(QString::number(position));
        t->Release();
    }
    IKTBScript *first = scripts->insert(0);
    first->setName(QStringLiteral("front"));
    first->Release();
    EXPECT_EQ(names(), QStringList({"front", "a", "-1", "2", "99"}));
}

TEST_F(ScriptsFixture, IndexOfIgnoresCaseAndFindsFirst)
{
    // Two names that differ only in case may coexist; the search then reports the lower index, 0
    // rather than 2.
    addNamed({"Init", "calc", "INIT"});
    EXPECT_EQ(scripts->indexOf(QStringLiteral("init")), 0);
    EXPECT_EQ(scripts->indexOf(QStringLiteral("CALC")), 1);
    EXPECT_EQ(scripts->indexOf(QStringLiteral("none")), -1);
}

TEST_F(ScriptsFixture, NameTrimmedAndLimitedTextKeptAsGiven)
{
    addNamed({"x"});
    CKTBScript *s = scripts->scriptAt(0);
    s->setName(QStringLiteral("  Calc \t"));
    EXPECT_EQ(s->name(), QStringLiteral("Calc"));
    s->setText(QStringLiteral("  body  "));
    EXPECT_EQ(s->text(), QStringLiteral("  body  "));

    // The padded name has 259 characters but passes, so the limit of 255 applies after trimming.
    // At 256 the call raises 27 and the old name stays.
    const QString n255(255, QLatin1Char('n'));
    s->setName(QStringLiteral("  ") + n255 + QStringLiteral("  "));
    EXPECT_EQ(s->name(), n255);
    EXPECT_EQ(raisedCode([&] { s->setName(QString(256, QLatin1Char('m'))); }), 27);
    EXPECT_EQ(s->name(), n255);
}

TEST_F(ScriptsFixture, MoveDeleteAndRangeChecks)
{
    addNamed({"0", "1", "2"});
    // The second argument is the final index: "0" leaves the front and ends at 2, giving 1, 2, 0.
    // Moving to the same index changes nothing.
    scripts->move(0, 2);
    EXPECT_EQ(names(), QStringList({"1", "2", "0"}));
    scripts->move(1, 1);
    EXPECT_EQ(names(), QStringList({"1", "2", "0"}));

    // Range errors of this collection carry no number of their own.
    EXPECT_EQ(raisedCode([&] { scripts->Delete(3); }), -1);
    EXPECT_EQ(raisedCode([&] { scripts->Delete(-1); }), -1);
    EXPECT_EQ(raisedCode([&] { scripts->move(0, 3); }), -1);
    EXPECT_EQ(raisedCode([&] { scripts->move(-1, 0); }), -1);
    // Release runs only if items(3) wrongly returns, and would then balance the reference it gave.
    EXPECT_EQ(raisedCode([&] { scripts->items(3)->Release(); }), -1);
    EXPECT_EQ(scripts->count(), 3);

    // A script held by a caller outlives its removal.
    IKTBScript *held = scripts->items(0);
    scripts->Delete(0);
    EXPECT_EQ(names(), QStringList({"2", "0"}));
    EXPECT_EQ(held->name(), QStringLiteral("1"));
    held->Release();

    scripts->clear();
    EXPECT_EQ(scripts->count(), 0);
}

TEST_F(ScriptsFixture, QueryInterface)
{
    void *out = nullptr;
    ASSERT_EQ(scripts->QueryInterface(IID_IKTBScripts, &out), S_OK);
    // The returned pointer must be the IKTBScripts base of the object, and it carries a reference
    // that is released next.
    EXPECT_EQ(out, static_cast<IKTBScripts *>(scripts));
    static_cast<IKTBScripts *>(out)->Release();
    EXPECT_EQ(scripts->QueryInterface(IID_IKTBScript, &out), E_NOINTERFACE);
}

} // namespace ktbscripts_test
