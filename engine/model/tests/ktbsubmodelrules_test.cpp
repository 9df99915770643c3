/*
 * Checks the rule definitions of a sub-model and the lists that hold them, mainly their binary
 * form. Single rules are compared with bytes written out by hand, which pins the layout down;
 * lists are saved, loaded into another list and saved again. A plain rule and a read-only rule
 * share the first part of the layout, so several tests look at where the two part ways. Loads that
 * fail must raise and leave the list as it was.
 */
#include "kmemorystream.h"
#include "ktbexception.h"
#include "ktbsubmodelrules.h"
#include "ktestsupport.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodelrules_test {

namespace {
// A result of 0 means that no KVNException was raised; other exception types are not caught here.
int raisedCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

QByteArray saved(KTBSubModelRuleDefs &rules)
{
    KMemoryStream stream(QIODevice::ReadWrite);
    rules.saveToStream(&stream);
    return stream.data();
}

// The bytes are taken by value because the stream needs the address of an array it can use, and a
// temporary such as the result of hex() has none to give. The parameter outlives the stream.
void load(KTBSubModelRuleDefs &rules, QByteArray bytes)
{
    KMemoryStream stream(&bytes, false, QIODevice::ReadOnly);
    rules.loadFromStream(&stream);
}

void fill(KTBSubModelReadonlyRuleDef *rule, const QString &tag)
{
    rule->setName(tag + QStringLiteral("名"));
    rule->setConstraint(tag + QStringLiteral(" > 0"));
    rule->setConstraintErrMsg(tag + QStringLiteral(" 必须大于零"));
    // The leading blanks belong to the remark: its setter does not trim, so they have to survive
    // saving and loading.
    rule->setRemark(QStringLiteral("  ") + tag);
    rule->setFieldConstraint(tag + QStringLiteral(";B"));
}
} // namespace

TEST(SubModelRuleDef, SettersTrimAllButRemark)
{
    KTBSubModelReadonlyRuleDef rule;
    EXPECT_TRUE(rule.name().isEmpty() && rule.constraint().isEmpty() && rule.constraintErrMsg().isEmpty()
                && rule.remark().isEmpty() && rule.fieldConstraint().isEmpty());
    // Blanks stand at both ends and inside, with a tab at the end. Trimming removes the outer ones
    // and keeps those in "Qty > 0".
    const QString padded = QStringLiteral("  Qty > 0 \t");
    rule.setName(padded);
    rule.setConstraint(padded);
    rule.setConstraintErrMsg(padded);
    rule.setFieldConstraint(padded);
    rule.setRemark(padded);
    EXPECT_EQ(rule.name(), QStringLiteral("Qty > 0"));
    EXPECT_EQ(rule.constraint(), QStringLiteral("Qty > 0"));
    EXPECT_EQ(rule.constraintErrMsg(), QStringLiteral("Qty > 0"));
    EXPECT_EQ(rule.fieldConstraint(), QStringLiteral("Qty > 0"));
    EXPECT_EQ(rule.remark(), padded);
}

// Name is a short text, the rest texts with a 32-bit length, all in GBK; a read-only rule
// appends its field condition.
TEST(SubModelRuleDef, StreamLayout)
{
    KTBSubModelReadonlyRuleDef rule;
    rule.setName(QStringLiteral("N"));
    rule.setConstraint(QStringLiteral("a"));
    rule.setConstraintErrMsg(QStringLiteral("错"));
    rule.setRemark(QStringLiteral(" r"));
    rule.setFieldConstraint(QStringLiteral("f"));
    // Lengths count bytes, not characters: the one character of the error message takes the two
    // GBK bytes B4 ED and has length 2. The 32-bit lengths have their low byte first.
    const QByteArray plainForm = ktest::hex("01 4E  01000000 61  02000000 B4ED  02000000 2072");

    KMemoryStream plain(QIODevice::ReadWrite);
    // The qualified call bypasses the override and writes the base part alone, which must equal
    // the start of the full form.
    rule.KTBSubModelRuleDef::saveToStream(&plain);
    EXPECT_EQ(plain.data(), plainForm);

    KMemoryStream full(QIODevice::ReadWrite);
    rule.saveToStream(&full);
    EXPECT_EQ(full.data(), plainForm + ktest::hex("01000000 66"));
}

TEST(SubModelRuleDef, StreamRoundTripKeepsTextsUntrimmed)
{
    // The texts are " A", "B ", an empty one, " " and "F ;". Loading stores them as they are,
    // although the setters would trim all of these but the remark.
    QByteArray bytes = ktest::hex("02 2041  02000000 4220  00000000  01000000 20  03000000 46203B");
    KMemoryStream stream(&bytes, false, QIODevice::ReadOnly);
    KTBSubModelReadonlyRuleDef rule;
    rule.loadFromStream(&stream);
    EXPECT_EQ(rule.name(), QStringLiteral(" A"));
    EXPECT_EQ(rule.constraint(), QStringLiteral("B "));
    EXPECT_TRUE(rule.constraintErrMsg().isEmpty());
    EXPECT_EQ(rule.remark(), QStringLiteral(" "));
    EXPECT_EQ(rule.fieldConstraint(), QStringLiteral("F ;"));
    EXPECT_TRUE(stream.atEnd());

    // A plain rule stops after the remark.
    stream.seek(0);
    KTBSubModelRuleDef plain;
    plain.loadFromStream(&stream);
    EXPECT_EQ(plain.remark(), QStringLiteral(" "));
    // The field condition takes the last 7 bytes, 4 for the length and 3 for the text. The stream
    // has 25 bytes, so a plain rule stops at 18.
    EXPECT_EQ(stream.pos(), bytes.size() - 7);
}

