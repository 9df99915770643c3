// The calculators' rules on small jobs built record by record: the framework's run and shared
// operations, and the bill and norm rules the pricing files rarely show.
#include "kcalctest.h"
#include "kpricingtest.h"

#include "calc/kbillcalculator.h"
#include "calc/kcalculator.h"
#include "calc/knormcalculator.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcalculator_rules_test {

namespace {

// A job for one test case. The floor area of 100 makes a unit index a hundredth of its value, and
// records are added straight to the query object that KThreadData brings along.
struct Job {
    KThreadData data;
    Job() { data.matchResult->floorarea = 100; }
    KQueryKCEData *q() { return data.queryData; }
};

// Adds a bill item to the unit and enters it in the query. The code is also kept cut to nine
// characters, and the description is "清单" plus the code, so that a result named after an item can
// be recognised.
KBQItemRecord *item(Job &job, const KBidnodeRecord *node, const QString &code, const QString &unit, double quantity,
                    double amount)
{
    auto *i = new KBQItemRecord;
    i->uuid = setCommonUuid();
    i->bidNodeUuid = node->uuid;
    i->code = code;
    i->code9 = code.left(9);
    i->unit = unit;
    i->quantity = quantity;
    i->amount = amount;
    i->description = QStringLiteral("清单") + code;
    job.q()->billItems.insert(i->uuid, i);
    return i;
}

// Runs a new calculator over the job, so no state of an earlier calculator is carried along. The
// return value is the run's code, 0 for success.
template <class Calculator>
int calculate(Job &job)
{
    Calculator c;
    c.setJob(QStringLiteral("rules-job"), &job.data);
    return c.run();
}

// The kind is that of the result, not of the template: in these tests templates of kind 6, 5, 7
// and 8 give results of kind 1, 2, 0 and 3. The order of the match result is kept, which the
// listing tests depend on.
QList<const KMatchResultChildRecord *> results(const Job &job, int kind)
{
    QList<const KMatchResultChildRecord *> out;
    for (const KMatchResultChildRecord *r : job.data.matchResult->results)
        if (r->modeltype == kind)
            out.append(r);
    return out;
}

// Gives the first result with the code, or null. Tests therefore assert that it exists before they
// read a field.
const KMatchResultChildRecord *result(const Job &job, int kind, const QString &code)
{
    for (const KMatchResultChildRecord *r : results(job, kind))
        if (r->pbselementcode == code)
            return r;
    return nullptr;
}

// ---- Framework ----

class FailingLabour : public KBillCalculator {
public:
    // Code 7 differs from the 6 of a calculator without a job, so the test can tell which failure
    // it sees.
    int calcLabourIndices() override { return 7; }
};

TEST(PricingCalculatorFramework, FactoryRunAndProgress)
{
    kpt::app();
    // A job without files gets the bill calculator, as does valuation type 0; type 1 gets the norm
    // calculator and type 2 none.
    struct Case {
        bool files;
        int valuationType;
        const char *kind; // "bill", "norm" or none
    } cases[] = {{false, 0, "bill"}, {true, 0, "bill"}, {true, 1, "norm"}, {true, 2, nullptr}};
    for (const Case &c : cases) {
        auto *data = new KThreadData;
        if (c.files) {
            auto *file = new KKCEFileData;
            file->valuationType = c.valuationType;
            data->fileDatas.insert(QStringLiteral("a.KCE5"), file);
        }
        const QString uuid = setCommonUuid();
        // createCalculator finds the job by its uuid in the global map, so it must be entered
        // first. It is taken out again before the data is deleted, so the map never holds a
        // dangling pointer.
        g_pMapThreadData->insert(uuid, data);
        std::unique_ptr<KCalculator> calc(createCalculator(uuid));
        // Any calculator that is not the norm calculator counts as "bill" here.
        const char *made = !calc                                             ? nullptr
                           : dynamic_cast<KNormCalculator *>(calc.get()) ? "norm"
                                                                           : "bill";
        // QByteArray turns a null pointer into an empty array, so the case without a calculator
        // compares without reading through null.
        EXPECT_EQ(QByteArray(made), QByteArray(c.kind));
        g_pMapThreadData->remove(uuid);
        delete data;
    }
    EXPECT_FALSE(createCalculator(QStringLiteral("no-such-job")));

    // A failing step ends the run with its code and reports nothing after it.
    Job job;
    FailingLabour failing;
    failing.setJob(QStringLiteral("rules-job"), &job.data);
    QList<int> percents;
    QObject::connect(failing.m_progressDelegate, &CalcProgressDelegate::valueChanged,
                     [&](const QString &, int, int p) { percents.append(p); });
    EXPECT_EQ(failing.run(), 7);
    // The list ends at 36: the failing labour step adds no percent of its own and no later step
    // reports.
    EXPECT_EQ(percents, (QList<int>{20, 25, 36}));

    // A calculator that was never given a job must return an error code instead of reading through
    // missing data.
    KBillCalculator unbound;
    EXPECT_EQ(unbound.run(), 6);
}

TEST(PricingCalculatorFramework, SharedOperations)
{
    kpt::app();
    Job job;
    KBillCalculator c;
    c.setJob(QStringLiteral("rules-job"), &job.data);
    ASSERT_EQ(c.denominatorUnit(), QStringLiteral("m2"));
    // A unit that already has a denominator stays as it is, "元" gets "/m2" appended, and an empty
    // unit leaves just the denominator part.
    EXPECT_EQ(c.unitText(QStringLiteral("元/m2")), QStringLiteral("元/m2"));
    EXPECT_EQ(c.unitText(QStringLiteral("元")), QStringLiteral("元/m2"));
    EXPECT_EQ(c.unitText(QString()), QStringLiteral("/m2"));

    // floorarea 0 leaves the unit index; "001" has no parent and gets 1.0; kind 6 marks trades.
    job.data.matchResult->floorarea = 0;
    // These elements are not appended to a template, so the test has to delete them itself.
    std::unique_ptr<KPbElementRecord> top(kct::element(QStringLiteral("001"), QString(), QString()));
    std::unique_ptr<KPbElementRecord> trade(
        kct::element(QStringLiteral("002"), QString(), QString(), QStringLiteral("元"), QStringLiteral("IsTrade:1")));
    c.addElementResult(top.get(), 50, 1);
    c.addElementResult(trade.get(), 5, 6);
    c.addElementResult(top.get(), 5, 6);
    // The map holds only "x", so the 1.0 expected for "001" cannot have come from an entry of its
    // own.
    c.computePercents({{QStringLiteral("x"), 1.0}}, 1);
    EXPECT_EQ(result(job, 1, "001")->unitindex, 0);
    EXPECT_EQ(result(job, 1, "001")->percent, 1.0);
    EXPECT_EQ(result(job, 6, "002")->tradeflag, 1);
    EXPECT_EQ(result(job, 6, "001")->tradeflag, 0);
}

// Follows a main material from its resource record through a labour and material row to a kind 8
// template element, with result kind 3.
TEST(PricingCalculatorFramework, MainMaterialsAddEachDetailKeyOnce)
{
    kpt::app();
    Job job;
    // The unit has norm database 12 by default, the same as the resources' dbId and the master key
    // of the first three elements.
    const KBidnodeRecord *node = kct::unit(job.q(), QStringLiteral("T"));
    struct Res {
        // The first two codes differ only in what follows 04130001, and both have to count under
        // that key.
        const char *code, *unit;
        double quantity;
    } resources[] = {{"04130001@1", "千块", 2}, {"04130001.5", "千块", 3}, {"01010001", "M3", 4}, {"01010002", "t", 5}};
    for (const Res &r : resources) {
        auto *res = new KResourceRecord;
        res->uuid = setCommonUuid();
        res->bidNodeUuid = node->uuid;
        res->dbId = QStringLiteral("12");
        res->code = QString::fromUtf8(r.code);
        res->unit = QString::fromUtf8(r.unit);
        res->detailQuantity = r.quantity;
        job.q()->resources.insert(res->uuid, res);
        // Each resource gets one row that refers to it by uuid.
        auto *d = new KLMMDetailRecord;
        d->uuid = setCommonUuid();
        d->resourceUuid = res->uuid;
        job.q()->lmmDetails.insert(d->uuid, d);
    }
    // The table is global to the program, so the test fills in the pairs it needs and clears them
    // at its end. Keys are lower case: "M3" against "M3" is found as "m3-m3".
    g_mapUnitConversion.insert(QStringLiteral("t-kg"), 1000);
    g_mapUnitConversion.insert(QStringLiteral("m3-m3"), 1);
    KSingleTemplateData *t = kct::templateOf(&job.data, 8, QStringLiteral("T"));
    // Units contain Chinese characters and go through fromUtf8; codes, options and keys are plain
    // ASCII. The option doubles as the detail type, which links the element to its details.
    auto addElement = [&](const char *code, const char *option, const char *unit, QList<QPair<const char *, const char *>> keys) {
        t->elements.append(kct::element(QString::fromLatin1(code), QString(), QString::fromLatin1(option), QString::fromUtf8(unit)));
        for (const auto &k : keys) {
            auto *d = new KKMXModelDetailRecord;
            d->pbsmodeltypeid = QString::fromLatin1(option);
            d->matchmasterkey = QString::fromLatin1(k.first);
            d->matchslavekey = QString::fromLatin1(k.second);
            t->modelDetailList.append(d);
            t->modelDetails[d->pbsmodeltypeid].append(d);
        }
    };
    addElement("001", "B", "千块", {{"12", "04130001"}, {"12", "04130001"}}); // one key twice: 2 + 3 once
    addElement("002", "C", "M3", {{"12", "01010001"}});  // m3 against M3 through the lower-cased key
    addElement("003", "D", "kg", {{"12", "01010002"}});  // t to kg
    addElement("004", "E", "kg", {{"13", "01010002"}});  // another database: nothing
    ASSERT_EQ(calculate<KBillCalculator>(job), 0);
    ASSERT_TRUE(result(job, 3, "001"));
    // 2 + 3 = 5; counting the repeated key again would give 10.
    EXPECT_EQ(result(job, 3, "001")->measurevalue, 5);
    ASSERT_TRUE(result(job, 3, "002"));
    EXPECT_EQ(result(job, 3, "002")->measurevalue, 4);
    ASSERT_TRUE(result(job, 3, "003"));
    // 5 t times the factor 1000 of "t-kg".
    EXPECT_EQ(result(job, 3, "003")->measurevalue, 5000);
    EXPECT_FALSE(result(job, 3, "004"));
    g_mapUnitConversion.clear();
}

// Units under templates of their own (as units of two bill standards are): the indices are
// listed template by template in the order the templates were read, whatever their ids, on every
// calculation; eight templates a hash would list in another order.
TEST(PricingCalculatorFramework, SeveralTemplatesOfAKindAreListedInTheOrderRead)
{
    kpt::app();
    Job job;
    QStringList read;
    for (int i = 0; i < 8; ++i) {
        // 5 and 8 have no common factor, so the eight ids are all different: T0, T5, T2, T7, T4,
        // T1, T6, T3. Sorting by id would not give the order read.
        const QString model = QStringLiteral("T%1").arg((i * 5) % 8);
        const KBidnodeRecord *unit = kct::unit(job.q(), model, 99, i);
        // The amounts run from 10 to 17, so each listed value tells which template it came from.
        item(job, unit, QStringLiteral("010101"), QStringLiteral("m3"), 1, 10 + i);
        const QString code = QStringLiteral("00%1").arg(i + 1);
        kct::templateOf(&job.data, 6, model)->elements.append(kct::element(code, QStringLiteral("清单编码"), QStringLiteral("01")));
        read << code + QLatin1Char('=') + QString::number(10 + i);
    }
    ASSERT_EQ(calculate<KBillCalculator>(job), 0);
    QStringList listed;
    for (const KMatchResultChildRecord *r : results(job, 1))
        listed << r->pbselementcode + QLatin1Char('=') + QString::number(r->measurevalue);
    // Both lists run from "001=10" to "008=17"; comparing them whole checks the values, the order
    // and that nothing is listed twice.
    EXPECT_EQ(listed, read);
}

// ---- Bill rules ----

TEST(PricingBillRules, CostValuesAndQuantities)
{
    kpt::app();
    // Each case fills a new job through build and examines the results through check, so that a
    // rule's input and its expected outcome stand side by side.
    struct Case {
        const char *name;
        int kind;
        std::function<void(Job &, const KBidnodeRecord *)> build;
        std::function<void(const Job &)> check;
    } cases[] = {
        {"keys 01 and 0101 count an item twice", 6,
         [](Job &j, const KBidnodeRecord *n) {
             // The code starts with both keys, so its amount of 10 is added for each of them.
             item(j, n, QStringLiteral("010101"), QStringLiteral("m3"), 1, 10);
             kct::templateOf(&j.data, 6, "T")->elements.append(kct::element("001", "清单编码", "01,0101"));
         },
         [](const Job &j) { ASSERT_TRUE(result(j, 1, "001")); EXPECT_EQ(result(j, 1, "001")->measurevalue, 20); }},
        {"an empty key takes every item", 6,
         [](Job &j, const KBidnodeRecord *n) {
             // Every code here starts with the empty text, so 10 + 5 = 15 is expected.
             item(j, n, QStringLiteral("010101"), QStringLiteral("m3"), 1, 10);
             item(j, n, QStringLiteral("990101"), QStringLiteral("m3"), 1, 5);
             kct::templateOf(&j.data, 6, "T")->elements.append(kct::element("001", "清单编码", ""));
         },
         [](const Job &j) { ASSERT_TRUE(result(j, 1, "001")); EXPECT_EQ(result(j, 1, "001")->measurevalue, 15); }},
        {"no result for a bill code summing 0, zero for fee and project info", 6,
         [](Job &j, const KBidnodeRecord *n) {
             item(j, n, QStringLiteral("010101"), QStringLiteral("m3"), 1, 10);
             auto *t = kct::templateOf(&j.data, 6, "T");
             // None of the three elements matches anything, so they differ only in how a sum of 0
             // is treated.
             t->elements.append(kct::element("001", "清单编码", "02"));
             t->elements.append(kct::element("002", "费用项", "9"));
             t->elements.append(kct::element("003", "工程信息", "9"));
         },
         [](const Job &j) {
             EXPECT_FALSE(result(j, 1, "001"));
             ASSERT_TRUE(result(j, 1, "002") && result(j, 1, "003"));
             EXPECT_EQ(result(j, 1, "002")->measurevalue, 0);
             EXPECT_EQ(result(j, 1, "003")->measurevalue, 0);
         }},
        {"project info numbers with group commas, and texts that are none", 6,
         [](Job &j, const KBidnodeRecord *n) {
             item(j, n, QStringLiteral("010101"), QStringLiteral("m3"), 1, 10);
             // Both values belong to info id 7. "1,234.5" must be read as 1234.5, and "abc" must
             // add nothing without spoiling the sum.
             for (const char *v : {"1,234.5", "abc"}) {
                 auto *info = new KIndexInfo;
                 info->uuid = setCommonUuid();
                 info->bidNodeUuid = n->uuid;
                 info->indexInfoId = 7;
                 info->value = QString::fromLatin1(v);
                 j.q()->indexInfos.insert(info->uuid, info);
             }
             kct::templateOf(&j.data, 6, "T")->elements.append(kct::element("001", "工程信息", "7"));
         },
         [](const Job &j) { ASSERT_TRUE(result(j, 1, "001")); EXPECT_DOUBLE_EQ(result(j, 1, "001")->measurevalue, 1234.5); }},
        {"other code with keys: value 0 and relations to the matching remaining items", 6,
         [](Job &j, const KBidnodeRecord *n) {
             item(j, n, QStringLiteral("010101"), QStringLiteral("m3"), 1, 10);
             item(j, n, QStringLiteral("020101"), QStringLiteral("m3"), 1, 10);
             item(j, n, QStringLiteral("030101"), QStringLiteral("m3"), 1, 10);
             auto *t = kct::templateOf(&j.data, 6, "T");
             // This element takes 010101 first, so only 020101 and 030101 are left for the
             // other-code element, one relation for each.
             t->elements.append(kct::element("001", "清单编码", "01"));
             t->elements.append(kct::element("002", "其他编码", "02,03", "元/m2", "FBFX:1"));
         },
         [](const Job &j) {
             ASSERT_TRUE(result(j, 1, "002"));
             EXPECT_EQ(result(j, 1, "002")->measurevalue, 0);
             EXPECT_EQ(j.data.matchResult->bqRelations.size(), 2);
         }},
        {"m3/个 against M3 has factor 1", 5,
         [](Job &j, const KBidnodeRecord *n) {
             // Only the part of the element's unit before the slash counts, and case does not
             // matter. The case adds no conversion entry, so the quantity of 4 has to come through
             // on the unit rule alone.
             item(j, n, QStringLiteral("010101"), QStringLiteral("M3"), 4, 10);
             kct::templateOf(&j.data, 5, "T")->elements.append(kct::element("001001", "清单编码", "01", "m3/个"));
         },
         [](const Job &j) { ASSERT_TRUE(result(j, 2, "001001")); EXPECT_EQ(result(j, 2, "001001")->measurevalue, 4); }},
        {"t against kg without an entry is skipped and numbered under other codes", 5,
         [](Job &j, const KBidnodeRecord *n) {
             item(j, n, QStringLiteral("010101"), QStringLiteral("t"), 2, 10);
             item(j, n, QStringLiteral("010102"), QStringLiteral("m3"), 3, 10);
             auto *t = kct::templateOf(&j.data, 5, "T");
             // Its only item cannot be converted, so the element gets no result and leaves the
             // item free. The empty key below then picks up both items, as 002001 and 002002.
             t->elements.append(kct::element("001001", "清单编码", "01", "kg"));
             t->elements.append(kct::element("002", "其他编码", "", "m3", "FBFX:1"));
         },
         [](const Job &j) {
             EXPECT_FALSE(result(j, 2, "001001"));
             ASSERT_TRUE(result(j, 2, "002"));
             QStringList numbered;
             for (const KMatchResultChildRecord *r : results(j, 2))
                 if (r->remark == QStringLiteral("other"))
                     numbered.append(r->pbselementcode);
             // Sorted because this case checks which numbers are given, not their order; the next
             // case checks the order.
             numbered.sort();
             EXPECT_EQ(numbered, (QStringList{"002001", "002002"}));
         }},
        {"other codes with keys number the unmatched bills in file order, not by their uuids", 5,
         [](Job &j, const KBidnodeRecord *n) {
             // Uuids against the file order: a walk by uuid would number 020102 first.
             const std::pair<const char *, const char *> bills[] = {{"z-first", "020101"}, {"a-second", "020102"}};
             for (const auto &b : bills) {
                 // Built by hand because item() sets the uuid itself, and this case needs uuids
                 // that sort the other way round.
                 auto *i = new KBQItemRecord;
                 i->uuid = QString::fromLatin1(b.first);
                 i->bidNodeUuid = n->uuid;
                 i->code = QString::fromLatin1(b.second);
                 i->unit = QStringLiteral("m3");
                 i->quantity = 1;
                 i->description = QStringLiteral("清单") + i->code;
                 j.q()->billItems.insert(i->uuid, i);
             }
             kct::templateOf(&j.data, 5, "T")->elements.append(kct::element("002", "其他编码", "02", "m3", "FBFX:1"));
         },
         [](const Job &j) {
             ASSERT_TRUE(result(j, 2, "002001") && result(j, 2, "002002"));
             EXPECT_EQ(result(j, 2, "002001")->pbselementname, QStringLiteral("清单020101"));
             EXPECT_EQ(result(j, 2, "002002")->pbselementname, QStringLiteral("清单020102"));
         }},
        {"otherdim DBID:12,15 selects both databases", 7,
         [](Job &j, const KBidnodeRecord *) {
             // Each unit's amount is its database number, so the sum shows which were chosen: 27
             // for 12 and 15, while 43 would mean that 16 was counted as well.
             for (int db : {12, 15, 16}) {
                 KBidnodeRecord *u = kct::unit(j.q(), QStringLiteral("T"), db);
                 u->bqTradeId = 1;
                 u->amount = db;
             }
             // The option "1" is the trade id given to the three units above.
             auto *e = kct::element("001", QString(), "1");
             e->otherdim = QStringLiteral("DBID:12,15");
             kct::templateOf(&j.data, 7, "T")->elements.append(e);
         },
         [](const Job &j) { ASSERT_TRUE(result(j, 0, "001")); EXPECT_EQ(result(j, 0, "001")->measurevalue, 12 + 15); }},
    };
    // A new job for each case keeps results and relations apart; the trace names the case in a
    // failure message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        const KBidnodeRecord *node = kct::unit(job.q(), QStringLiteral("T"), 99);
        c.build(job, node);
        ASSERT_EQ(calculate<KBillCalculator>(job), 0);
        // An ASSERT inside check only leaves that function, so the remaining cases still run.
        c.check(job);
    }
}

