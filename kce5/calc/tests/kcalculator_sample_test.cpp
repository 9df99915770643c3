// The bill and norm calculators on the generated pricing files, queried and matched against the
// stand-in's template replies: every hand-worked figure, with the progress of the run.
#include "kcalctest.h"
#include "kpricingtest.h"

#include "calc/kbillcalculator.h"
#include "calc/kcalculator.h"
#include "calc/knormcalculator.h"
#include "process/kgetquerykcedata.h"

#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcalculator_sample_test {

namespace {

using namespace kpricing;

// One run of a calculator with what it left behind. The tests keep raw pointers into `job.data`,
// so the `Calculated` has to outlive them.
struct Calculated {
    kpt::Job job;
    // Not zero on purpose: an ASSERT that fails inside `calculate` returns from that function
    // alone, and the caller's check for 0 then stops the test.
    int result = -100;
    QList<int> percents;
    // Runs on an early ASSERT return as well, so a failed test does not leave its job behind for
    // the next one.
    ~Calculated() { kpt::dropJob(job); }
};

// The sample queried with both units, the reply of its project type, floor area 1200.
void calculate(Calculated &c, const char *container, int valuationType, int projectType)
{
    c.job = kpt::bidJob(container, {QString::fromUtf8(kUnitANodeId), QString::fromUtf8(kUnitBNodeId)},
                        QStringLiteral("calc-%1").arg(projectType));
    KKCEFileData *file = c.job.data->fileDatas.value(c.job.file);
    // Has to be set before `createCalculator`, because the valuation type decides the class: 1
    // must give a `KNormCalculator`, 0 must not.
    file->valuationType = valuationType;
    file->region = QString::fromUtf8(kProvince);
    // The factory further down gets nothing but the uuid, so the job must be registered under it
    // first.
    kpt::registerJob(c.job);
    KGetQueryKCEData query(c.job.uuid, {c.job.file}, {c.job.bidModel}, c.job.workDir);
    ASSERT_EQ(query.run(), 0);
    kct::fillTemplates(c.job.data, kct::templateReply(projectType));
    // The divisor of the unit indexes, and it must be in place before `run()`. A total of
    // 1,500,000 over 1200 m2 gives 1250 per m2.
    c.job.data->matchResult->floorarea = kFloorArea;
    std::unique_ptr<KCalculator> calculator(createCalculator(c.job.uuid));
    ASSERT_TRUE(calculator);
    EXPECT_EQ(dynamic_cast<KNormCalculator *>(calculator.get()) != nullptr, valuationType == 1);
    // Connected before `run()`, or the first percentages would be lost. With no receiver object
    // the lambda is called directly in the emitting thread. It holds `c` by reference, which is
    // sound because the calculator is destroyed at the end of this function, before `c`.
    QObject::connect(calculator->m_progressDelegate, &CalcProgressDelegate::valueChanged,
                     [&](const QString &uuid, int step, int percent) {
                         EXPECT_EQ(uuid, c.job.uuid);
                         EXPECT_EQ(step, 2);
                         c.percents.append(percent);
                     });
    c.result = calculator->run();
}

// Keeps the order of `m->results`. The pointers are borrowed from the match result and must not be
// deleted.
QList<const KMatchResultChildRecord *> resultsOf(const KMatchResult *m, int kind, const QString &code)
{
    QList<const KMatchResultChildRecord *> out;
    for (const KMatchResultChildRecord *r : m->results)
        if (r->modeltype == kind && r->pbselementcode == code)
            out.append(r);
    return out;
}

// For codes that must occur exactly once within a kind. A duplicate fails the test but still
// yields the first record; no record yields null, so callers check the pointer before reading from
// it.
const KMatchResultChildRecord *one(const KMatchResult *m, int kind, const QString &code)
{
    const auto list = resultsOf(m, kind, code);
    EXPECT_EQ(list.size(), 1) << "kind " << kind << " code " << qPrintable(code);
    return list.value(0);
}

// Counts a kind whatever the code, which exposes surplus records that a lookup by code would miss.
int count(const KMatchResult *m, int kind)
{
    int n = 0;
    for (const KMatchResultChildRecord *r : m->results)
        n += r->modeltype == kind;
    return n;
}

TEST(PricingBillCalculatorSample, EveryFigureOfTheBillSection)
{
    kpt::app();
    Calculated c;
    calculate(c, kSample, 0, 1);
    ASSERT_EQ(c.result, 0);
    // Comparing the whole list pins the order too, and fails on a repeated or additional report.
    EXPECT_EQ(c.percents, (QList<int>{20, 25, 36, 45, 58, 65, 72, 80, 90}));
    const KMatchResult *m = c.job.data->matchResult;
    const KQueryKCEData *q = c.job.data->queryData;

    // Kind 1: cost values.
    const KMatchResultChildRecord *total = one(m, 1, "001");
    ASSERT_TRUE(total);
    // Amounts are compared exactly; quotients use the DOUBLE_EQ form, which allows for rounding in
    // the last digits.
    EXPECT_EQ(total->measurevalue, kKind1Total);
    EXPECT_DOUBLE_EQ(total->percent, 1.0);
    EXPECT_DOUBLE_EQ(total->unitindex, kUnitPrice);
    EXPECT_EQ(total->unit, QStringLiteral("元/m2"));
    EXPECT_EQ(total->denominator, QStringLiteral("建筑面积"));
    EXPECT_EQ(total->denominatorvalue, kFloorArea);
    EXPECT_EQ(total->mcisingleprojid, c.job.uuid);
    const KMatchResultChildRecord *bill = one(m, 1, "001001");
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->measurevalue, kKind1Bill0101);
    // 500,000 of 1,500,000. With the 0.6 and the 1/15 of the two siblings below, the shares add up
    // to 1.
    EXPECT_DOUBLE_EQ(bill->percent, 1.0 / 3);
    const KMatchResultChildRecord *other = one(m, 1, "001002");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->measurevalue, kKind1Other);
    EXPECT_DOUBLE_EQ(other->percent, 0.6); // 900,000 of 1,500,000
    // The measures: fee item 2 of both units, 50,000 each, the rest of the cost.
    const KMatchResultChildRecord *measures = one(m, 1, "001003");
    ASSERT_TRUE(measures);
    EXPECT_EQ(measures->measurevalue, kKind1Measures);
    EXPECT_DOUBLE_EQ(measures->percent, 100000.0 / 1500000);
    // Relations: exactly the three items no bill-code element took.
    QStringList related;
    for (const KMatchBQRelationRecord *rel : m->bqRelations) {
        EXPECT_EQ(rel->mciprojpbselementid, other->mciprojpbselementid);
        // The code alone is ambiguous, since 010401001001 occurs in both units, so the bid node id
        // is appended: 1003 and 1004 tell the two apart.
        related.append(q->billItems.value(rel->bqItemUuid)->code + QLatin1Char('@') +
                       q->bidNodeRecords.value(q->billItems.value(rel->bqItemUuid)->bidNodeUuid)->bidNodeId);
    }
    // Makes the comparison independent of the order in which the relations were stored. Digits
    // sort before "B".
    related.sort();
    EXPECT_EQ(related, (QStringList{QStringLiteral("010401001001@1003"), QStringLiteral("010401001001@1004"),
                                    QStringLiteral("B040101001001@1003")}));

    // Kind 2: quantities; the bill item in t stays unmatched.
    const KMatchResultChildRecord *quantity = one(m, 2, "001001");
    ASSERT_TRUE(quantity);
    EXPECT_EQ(quantity->measurevalue, kKind2Quantity);
    EXPECT_EQ(quantity->unit, QStringLiteral("m3/m2"));
    const KMatchResultChildRecord *parent = one(m, 2, "001");
    ASSERT_TRUE(parent);
    // The parent record exists but stays at zero: unlike the costs of kind 1, the child's quantity
    // is not carried up.
    EXPECT_EQ(parent->measurevalue, 0);
    // Just "001" and "001001"; a record made for the unmatched item would raise the count.
    EXPECT_EQ(count(m, 2), 2);

    // Kinds 0, 3 and 6.
    ASSERT_TRUE(one(m, 0, "001"));
    EXPECT_EQ(one(m, 0, "001")->measurevalue, kKind0Trade);
    ASSERT_TRUE(one(m, 3, "001"));
    EXPECT_EQ(one(m, 3, "001")->measurevalue, kKind3Material);
    ASSERT_TRUE(one(m, 6, "001"));
    EXPECT_EQ(one(m, 6, "001")->measurevalue, kKind6Quantity);
    EXPECT_EQ(one(m, 6, "001")->tradeflag, 0);

    // Kind 4: the bill-code element's man-days under "001" (and the template's total beside it).
    bool days = false;
    // More than one record may carry this code, so `one` would fail here. The right one is found
    // by its value, and the flag turns a missing record into a failure instead of a loop that
    // checks nothing.
    for (const KMatchResultChildRecord *r : resultsOf(m, 4, "001"))
        if (r->measurevalue == kKind4Days) {
            days = true;
            EXPECT_EQ(r->othervalue1, kKind4Cost);
            EXPECT_EQ(r->othervalue2, kLabourRate);
            EXPECT_EQ(r->unit, QStringLiteral("工日/m2"));
        }
    EXPECT_TRUE(days);

    // Kind 5: the two top titles (the units' bill items, without their measures) and their
    // children, each child before its parent.
    struct Cost {
        const char *code;
        double value;
    } costs[] = {{"001", kUnitAFbfxAmount},      {"002", kUnitBFbfxAmount},      {"001001", kUnitATitle2Amount},
                 {"001002", kUnitATitle3Amount}, {"001003", kUnitATitle4Amount}, {"002001", kUnitBTitle2Amount},
                 {"002002", kUnitBTitle3Amount}};
    for (const Cost &cost : costs) {
        const KMatchResultChildRecord *r = one(m, 5, QString::fromLatin1(cost.code));
        ASSERT_TRUE(r) << cost.code;
        EXPECT_EQ(r->measurevalue, cost.value) << cost.code;
        EXPECT_EQ(r->measurecode, QStringLiteral("综合合价"));
    }
    // Two top titles, three children under "001" and two under "002".
    EXPECT_EQ(count(m, 5), 7);
    // 300,000 of unit A's 850,000.
    EXPECT_DOUBLE_EQ(one(m, 5, "001001")->percent, 300000.0 / 850000);
    // A top title is its own whole here, although there are two of them; the norm variant below
    // divides by the sum of both.
    EXPECT_DOUBLE_EQ(one(m, 5, "001")->percent, 1.0);
    // `indexOf` wants the list's non-const pointer type, hence the casts; nothing is modified. A
    // missing child would give -1 and pass, but the loop above has already ruled that out.
    EXPECT_LT(m->results.indexOf(const_cast<KMatchResultChildRecord *>(one(m, 5, "001002"))),
              m->results.indexOf(const_cast<KMatchResultChildRecord *>(one(m, 5, "001"))));

    EXPECT_DOUBLE_EQ(m->unitprice, kUnitPrice);
    EXPECT_EQ(m->bqversion, QString::fromUtf8(kBqVersion));
    // Follows the valuation type passed to `calculate` (0 here, 1 in the norm test), not its
    // project type (1 and 2).
    EXPECT_EQ(m->projecttype, 0);
    EXPECT_EQ(m->modelid5, QString::fromUtf8(kModelId5));
    EXPECT_EQ(m->modelid6, QString::fromUtf8(kModelId6));
    EXPECT_EQ(m->province, QString::fromUtf8(kProvince));
    EXPECT_EQ(m->mcisingleprojid, c.job.uuid);
    EXPECT_EQ(m->clientversion, g_strVersion);
}

