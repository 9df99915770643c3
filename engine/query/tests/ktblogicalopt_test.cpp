/*
 * Checks that optimizeCondition expands Xor into And, Or and Not without changing which records a
 * condition selects. The fixture fills a small table with null and integer pairs; rewrite returns
 * the optimizer's text and matches runs a condition and returns record ids. Tests compare the
 * exact text or the two selections, and take an empty text to mean that nothing was rewritten.
 */
#include "ktbconditionparser.h"
#include "ktbkeyvalues.h"
#include "ktblogicalopt.h"
#include "ktbsqltestmodel.h"
#include <QRandomGenerator>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktblogicalopt_test {

using namespace ktbsqltest;

namespace {
// Table "L" (ID key, A and B integers) holding every pair of A and B from null, 0, 1, 2.
struct Logic : SqlModel {
    CKTBTable *logic = nullptr;
    void SetUp() override
    {
        // The model passes through three modes in order: design while the table and its fields are
        // made, loading while records are appended, operating before conditions are run.
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        logic = db->tableList()->newTable(0);
        logic->setName(QStringLiteral("L"));
        CKTBFieldSchemas *fields = logic->schema()->fieldSchemaList();
        const char *names[] = {"ID", "A", "B"};
        for (int i = 0; i < 3; ++i) {
            CKTBFieldSchema *fs = fields->insertField(i, i == 0 ? fkPrimaryKey : fkNormalData);
            fs->setFieldName(QString::fromLatin1(names[i]));
            fs->setDataType(dtLongInt);
        }
        db->tableList()->add(logic);
        logic->Release();
        model->setMode(mLoading);
        // Four values for each field give 4 x 4 = 16 records. The invalid QVariant is never set on
        // the record, which leaves that field null.
        const QVariant values[] = {QVariant(), 0, 1, 2};
        for (const QVariant &a : values)
            for (const QVariant &b : values) {
                IKTBRecord *r = logic->newRecord();
                if (a.isValid())
                    r->setValue(QStringLiteral("A"), a);
                if (b.isValid())
                    r->setValue(QStringLiteral("B"), b);
                logic->append(r);
                r->Release();
            }
        model->setMode(mOperating);
    }

    QString rewrite(const QString &condition)
    {
        std::unique_ptr<CKTBConditionParser> parser(createTableConditionParser(logic, condition, false, false));
        return optimizeCondition(parser.get());
    }

    std::vector<int> matches(const QString &condition)
    {
        // The ids keep the order of the selection, so comparing two results also compares their
        // order.
        std::unique_ptr<CKTBRecordObjectList> list(logic->selectRecords(condition, false, true));
        std::vector<int> ids;
        for (int i = 0; i < list->count(); ++i)
            ids.push_back((*list)[i]->id());
        return ids;
    }
};

QString randomCondition(QRandomGenerator &random, int depth)
{
    static const char *const leaves[] = {"A = 1", "B > 0", "A <= B", "A < 2", "B >= 1", "A <> B", "A >= 2"};
    // Depth 0 forces a comparison, and one draw in four ends a branch early. Starting from depth
    // 3, a condition therefore holds at most 2 x 2 x 2 = 8 comparisons.
    if (depth == 0 || random.bounded(4) == 0)
        return QStringLiteral("(%1)").arg(QString::fromLatin1(leaves[random.bounded(7)]));
    const int op = random.bounded(4);
    if (op == 3)
        return QStringLiteral("(Not %1)").arg(randomCondition(random, depth - 1));
    static const char *const ops[] = {"And", "Or", "Xor"};
    return QStringLiteral("(%1 %2 %3)")
        .arg(randomCondition(random, depth - 1), QString::fromLatin1(ops[op]), randomCondition(random, depth - 1));
}
} // namespace

TEST_F(Logic, RewritesXorAndPushesNegations)
{
    struct Case {
        const char *condition;
        const char *rewritten;
    } cases[] = {
        {"(A = 1) And (Not (B > 0))", ""},
        {"(A = 1) Xor (B > 0)", "(((Not (A = 1)) And (B > 0)) Or ((A = 1) And (Not (B > 0))))"},
        // Negations travel through And and Or but stay on comparisons (null operands).
        {"((A < 1) And (B = 2)) Xor (A > B)",
         "((((Not (A < 1)) Or (Not (B = 2))) And (A > B)) Or (((A < 1) And (B = 2)) And (Not (A > B))))"},
        {"A > B", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rewrite(QString::fromLatin1(c.condition)), QString::fromLatin1(c.rewritten)) << c.condition;
    // Nested: the Xor inside is expanded in both copies.
    const QString nested = rewrite(QStringLiteral("((A = 1) Xor (B = 1)) Xor (A = 2)"));
    EXPECT_FALSE(nested.contains(QStringLiteral("Xor")));
    // The outer Xor gives one Or and uses the inner Xor twice. The plain copy adds one Or; the
    // negated copy turns into an And of two Ors, as negation swaps the operators: 1 + 1 + 2 = 4.
    EXPECT_EQ(nested.count(QStringLiteral(" Or ")), 4);
}

TEST_F(Logic, LongXorChainsStayBounded)
{
    QString chain = QStringLiteral("(A = 0)");
    for (int i = 0; i < 40; ++i)
        chain = QStringLiteral("(%1 Xor (B = %2))").arg(chain).arg(i % 3);
    const QString text = rewrite(chain);
    // Each expansion uses both operands twice, so unchecked rewriting of 40 nested levels would
    // double the text about 40 times. The size limit shows that the optimizer stops well before
    // that.
    EXPECT_LT(text.size(), 400000);
    EXPECT_EQ(matches(chain), matches(text.isEmpty() ? chain : text));
}

TEST_F(Logic, RewrittenConditionsSelectTheSameRecords)
{
    QRandomGenerator random(20261217);
    int rewritten = 0;
    for (int i = 0; i < 300; ++i) {
        const QString condition = randomCondition(random, 3);
        QString text;
        const Raised r = raised([&] { text = rewrite(condition); });
        ASSERT_EQ(r.message, QString()) << condition.toStdString();
        if (text.isEmpty())
            continue;
        ++rewritten;
        ASSERT_EQ(matches(condition), matches(text)) << condition.toStdString() << " -> " << text.toStdString();
    }
    // Without this floor the test would also pass if the optimizer rewrote nothing, since empty
    // results are skipped.
    EXPECT_GT(rewritten, 50);
}

} // namespace ktblogicalopt_test