// Codes that prefix each other, repeat, are empty or null, against keys that overlap, repeat or
// are empty: sums, relations and their order as the walk over the model's items gives them, and
// the other-code elements after them.
TEST(PricingBillRules, PrefixMatchesFollowTheWalk)
{
    kpt::app();
    // The list repeats "0101" and has both a null and an empty code. "t01" and "1t" contain digits
    // of other keys but start differently, which catches a search inside the code.
    const QStringList codes{"0101", "01", QString(), "010101", "", "0102", "011", "0101", "1", "t01", "1t"};
    // The first set has overlapping, reversed, repeated and unmatched keys and one longer than any
    // code. The second has empty and null options and an empty key between two commas.
    const QList<QStringList> optionSets{{"01,0101", "0101,01", "0101,0101", "9", "011", "01010101"},
                                        {"", QString(), "01,,1", "0102"}};
    const QStringList otherKeys{"t", "1", "0102"};
    using Relation = QPair<QString, QString>; // element id, item uuid
    // Each option set runs for both kinds, since kind 6 sums amounts and kind 5 sums converted
    // quantities over the same items.
    for (int kind : {6, 5})
        for (const QStringList &options : optionSets) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(kind).arg(options.join(QLatin1Char('|'))).toStdString());
            Job job;
            const KBidnodeRecord *node = kct::unit(job.q(), QStringLiteral("T"), 99);
            // Nothing puts a template under "U", so no bill-code element may take this unit's
            // items. They stay free for the other-code element at the end.
            const KBidnodeRecord *elsewhere = kct::unit(job.q(), QStringLiteral("U"), 99);
            for (int i = 0; i < codes.size(); ++i) {
                // Powers of two: a missed or doubled item changes the sum.
                const QString unit = codes.at(i).startsWith(QLatin1Char('t')) ? QStringLiteral("t")
                                     : i % 2                                   ? QStringLiteral("m3")
                                                                               : QStringLiteral("M3");
                // With "01,0101" six items start with the first key and items 0, 3 and 7 again
                // with the second. In kind 5 that is 235 + 137 = 372, in kind 6 the same times
                // 4096. Quantities stop at 1024 and amounts start at 4096, so reading the wrong
                // field shows as well.
                item(job, node, codes.at(i), unit, double(1 << i), double(1 << (i + 12)));
            }
            item(job, elsewhere, QStringLiteral("0101"), QStringLiteral("m3"), 1, 1);
            item(job, elsewhere, QStringLiteral("1"), QStringLiteral("m3"), 1, 1);
            KSingleTemplateData *t = kct::templateOf(&job.data, kind, QStringLiteral("T"));
            QList<KPbElementRecord *> billElements;
            for (int i = 0; i < options.size(); ++i) {
                KPbElementRecord *e = kct::element(QStringLiteral("001%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                                                   QStringLiteral("清单编码"), options.at(i), QStringLiteral("m3/m2"),
                                                   QStringLiteral("FBFX:1"));
                // Relations carry the element's id. With the id equal to the code, the relations
                // made can be compared directly with the expected walk.
                e->pbselementid = e->pbselementcode;
                t->elements.append(e);
                billElements.append(e);
            }
            KPbElementRecord *other = kct::element(QStringLiteral("009"), QStringLiteral("其他编码"),
                                                   otherKeys.join(QLatin1Char(',')), QStringLiteral("m3/m2"),
                                                   QStringLiteral("FBFX:1"));
            other->pbselementid = QStringLiteral("009");
            t->elements.append(other);

            // The walk: kind 6 takes keys outside and items inside, kind 5 items outside and
            // keys inside with a factor (1 for m3, 0 for t here).
            QList<KBQItemRecord *> group;
            // The group keeps the order of billItems, which the expected relations rely on.
            for (KBQItemRecord *i : qAsConst(job.q()->billItems))
                if (i->bidNodeUuid == node->uuid)
                    group.append(i);
            QList<Relation> walk;
            QSet<QString> taken;
            QHash<QString, double> sums;
            for (const KPbElementRecord *e : qAsConst(billElements)) {
                // The element is also missing from the sums, so no result is expected or ruled out
                // for it.
                if (kind == 5 && e->dimoptionvalue.isEmpty())
                    continue; // a plain element in kind 5
                const QStringList keys = e->dimoptionvalue.split(QLatin1Char(','));
                double sum = 0;
                // An item reached through two keys is added, and recorded in the walk, twice. The
                // set only notes that it was taken, which is all the leftover walk needs.
                auto take = [&](const KBQItemRecord *i, double value) {
                    sum += value;
                    taken.insert(i->uuid);
                    walk.append({e->pbselementid, i->uuid});
                };
                if (kind == 6) {
                    // The nesting decides the order of the relations: here all items of the first
                    // key come before those of the second, while the other branch finishes one
                    // item before it moves on.
                    for (const QString &key : keys)
                        for (const KBQItemRecord *i : qAsConst(group))
                            if (i->code.startsWith(key))
                                take(i, i->amount);
                } else {
                    for (const KBQItemRecord *i : qAsConst(group))
                        for (const QString &key : keys)
                            if (i->code.startsWith(key) && i->unit != QStringLiteral("t"))
                                take(i, i->quantity);
                }
                sums.insert(e->pbselementcode, sum);
            }
            ASSERT_EQ(calculate<KBillCalculator>(job), 0);

            const int resultKind = kind == 6 ? 1 : 2;
            for (auto s = sums.cbegin(); s != sums.cend(); ++s) {
                SCOPED_TRACE(s.key().toStdString());
                const KMatchResultChildRecord *r = result(job, resultKind, s.key());
                // A sum of 0, as for key "9", must give no result at all instead of a result with
                // value 0.
                if (s.value() > 0) {
                    ASSERT_TRUE(r);
                    EXPECT_EQ(r->measurevalue, s.value());
                } else {
                    EXPECT_FALSE(r);
                }
            }
            QList<Relation> made, madeOther;
            for (const KMatchBQRelationRecord *r : qAsConst(job.data.matchResult->bqRelations))
                (r->mciprojpbselementid == QStringLiteral("009") ? madeOther : made).append({r->mciprojpbselementid, r->bqItemUuid});
            // Compared as lists, so a wrong order or a lost duplicate fails even where the sums
            // agree.
            EXPECT_EQ(made, walk);

            // The other-code element relates the items no bill code took, once each; kind 5 walks
            // them in file order and numbers one result per key they start with.
            QStringList left;
            // This runs over all items of the job, not just the group, so the items of the unit
            // under "U" are among the leftovers.
            for (const KBQItemRecord *i : qAsConst(job.q()->billItems))
                if (!taken.contains(i->uuid))
                    left.append(i->uuid);
            QList<Relation> otherWalk;
            for (const QString &uuid : qAsConst(left)) {
                const KBQItemRecord *i = job.q()->billItems.value(uuid);
                for (const QString &key : otherKeys)
                    if (i->code.startsWith(key)) {
                        otherWalk.append({QStringLiteral("009"), uuid});
                        // Kind 6 relates an item once, however many keys it starts with; kind 5
                        // goes on and expects an entry for each matching key.
                        if (kind == 6)
                            break;
                    }
            }
            if (kind == 5) {
                EXPECT_EQ(madeOther, otherWalk);
                int numbered = 0;
                for (const KMatchResultChildRecord *r : results(job, 2))
                    numbered += r->remark == QStringLiteral("other");
                // In kind 5 each relation has a numbered result, marked with the remark "other".
                EXPECT_EQ(numbered, otherWalk.size());
            } else {
                // The order is not checked for kind 6, so both lists are sorted before they are
                // compared.
                std::sort(madeOther.begin(), madeOther.end());
                std::sort(otherWalk.begin(), otherWalk.end());
                EXPECT_EQ(madeOther, otherWalk);
            }
            // Keeps the comparison from passing on two empty lists. Item "1" of the unit under "U"
            // starts with the key "1" and no bill-code element can take it, so there is something
            // to relate in each round.
            EXPECT_FALSE(otherWalk.isEmpty());
        }
}