TEST(PricingBillCalculatorSample, ARepeatedCalculationSendsEveryIndexOnce)
{
    kpt::app();
    Calculated c;
    calculate(c, kSample, 0, 1);
    ASSERT_EQ(c.result, 0);
    // Sizes are taken before the second run, which works on the same match result with the same
    // template replies. A run that appended to the old records would leave more of them.
    const int results = c.job.data->matchResult->results.size();
    const int relations = c.job.data->matchResult->bqRelations.size();
    std::unique_ptr<KCalculator> again(createCalculator(c.job.uuid));
    ASSERT_EQ(again->run(), 0);
    EXPECT_EQ(c.job.data->matchResult->results.size(), results);
    EXPECT_EQ(c.job.data->matchResult->bqRelations.size(), relations);
    EXPECT_DOUBLE_EQ(c.job.data->matchResult->unitprice, kUnitPrice);
}

TEST(PricingNormCalculatorSample, TheNormVariant)
{
    kpt::app();
    Calculated c;
    calculate(c, kSampleNorm, 1, 2);
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(c.percents, (QList<int>{20, 25, 36, 45, 58, 65, 72, 80, 90}));
    const KMatchResult *m = c.job.data->matchResult;

    // Title roots across the units, children numbered under them.
    const KMatchResultChildRecord *a = one(m, 5, "001"), *b = one(m, 5, "002");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->measurevalue, kNormRootA);
    EXPECT_EQ(b->measurevalue, kNormRootB);
    // The roots share one whole, so their two percentages add up to 1.
    EXPECT_DOUBLE_EQ(a->percent, kNormRootA / (kNormRootA + kNormRootB));
    ASSERT_TRUE(one(m, 5, "001001"));
    EXPECT_EQ(one(m, 5, "001001")->measurevalue, kNormChildA);
    EXPECT_DOUBLE_EQ(one(m, 5, "001001")->percent, kNormChildA / kNormRootA);
    EXPECT_EQ(one(m, 5, "001")->mcisingleprojid, c.job.uuid);

    // Kind 1: the fee item (summary type 1 of both units) and the norms of the two bill items.
    ASSERT_TRUE(one(m, 1, "001"));
    EXPECT_EQ(one(m, 1, "001")->measurevalue, kProjectAmount);
    ASSERT_TRUE(one(m, 1, "001001"));
    const double norms = kUnitAItem1Amount + kUnitAItem2Amount + kUnitBItem1Amount + kUnitBItem2Amount;
    // The order of adding the four amounts may change the last digits, so the sum is not compared
    // exactly.
    EXPECT_DOUBLE_EQ(one(m, 1, "001001")->measurevalue, norms);
    EXPECT_DOUBLE_EQ(one(m, 1, "001001")->percent, norms / kProjectAmount);
    // Kind 2: the norm quantities of database item 101, and a zero parent.
    ASSERT_TRUE(one(m, 2, "001001"));
    // Just the first item of each unit counts here, while the cost above takes in both items.
    EXPECT_EQ(one(m, 2, "001001")->measurevalue, kUnitAItem1Quantity + kUnitBItem1Quantity);
    ASSERT_TRUE(one(m, 2, "001"));
    EXPECT_EQ(one(m, 2, "001")->measurevalue, 0);
    // Kind 4: man-days of the labour rows of those norms.
    bool days = false;
    // Both values must match in the same record; days from one and cost from another would not do.
    for (const KMatchResultChildRecord *r : resultsOf(m, 4, "001"))
        days = days || (r->measurevalue == kKind4Days && r->othervalue1 == kKind4Cost);
    EXPECT_TRUE(days);

    EXPECT_EQ(m->projecttype, 1);
    EXPECT_EQ(m->bqversion, QString::fromUtf8(kNormBqVersion));
    EXPECT_EQ(m->modelid6, QString::fromUtf8(kNormModelId6));
}

} // namespace

} // namespace kcalculator_sample_test