TEST(SubModelRuleDefs, MembersAreOfTheListsKind)
{
    KTBSubModelRuleDefs plain(nullptr);
    KTBSubModelReadonlyRuleDefs readonly(nullptr);
    // newItem() makes a rule without adding it, so the caller owns it; the plain list still counts
    // 0 afterwards.
    std::unique_ptr<KTBSubModelRuleDef> made(plain.newItem());
    EXPECT_EQ(dynamic_cast<KTBSubModelReadonlyRuleDef *>(made.get()), nullptr);
    // Reached through the base, the read-only list still makes and adds read-only rules.
    KTBSubModelRuleDefs &asBase = readonly;
    made.reset(asBase.newItem());
    EXPECT_NE(dynamic_cast<KTBSubModelReadonlyRuleDef *>(made.get()), nullptr);
    EXPECT_EQ(plain.count(), 0);
    EXPECT_NE(dynamic_cast<KTBSubModelReadonlyRuleDef *>(asBase.add()), nullptr);

    // The variables are named after the final order: add() gives one rule, insert(0) puts another
    // before it, and insert(-1) appends.
    KTBSubModelRuleDef *second = plain.add();
    KTBSubModelRuleDef *first = plain.insert(0);
    KTBSubModelRuleDef *third = plain.insert(-1);
    ASSERT_EQ(plain.count(), 3);
    EXPECT_EQ(plain.item(0), first);
    EXPECT_EQ(plain.item(1), second);
    EXPECT_EQ(plain.item(2), third);

    // An insertion that fails leaves the list as it was.
    EXPECT_EQ(raisedCode([&] { plain.insert(5); }), 50);
    EXPECT_EQ(plain.count(), 3);
}

TEST(SubModelRuleDefs, StreamRoundTripReplacesTheList)
{
    KTBSubModelReadonlyRuleDefs source(nullptr);
    fill(source.add(), QStringLiteral("A"));
    fill(source.add(), QStringLiteral("B"));
    const QByteArray bytes = saved(source);
    EXPECT_EQ(bytes.left(4), ktest::hex("02000000"));

    KTBSubModelReadonlyRuleDefs target(nullptr);
    // This rule must be gone after loading: the count has to be 2, not 3.
    fill(target.add(), QStringLiteral("old"));
    load(target, bytes);
    ASSERT_EQ(target.count(), 2);
    for (int i = 0; i < 2; ++i) {
        KTBSubModelReadonlyRuleDef *a = source.item(i);
        KTBSubModelReadonlyRuleDef *b = target.item(i);
        EXPECT_EQ(b->name(), a->name());
        EXPECT_EQ(b->constraint(), a->constraint());
        EXPECT_EQ(b->constraintErrMsg(), a->constraintErrMsg());
        EXPECT_EQ(b->remark(), a->remark());
        EXPECT_EQ(b->fieldConstraint(), a->fieldConstraint());
    }
    EXPECT_EQ(saved(target), bytes);

    // A count of 0 is a valid stream and empties the list.
    load(target, ktest::hex("00000000"));
    EXPECT_EQ(target.count(), 0);
}

// Damaged counts and cut streams raise; the list keeps its rules.
TEST(SubModelRuleDefs, BadStreamsRaiseAndKeepTheList)
{
    KTBSubModelReadonlyRuleDefs source(nullptr);
    fill(source.add(), QStringLiteral("A"));
    fill(source.add(), QStringLiteral("B"));
    const QByteArray good = saved(source);

    KTBSubModelRuleDefs target(nullptr);
    target.add()->setName(QStringLiteral("kept"));
    // These are a count of -1, a count of 2147483647 with a single byte behind it, an empty
    // stream, and half of a 4-byte count.
    QList<QByteArray> bad = {ktest::hex("FFFFFFFF"), ktest::hex("FFFFFF7F 00"), QByteArray(), ktest::hex("0100")};
    for (int cut = 1; cut < good.size(); ++cut)
        bad.append(good.left(cut));
    // The cuts come from read-only rules and so go to a list that reads the same items. A plain
    // list would take a field condition for the start of the next rule.
    KTBSubModelReadonlyRuleDefs readonlyTarget(nullptr);
    for (const QByteArray &bytes : bad) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_NE(raisedCode([&] { load(readonlyTarget, bytes); }), 0);
        EXPECT_EQ(readonlyTarget.count(), 0);
    }
    // The second stream announces one rule and ends there, so the error comes after the count was
    // accepted, and the old rule must still be in place.
    for (const QByteArray &bytes : {ktest::hex("FFFFFF7F 00"), ktest::hex("01000000")}) {
        EXPECT_NE(raisedCode([&] { load(target, bytes); }), 0);
        ASSERT_EQ(target.count(), 1);
        EXPECT_EQ(target.item(0)->name(), QStringLiteral("kept"));
    }
}

} // namespace ktbsubmodelrules_test