TEST(PricingBillRules, TitlesVersionsAndZeroParents)
{
    kpt::app();
    Job job;
    // The units carry styles 3, 3 and 1, which gives two versions with one of them repeated. The
    // titles below all belong to the first unit.
    const KBidnodeRecord *a = kct::unit(job.q(), QStringLiteral("T"), 12, 3);
    kct::unit(job.q(), QStringLiteral("T"), 12, 3);
    kct::unit(job.q(), QStringLiteral("T"), 12, 1);
    // A top title numbered 2 with two children; the first child has amount 0 and a child of its
    // own, which must not put inf into the upload.
    auto title = [&](int seq, const QString &parent, double amount) {
        auto *t = new KBQItemTitleRecord;
        t->uuid = setCommonUuid();
        t->rootSeq = seq;
        t->parentTitleId = seq > 0 ? -1 : 1;
        t->parentTitleUuid = parent;
        t->bidNodeUuid = a->uuid;
        t->amount = amount;
        job.q()->billItemTitles.insert(t->uuid, t);
        g_lstBQNormal.append(t->uuid);
        return t->uuid;
    };
    // The root's code comes from its sequence number, so it is "002" although it is the only root.
    // Its children become "002001" and "002002", and the grandchild "002001001".
    const QString top = title(2, QString(), 100);
    const QString first = title(-1, top, 0);
    title(-1, top, 40);
    title(-1, first, 5);
    ASSERT_EQ(calculate<KBillCalculator>(job), 0);
    ASSERT_TRUE(result(job, 5, "002") && result(job, 5, "002002") && result(job, 5, "002001001"));
    EXPECT_EQ(result(job, 5, "002002")->measurevalue, 40);
    // 40 of the parent's 100.
    EXPECT_DOUBLE_EQ(result(job, 5, "002002")->percent, 0.4);
    EXPECT_TRUE(std::isfinite(result(job, 5, "002001001")->percent));
    // The parent's amount is 0, so 5 / 0 must not be computed and the percent stays at 0.
    EXPECT_EQ(result(job, 5, "002001001")->percent, 0);
    // Styles 3, 3 and 1: each version once.
    const QStringList versions = job.data.matchResult->bqversion.split(QLatin1Char(','));
    EXPECT_EQ(QSet<QString>(versions.begin(), versions.end()), (QSet<QString>{"13清单", "03清单"}));
    // The set alone would hide a repeated version; the count of two rules it out.
    EXPECT_EQ(versions.size(), 2);
}

// ---- Norm rules ----

TEST(PricingNormRules, TemplatesAndTitles)
{
    kpt::app();
    Job job;
    // The model id contains two dashes on purpose: the version check at the end expects everything
    // after the first one, "x-y".
    const KBidnodeRecord *node = kct::unit(job.q(), QStringLiteral("N-x-y"));
    // Every item is in database 12, so details with master key "12" find it by its item id. Owner
    // kind 1 is the one the labour step accepts.
    auto norm = [&](const char *item, const char *unit, double quantity, double amount) {
        auto *n = new KNormalItemRecord;
        n->uuid = setCommonUuid();
        n->bidNodeUuid = node->uuid;
        n->ownerKind = 1;
        n->dbId = QStringLiteral("12");
        n->dbItemId = QString::fromLatin1(item);
        n->unit = QString::fromUtf8(unit);
        n->quantity = quantity;
        n->amount = amount;
        job.q()->normItems.insert(n->uuid, n);
    };
    // Item 1 has a quantity but no amount: it counts in the kind 5 sum and later gives the kind 6
    // element a sum of 0.
    norm("1", "M3", 2, 0);
    norm("2", "m3", 3, 30);
    g_mapUnitConversion.insert(QStringLiteral("m3-m3"), 1);
    // The type has to equal the option of an element, since that is how calcKind5Indices and
    // calcKind6Indices find its details.
    auto detail = [](KSingleTemplateData *t, const char *type, const char *master, const char *slave) {
        auto *d = new KKMXModelDetailRecord;
        d->pbsmodeltypeid = QString::fromLatin1(type);
        d->matchmasterkey = QString::fromLatin1(master);
        d->matchslavekey = QString::fromLatin1(slave);
        t->modelDetailList.append(d);
        t->modelDetails[d->pbsmodeltypeid].append(d);
    };
    KSingleTemplateData *t5 = kct::templateOf(&job.data, 5, QStringLiteral("N-x-y"));
    t5->elements.append(kct::element("001", QString(), "A", "m3")); // no detail: a zero parent
    t5->elements.append(kct::element("001001", QString(), "A1", "m3"));
    detail(t5, "A1", "12", "1"); // "M3" against "m3": through the lower-cased key
    detail(t5, "A1", "12", "2");
    // Kind 7: an otherdim without marker is read from its fifth character on.
    auto *trade = kct::element("001001", QString(), "0", "元/m2");
    trade->otherdim = QStringLiteral("xxxx12");
    kct::templateOf(&job.data, 7, QStringLiteral("N-x-y"))->elements.append(trade);
    const_cast<KBidnodeRecord *>(node)->amount = 70;
    // Titles: a root of amount 0 still takes its code.
    auto title = [&](const char *id, int parent, double amount) {
        auto *t = new KNormalItemTitleRecord;
        t->uuid = setCommonUuid();
        t->normItemTitleId = QString::fromLatin1(id);
        t->parentId = parent;
        t->bidNodeId = QStringLiteral("u");
        t->bidNodeUuid = node->uuid;
        t->normAmount = amount;
        job.q()->normItemTitles.insert(t->uuid, t);
    };
    title("1", -1, 0);
    title("2", 1, 10);
    title("3", -1, 30);
    // Set beforehand to show that a run without kind 6 templates does not overwrite it.
    job.data.matchResult->bqversion = QStringLiteral("kept");
    ASSERT_EQ(calculate<KNormCalculator>(job), 0);

    ASSERT_TRUE(result(job, 2, "001001"));
    // 2 * 1 + 3 = 5: the first item goes through the "m3-m3" entry, the second has the element's
    // own unit.
    EXPECT_EQ(result(job, 2, "001001")->measurevalue, 5);
    ASSERT_TRUE(result(job, 2, "001"));
    ASSERT_TRUE(result(job, 0, "001001"));
    EXPECT_EQ(result(job, 0, "001001")->measurevalue, 70);
    // The first root has amount 0 and gives no result, but it uses up "001", so its child is
    // "001001" and the next root "002".
    EXPECT_FALSE(result(job, 5, "001"));
    ASSERT_TRUE(result(job, 5, "001001") && result(job, 5, "002"));
    // The roots sum to 0 + 30, so the second root's 30 is the whole.
    EXPECT_DOUBLE_EQ(result(job, 5, "002")->percent, 1.0);
    EXPECT_EQ(result(job, 5, "001001")->percent, 0) << "its parent's amount is 0";
    // Without kind-6 templates: no cost values or man-days, the version kept, the type set.
    EXPECT_TRUE(results(job, 1).isEmpty());
    EXPECT_TRUE(results(job, 4).isEmpty());
    EXPECT_EQ(job.data.matchResult->bqversion, QStringLiteral("kept"));
    EXPECT_EQ(job.data.matchResult->projecttype, 1);

    // With kind 6: a norm-number element summing 0 gives nothing, a fee element 0.
    KSingleTemplateData *t6 = kct::templateOf(&job.data, 6, QStringLiteral("N-x-y"));
    // Its detail names item 1 with amount 0. The fee element below has an empty master key, which
    // does not matter because fees are looked up by slave key; no summary exists, so its sum is 0
    // as well.
    t6->elements.append(kct::element("001001", QString(), "Z", "元/m2", QString(), QStringLiteral("定额编号")));
    detail(t6, "Z", "12", "1");
    t6->elements.append(kct::element("002", QString(), "F", "元/m2", QString(), QStringLiteral("费用项")));
    detail(t6, "F", "", "9");
    ASSERT_EQ(calculate<KNormCalculator>(job), 0);
    EXPECT_FALSE(result(job, 1, "001001"));
    ASSERT_TRUE(result(job, 1, "002"));
    EXPECT_EQ(result(job, 1, "002")->measurevalue, 0);
    EXPECT_EQ(job.data.matchResult->bqversion, QStringLiteral("x-y"));
    g_mapUnitConversion.clear();
}

} // namespace

} // namespace kcalculator_rules_test
