// The comparison calculators' rules on small data sources and jobs built record by record.
#include "kcalctest.h"
#include "kpricingtest.h"
#include "kbyhand.h"

#include "calc/kcalnormal.h"
#include "calc/kcompareindexcalculator.h"
#include "calc/kcomparecalculate.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QMap>

#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcompare_rules_test {

namespace {

// Returns the first match in results order, or nullptr, so callers assert the pointer before
// reading through it. The kind here is the result's modeltype, which differs from the template's
// kind: elements of template 9 turn up under 6, those of 6 under 1 and 4, those of 5 under 2 and
// those of 7 under 0.
const KMatchResultChildRecord *find(const KMatchResult *m, int kind, const QString &code)
{
    for (const KMatchResultChildRecord *r : m->results)
        if (r->modeltype == kind && r->pbselementcode == code)
            return r;
    return nullptr;
}

// The bill hangs on its unit through bidNodeUuid and is keyed by its own fresh uuid, so two bills
// with the same code stay separate records. The returned pointer is the record held in the query
// data; a caller uses it to hang norm items below the bill.
KBQItemRecord *item(KQueryKCEData *q, const KBidnodeRecord *node, const QString &code, const QString &unit, double quantity,
                    double amount)
{
    auto *i = new KBQItemRecord;
    i->uuid = setCommonUuid();
    i->bidNodeUuid = node->uuid;
    i->code = code;
    i->unit = unit;
    i->quantity = quantity;
    i->amount = amount;
    q->billItems.insert(i->uuid, i);
    return i;
}

// Gets or creates on two levels, first the map of the kind, then the model's template in it.
// Repeated calls with the same kind and model therefore add elements to one template instead of
// replacing it.
KSingleTemplateData *templateIn(KCompareDataSource &source, int kind, const QString &model)
{
    KCompareDataSource::TemplateMap *map = source.getTemplateData(kind);
    if (!map) {
        map = new KCompareDataSource::TemplateMap;
        source.addTemplate(kind, map);
    }
    // The reference is to the map's own slot: operator[] puts a null pointer there for a new
    // model, and the assignment below fills that slot. With a plain pointer the new template would
    // never reach the map.
    KSingleTemplateData *&t = (*map)[model];
    if (!t)
        t = new KSingleTemplateData;
    return t;
}

// Builds the record through kct::element, then sets the model id and appends it, so the order of
// the calls in a case is the order of the elements in the template. The default unit is a cost per
// m2; quantity cases pass their own.
KPbElementRecord *element(KSingleTemplateData *t, const QString &model, const QString &code, const QString &dimname,
                          const QString &option, const QString &unit = QStringLiteral("元/m2"),
                          const QString &remark = QString(), const QString &measure = QString())
{
    KPbElementRecord *e = kct::element(code, dimname, option, unit, remark, measure);
    e->commonpbsmodelid = model;
    t->elements.append(e);
    return e;
}

// Runs a table of small cases, each on its own data source with one unit of model T, and then two
// shorter checks: the bill version derived from the units' styles, and the error without a data
// source.
TEST(PricingCompareRules, TheControllersStep)
{
    kpt::app();
    // build fills the source before the calculator is made and check reads the match result after
    // getData. The lambdas capture nothing, so whatever passes from one to the other goes through
    // the source or a global.
    struct Case {
        const char *name;
        std::function<void(KCompareDataSource &, KBidnodeRecord *)> build;
        std::function<void(const KMatchResult *)> check;
    } cases[] = {
        {"no templates: progress and the project fields only",
         [](KCompareDataSource &s, KBidnodeRecord *) { s.getFileData()->region = QStringLiteral("山东"); },
         [](const KMatchResult *m) {
             // A source without templates is no error: the loop below still expects 0 from getData
             // and the full row of progress values, while only the result list stays empty.
             EXPECT_TRUE(m->results.isEmpty());
             EXPECT_EQ(m->province, QStringLiteral("山东"));
             EXPECT_EQ(m->projecttype, 0);
             EXPECT_EQ(m->clientversion, g_strVersion);
             EXPECT_FALSE(m->mcisingleprojid.isEmpty());
             // The case sets no bill version. It comes from the unit that kct::unit makes with its
             // default style; the version table at the end of the test ties style 3 to this text.
             EXPECT_EQ(m->bqversion, QStringLiteral("13清单"));
         }},
        {"trade remarks on kinds 6 and 1 only",
         [](KCompareDataSource &s, KBidnodeRecord *n) {
             // One bill serves all four elements, as each has the key 01 and 0101 starts with it.
             // What differs is the template kind and the remark, so a wrong flag points at one of
             // those two.
             item(s.getQueryData(), n, QStringLiteral("0101"), QStringLiteral("m3"), 2, 10);
             element(templateIn(s, 9, "T"), "T", "001", "清单编码", "01", "元/m2", "IsTrade:1");
             element(templateIn(s, 9, "T"), "T", "002", "清单编码", "01", "元/m2", "IsTrade");
             element(templateIn(s, 6, "T"), "T", "001", "清单编码", "01", "元/m2", "IsTrade:1");
             element(templateIn(s, 5, "T"), "T", "001", "清单编码", "01", "m3", "IsTrade:1");
         },
         [](const KMatchResult *m) {
             // The assertion must come before the reads, as find may give nullptr. When it fails
             // it returns from this lambda only, and the loop goes on with the next case.
             ASSERT_TRUE(find(m, 6, "001") && find(m, 6, "002") && find(m, 1, "001") && find(m, 2, "001"));
             EXPECT_EQ(find(m, 6, "001")->tradeflag, 1);
             // The bare word IsTrade does not set the flag; it takes IsTrade:1. Kind 2 below keeps
             // 0 even with the full remark.
             EXPECT_EQ(find(m, 6, "002")->tradeflag, 0);
             EXPECT_EQ(find(m, 1, "001")->tradeflag, 1);
             EXPECT_EQ(find(m, 2, "001")->tradeflag, 0);
         }},
        {"m2 items count for an m3/m2 element only with an m2-m3 entry; two commas match every item",
         [](KCompareDataSource &s, KBidnodeRecord *n) {
             // The two bills differ in unit and in code, so the figures tell which one was
             // counted: 2 from the m2 bill, 3 from the m3 bill, 5 if both were added without
             // regard to unit.
             item(s.getQueryData(), n, QStringLiteral("0101"), QStringLiteral("m2"), 2, 10);
             item(s.getQueryData(), n, QStringLiteral("0201"), QStringLiteral("m3"), 3, 10);
             element(templateIn(s, 5, "T"), "T", "001001", "清单编码", "01", "m3/m2");
             // Splitting at the commas leaves an empty key between 09 and 08, and every code
             // starts with the empty text. Neither 09 nor 08 matches a bill here, so the result
             // can come from the empty key only.
             element(templateIn(s, 5, "T"), "T", "001002", "清单编码", "09,,08", "m3/m2");
         },
         [](const KMatchResult *m) {
             // Key 01 reaches only the m2 bill, which has no way to m3 without a conversion entry.
             // The outcome is no result at all, not a result of 0.
             EXPECT_FALSE(find(m, 2, "001001"));
             ASSERT_TRUE(find(m, 2, "001002"));
             EXPECT_EQ(find(m, 2, "001002")->measurevalue, 3);
         }},
        {"with the m2-m3 entry",
         [](KCompareDataSource &s, KBidnodeRecord *n) {
             // This writes to a global table that outlives the case, so the check has to empty it
             // again. The case before this one relies on the entry being absent.
             g_mapUnitConversion.insert(QStringLiteral("m2-m3"), 0.5);
             item(s.getQueryData(), n, QStringLiteral("0101"), QStringLiteral("m2"), 2, 10);
             element(templateIn(s, 5, "T"), "T", "001001", "清单编码", "01", "m3/m2");
         },
         [](const KMatchResult *m) {
             // Cleared ahead of the assertion, because a failing ASSERT_TRUE leaves the lambda at
             // once and the entry would then stay for later cases and tests.
             g_mapUnitConversion.clear();
             ASSERT_TRUE(find(m, 2, "001001"));
             // The quantity is multiplied by the entry: 2 m2 * 0.5 = 1 in the element's m3.
             EXPECT_EQ(find(m, 2, "001001")->measurevalue, 1);
         }},
        {"fee without rows gives 0, project info reads group commas",
         [](KCompareDataSource &s, KBidnodeRecord *n) {
             auto *info = new KIndexInfo;
             info->uuid = setCommonUuid();
             info->bidNodeUuid = n->uuid;
             // The id 4 is what the element's option "4" below selects; the value is kept as text
             // and becomes a number during the calculation.
             info->indexInfoId = 4;
             info->value = QStringLiteral("1,234.5");
             s.getQueryData()->indexInfos.insert(info->uuid, info);
             element(templateIn(s, 6, "T"), "T", "001", "费用项", "9");
             element(templateIn(s, 6, "T"), "T", "002", "工程信息", "4");
         },
         [](const KMatchResult *m) {
             ASSERT_TRUE(find(m, 1, "001") && find(m, 1, "002"));
             // A fee element with nothing to sum still leaves a record with value 0, unlike the
             // quantity element above, whose bills could not be converted and which left none.
             EXPECT_EQ(find(m, 1, "001")->measurevalue, 0);
             EXPECT_DOUBLE_EQ(find(m, 1, "002")->measurevalue, 1234.5);
         }},
        {"other codes: the bills no bill-code element took; keys claim theirs at no value; no detail, no result",
         [](KCompareDataSource &s, KBidnodeRecord *n) {
             // The amounts 100, 20 and 3 have distinct sums, so each expected value shows which
             // bills went into it.
             KQueryKCEData *q = s.getQueryData();
             item(q, n, QStringLiteral("010101"), QStringLiteral("m3"), 1, 100);
             item(q, n, QStringLiteral("010401"), QStringLiteral("m3"), 1, 20);
             item(q, n, QStringLiteral("040101"), QStringLiteral("t"), 1, 3);
             // Another unit's bill counts under its own template only.
             item(q, kct::unit(q, QStringLiteral("U")), QStringLiteral("0501"), QStringLiteral("m3"), 1, 7000);
             KSingleTemplateData *t = templateIn(s, 6, "T");
             element(t, "T", "001", "费用项", "9");
             element(t, "T", "001001", "清单编码", "0101");
             element(t, "T", "001002", "其他编码", "", "元/m2", "FBFX:1");
             element(t, "T", "001003", "其他编码", "0104", "元/m2", "FBFX:1");
             // The same as 001002 and 001005 but without the FBFX:1 remark, which makes the remark
             // the one reason for its missing result.
             element(t, "T", "001004", "其他编码", "", "元/m2");
             element(t, "T", "001005", "其他编码", "", "元/m2", "FBFX:1");
         },
         [](const KMatchResult *m) {
             ASSERT_TRUE(find(m, 1, "001001") && find(m, 1, "001002") && find(m, 1, "001003"));
             EXPECT_EQ(find(m, 1, "001001")->measurevalue, 100);
             // Elements with keys go first: 001003 claims 010401 with no value of its own, so the
             // elements without keys share what is left, 040101's 3.
             EXPECT_EQ(find(m, 1, "001003")->measurevalue, 0);
             // The remainder is not divided between the keyless elements; each gets the whole 3.
             // Had 010401 not been claimed they would show 23, and with the other unit's bill they
             // would show 7003.
             EXPECT_EQ(find(m, 1, "001002")->measurevalue, 3);
             EXPECT_EQ(find(m, 1, "001005")->measurevalue, 3);
             EXPECT_FALSE(find(m, 1, "001004")) << "an element without the detail flag";
         }},
        {"kind-5 other codes: a quantity row per bill no bill code measured, in file order, under a group",
         [](KCompareDataSource &s, KBidnodeRecord *n) {
             // The floor area is the divisor of the unit index. 100 turns quantities 4 and 5 into
             // 0.04 and 0.05, which read easily in the expected rows.
             s.getMatchResult()->floorarea = 100;
             KQueryKCEData *q = s.getQueryData();
             // Uuids against the file order, so that a walk by uuid would list them otherwise.
             const struct {
                 const char *uuid, *code, *unit, *name;
                 double quantity;
             } bills[] = {{"z1", "010101", "m3", "挖土方", 4},
                          {"y2", "010401", "m3", "砖基础", 5},
                          {"x3", "040101", "t", "钢筋", 2},
                          {"w4", "010102", "t", "挖淤泥", 3}, // 0101, but t does not convert to m3
                          {"v5", "050101", "m2", "楼地面", 7}};
             // The records are made here and not through item(), because this case needs chosen
             // uuids and a description; the description becomes the name of the listed row.
             for (const auto &b : bills) {
                 auto *i = new KBQItemRecord;
                 i->uuid = QString::fromUtf8(b.uuid);
                 i->bidNodeUuid = n->uuid;
                 i->code = QString::fromUtf8(b.code);
                 i->unit = QString::fromUtf8(b.unit);
                 i->quantity = b.quantity;
                 i->description = QString::fromUtf8(b.name);
                 q->billItems.insert(i->uuid, i);
             }
             // Another unit's bill is listed under its own template only.
             item(q, kct::unit(q, QStringLiteral("U")), QStringLiteral("060101"), QStringLiteral("m3"), 9, 1);
             KSingleTemplateData *t = templateIn(s, 5, "T");
             element(t, "T", "001", QString(), QString(), "m3/m2");
             element(t, "T", "001001", "清单编码", "0101", "m3/m2");
             // Two keys in one element: 0104 takes 010401 and 04 takes 040101. The element then
             // lists one row per bill, numbered by three digits after its own code: 001002001 and
             // 001002002.
             element(t, "T", "001002", "其他编码", "0104,04", "m3/m2", "FBFX:1");
             // Without keys it lists what is left over, and that includes 010102: key 0101 matches
             // that code, but its t could not be measured in m3, so the bill does not count as
             // taken.
             element(t, "T", "001003", "其他编码", "", "m3/m2", "FBFX:1");
             element(t, "T", "001004", "其他编码", "05", "m3/m2"); // claims 050101 but lists nothing
             element(t, "T", "001005", "其他编码", "", "m3/m2");   // no detail: nothing
         },
         [](const KMatchResult *m) {
             // The results are split into two lists so that the order within each can be compared
             // exactly. Comparing whole lists also fails on a surplus row, which single lookups
             // would miss.
             QStringList rows, groups;
             for (const KMatchResultChildRecord *r : m->results) {
                 if (r->modeltype != 2)
                     continue;
                 // A group row is told by having no measure code, no unit and value 0. Everything
                 // else is written out as one line of text, with the remark last, so the bill-code
                 // row with its empty remark ends in a blank.
                 if (r->measurecode.isEmpty() && r->unit.isEmpty() && r->measurevalue == 0)
                     groups << r->pbselementcode;
                 else
                     rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                                 .arg(r->pbselementcode, r->pbselementname, r->unit)
                                 .arg(kbyhand::digitsOf(r->measurevalue), kbyhand::digitsOf(r->unitindex), r->remark);
             }
             // 4 / 100, 5 / 100 and so on, each quantity in its bill's own unit.
             EXPECT_EQ(rows, (QStringList{"001001 元素001001 m3/m2 4 0.04 ", "001002001 砖基础 m3/m2 5 0.05 other",
                                          "001002002 钢筋 t/m2 2 0.02 other", "001003001 挖淤泥 t/m2 3 0.03 other",
                                          "001003002 楼地面 m2/m2 7 0.07 other"}));
             // 001004 appears as a group although no row stands below it, and 001005, with neither
             // key nor detail flag, does not appear. The bill 050101, which key 05 of 001004
             // matches, is among the rows of 001003.
             EXPECT_EQ(groups, (QStringList{"001", "001002", "001003", "001004"}));
         }},
        {"a nine-character labour code counts into the total, a six-character one does not",
         [](KCompareDataSource &s, KBidnodeRecord *n) {
             KQueryKCEData *q = s.getQueryData();
             KBQItemRecord *bill = item(q, n, QStringLiteral("0101"), QStringLiteral("m3"), 1, 10);
             // This norm item belongs to the bill through parentUuid and has no bidNodeUuid, so
             // the labour is reached from the matched bill downwards: bill, norm item, detail.
             auto *norm = new KNormalItemRecord;
             norm->uuid = setCommonUuid();
             norm->ownerKind = 1;
             norm->parentUuid = bill->uuid;
             q->normItems.insert(norm->uuid, norm);
             auto *d = new KLMMDetailRecord;
             d->uuid = setCommonUuid();
             d->normItemUuid = norm->uuid;
             d->isLabour = true;
             // Quantity and rate multiply into the cost: 4 days at 100 give the 400 expected as
             // othervalue1.
             d->quantity = 4;
             d->labourRate = 100;
             q->lmmDetails.insert(d->uuid, d);
             // Both elements match the one bill, so each has the same 4 days. Only the length of
             // their codes can then decide what reaches the total.
             element(templateIn(s, 6, "T"), "T", "001001001", "清单编码", "01");
             element(templateIn(s, 6, "T"), "T", "001002", "清单编码", "01");
         },
         [](const KMatchResult *m) {
             // The labour results carry the element's code without its first three characters:
             // 001001001 becomes 001001, and 001002 becomes 002.
             ASSERT_TRUE(find(m, 4, "001001") && find(m, 4, "002"));
             // The total is looked for by its name, as its code is not the subject here. If both
             // elements counted it would be 8 days and a cost of 800.
             const KMatchResultChildRecord *total = nullptr;
             for (const KMatchResultChildRecord *r : m->results)
                 if (r->modeltype == 4 && r->pbselementname == QStringLiteral("总计"))
                     total = r;
             ASSERT_TRUE(total);
             EXPECT_EQ(total->measurevalue, 4) << "only the nine-character element counts";
             EXPECT_EQ(total->othervalue1, 400);
         }},
    };
    // Source, unit and calculator are made anew for each case, so no template, bill or result
    // carries over.
    for (const Case &c : cases) {
        // The expectations sit in lambdas far from this loop; the trace adds the case's name to
        // any failure inside them.
        SCOPED_TRACE(c.name);
        KCompareDataSource source;
        KBidnodeRecord *node = kct::unit(source.getQueryData(), QStringLiteral("T"));
        c.build(source, node);
        KCompareIndexCalculator calc(&source);
        QList<int> percents;
        // Connected before getData, as the values are sent while it runs. The same five values are
        // expected of each case, whatever its templates hold.
        QObject::connect(calc.progressDelegate(), &KCompareProgressDelegate::valueChanged, [&](int v) { percents.append(v); });
        EXPECT_EQ(calc.getData(), 0);
        EXPECT_EQ(percents, (QList<int>{23, 38, 62, 77, 100}));
        c.check(source.getMatchResult());
    }

    // Bill versions over the bid nodes' styles.
    struct Styles {
        // Several styles give their versions joined by a comma, and a source without units gives
        // an empty text.
        QList<int> styles;
        const char *version;
    } versions[] = {{{2, 3}, "08清单,13清单"}, {{2}, "08清单"}, {{3}, "13清单"}, {{}, ""}};
    for (const Styles &v : versions) {
        KCompareDataSource source;
        // One unit per style, all of the same model, so the styles are the only difference between
        // the units.
        for (int style : v.styles)
            kct::unit(source.getQueryData(), QStringLiteral("T"), 12, style);
        KCompareIndexCalculator calc(&source);
        calc.getData();
        EXPECT_EQ(source.getMatchResult()->bqversion, QString::fromUtf8(v.version));
    }
    // A calculator that was given no data source ends with 6 instead of reading through a null
    // pointer.
    KCompareIndexCalculator none;
    EXPECT_EQ(none.getData(), 6);
}

// The file job's calculation counts every source kind the index page counts: project
// information and the bills no bill-code element took, for costs and quantities, as the
// controller's step does.
TEST(PricingCompareRules, TheJobDataCountsEverySourceKind)
{
    kpt::app();
    auto *job = new KThreadData;
    // The valuation type stays at its default, which leads KCompareCalculate to the bill
    // calculation. The norm tests below set 1.
    job->fileDatas.insert(QStringLiteral("a.KCE5"), new KKCEFileData);
    KBidnodeRecord *node = kct::unit(job->queryData, QStringLiteral("T"));
    // 0101 will be taken by the element with key 01 and 0401 by none, so the amounts 10 and 30
    // separate the bill-code element from the other-codes element.
    item(job->queryData, node, QStringLiteral("0101"), QStringLiteral("m3"), 1, 10);
    item(job->queryData, node, QStringLiteral("0401"), QStringLiteral("m3"), 1, 30);
    auto *info = new KIndexInfo;
    info->uuid = setCommonUuid();
    info->bidNodeUuid = node->uuid;
    info->indexInfoId = 4;
    info->value = QStringLiteral("1,200");
    job->queryData->indexInfos.insert(info->uuid, info);
    // The unit and both templates carry the model name T; that name is what brings the unit's
    // bills together with these elements.
    KSingleTemplateData *t = kct::templateOf(job, 6, QStringLiteral("T"));
    t->elements.append(kct::element(QStringLiteral("001"), QStringLiteral("工程信息"), QStringLiteral("4")));
    t->elements.append(kct::element(QStringLiteral("002"), QStringLiteral("清单编码"), QStringLiteral("01")));
    t->elements.append(kct::element(QStringLiteral("003"), QStringLiteral("其他编码"), QString(), QStringLiteral("元/m2"),
                                    QStringLiteral("FBFX:1")));
    // And the bills no bill-code element measured as quantity rows of their own.
    KSingleTemplateData *quantities = kct::templateOf(job, 5, QStringLiteral("T"));
    quantities->elements.append(kct::element(QStringLiteral("001001"), QStringLiteral("清单编码"), QStringLiteral("01"),
                                             QStringLiteral("m3/m2")));
    quantities->elements.append(kct::element(QStringLiteral("001002"), QStringLiteral("其他编码"), QString(),
                                             QStringLiteral("m3/m2"), QStringLiteral("FBFX:1")));
    auto *jobs = new KThreadDataHash;
    jobs->insert(QStringLiteral("job"), job);
    // KCompareCalculate receives only the two names and looks the job up in this global map, so
    // the job has to be registered before calculate is called.
    g_pMapCompareThreadData->insert(QStringLiteral("rules-window"), jobs);
    KCompareCalculate calc(QStringLiteral("rules-window"), QStringLiteral("job"));
    EXPECT_EQ(calc.calculate(), 0);
    ASSERT_TRUE(find(job->matchResult, 1, "001"));
    EXPECT_EQ(find(job->matchResult, 1, "001")->measurevalue, 1200);
    ASSERT_TRUE(find(job->matchResult, 1, "002"));
    EXPECT_EQ(find(job->matchResult, 1, "002")->measurevalue, 10);
    // Results of a job carry the job's uuid as project id; the generated quantity row below must
    // carry it too.
    EXPECT_EQ(find(job->matchResult, 1, "002")->mcisingleprojid, QStringLiteral("job"));
    ASSERT_TRUE(find(job->matchResult, 1, "003"));
    EXPECT_EQ(find(job->matchResult, 1, "003")->measurevalue, 30);
    ASSERT_TRUE(find(job->matchResult, 2, "001001") && find(job->matchResult, 2, "001002001"));
    EXPECT_EQ(find(job->matchResult, 2, "001001")->measurevalue, 1);
    // Bill 0401 became the first and only row below 001002. A row 001002002 would mean that 0101,
    // already measured by 001001, had been listed a second time.
    EXPECT_EQ(find(job->matchResult, 2, "001002001")->measurevalue, 1);
    EXPECT_EQ(find(job->matchResult, 2, "001002001")->mcisingleprojid, QStringLiteral("job"));
    EXPECT_FALSE(find(job->matchResult, 2, "001002002"));
    // The map holds a plain pointer, so the entry goes before the hash is deleted. The hash and
    // the job are then freed one by one.
    g_pMapCompareThreadData->remove(QStringLiteral("rules-window"));
    delete jobs;
    delete job;
}

// One job covers the norm calculation's rules: elements with and without details, parent results
// by code length, zero ancestors, labour and the trade amount. The job is handed to KCalNormal
// directly, so it needs no entry in the global map.
TEST(PricingCompareRules, TheComparisonNormCalculation)
{
    kpt::app();
    KThreadData job;
    auto *file = new KKCEFileData;
    // Marks the file as valued by norms, as the other norm test here and the norm sample do.
    file->valuationType = 1;
    job.fileDatas.insert(QStringLiteral("n.KCE5"), file);
    job.matchResult->floorarea = 0; // no floor area: no division anywhere
    job.matchResult->categorycode1 = QStringLiteral("012");
    KQueryKCEData *q = job.queryData;
    KBidnodeRecord *node = kct::unit(q, QStringLiteral("N-a"), 15);
    // The trade element's option "3" matches this id, and the unit's amount of 90 is then its
    // result.
    node->tradeId = 3;
    node->amount = 90;
    // Makes a norm item and one detail below it. The item belongs straight to the unit, with no
    // bill between them, and is found by its pair dbId and dbItemId, here 12 and the given number.
    auto norm = [&](const char *item, double quantity, double amount, double days) {
        auto *n = new KNormalItemRecord;
        n->uuid = setCommonUuid();
        n->bidNodeUuid = node->uuid;
        n->ownerKind = 1;
        n->dbId = QStringLiteral("12");
        n->dbItemId = QString::fromLatin1(item);
        n->unit = QStringLiteral("m3");
        n->quantity = quantity;
        n->amount = amount;
        q->normItems.insert(n->uuid, n);
        auto *d = new KLMMDetailRecord;
        d->uuid = setCommonUuid();
        d->normItemUuid = n->uuid;
        // With 0 days the detail is not labour, so item 2 has an amount and a quantity but
        // contributes no days.
        d->isLabour = days > 0;
        d->quantity = days;
        d->labourRate = 10;
        q->lmmDetails.insert(d->uuid, d);
    };
    norm("1", 2, 20, 3);
    norm("2", 5, 30, 0);
    // Elements and details meet at the type id: an element's option, such as A, names the details
    // to use, and their master and slave keys name the norm item. The same record goes into the
    // flat list and into the list by type id, so both views must be kept in step.
    auto detail = [](KSingleTemplateData *t, const char *type, const char *master, const char *slave) {
        auto *d = new KKMXModelDetailRecord;
        d->pbsmodeltypeid = QString::fromLatin1(type);
        d->matchmasterkey = QString::fromLatin1(master);
        d->matchslavekey = QString::fromLatin1(slave);
        t->modelDetailList.append(d);
        t->modelDetails[d->pbsmodeltypeid].append(d);
    };
    KSingleTemplateData *t6 = kct::templateOf(&job, 6, QStringLiteral("N-a"));
    t6->elements.append(kct::element("001", QString(), "F", "元/m2", QString(), "费用项"));  // a detail, no rows: 0
    detail(t6, "F", "", "9");
    t6->elements.append(kct::element("002", QString(), "G", "元/m2", QString(), "费用项"));  // no detail: none
    t6->elements.append(kct::element("003001001", QString(), "P", "元/m2", QString(), "定额编号")); // the parent, no detail
    t6->elements.append(kct::element("003001001001", QString(), "A", "元/m2", QString(), "定额编号"));
    // Follows A through: keys 12 and 1 give the first norm item, whose amount of 20 becomes the
    // cost and whose 3 days become the labour.
    detail(t6, "A", "12", "1");
    t6->elements.append(kct::element("004001001", QString(), "B", "元/m2", QString(), "定额编号"));
    detail(t6, "B", "12", "2");
    KSingleTemplateData *t5 = kct::templateOf(&job, 5, QStringLiteral("N-a"));
    t5->elements.append(kct::element("005", QString(), "R", "m3"));
    t5->elements.append(kct::element("005001", QString(), "S", "m3"));
    // Only this last code of the chain has a detail. 005 and 005001 can therefore get a result
    // only as its ancestors.
    t5->elements.append(kct::element("005001001", QString(), "Q", "m3/m2"));
    detail(t5, "Q", "12", "2");
    KSingleTemplateData *t7 = kct::templateOf(&job, 7, QStringLiteral("N-a"));
    auto *trade = kct::element("001001", QString(), "3");
    // kct::element leaves the model id to the caller, and the element helper above, which would
    // set it, works on a data source's template.
    trade->commonpbsmodelid = QStringLiteral("N-a");
    trade->otherdim = QStringLiteral("DBID:x:12,15");
    t7->elements.append(trade);

    KCalNormal calc(QStringLiteral("norm-job"), &job);
    ASSERT_EQ(calc.calculate(), 0);
    const KMatchResult *m = job.matchResult;
    ASSERT_TRUE(find(m, 1, "001"));
    EXPECT_EQ(find(m, 1, "001")->measurevalue, 0);
    EXPECT_FALSE(find(m, 1, "002"));
    // Twelve characters: one parent result with the sum below it; nine characters: no parent.
    ASSERT_TRUE(find(m, 1, "003001001"));
    // The parent has no detail of its own; its 20 is the sum below it, from the single child
    // 003001001001.
    EXPECT_EQ(find(m, 1, "003001001")->measurevalue, 20);
    EXPECT_FALSE(find(m, 1, "004001"));
    // Kind 5: zero results for every missing ancestor up to the root.
    ASSERT_TRUE(find(m, 2, "005001001"));
    EXPECT_EQ(find(m, 2, "005001001")->measurevalue, 5);
    ASSERT_TRUE(find(m, 2, "005001") && find(m, 2, "005"));
    EXPECT_EQ(find(m, 2, "005")->measurevalue, 0);
    // Labour in "工日/m" for category 012; the trade amount through ":12,15".
    ASSERT_TRUE(find(m, 4, "001001001") && find(m, 4, "001001"));
    // As for bills, the first three characters of the code are dropped: 003001001001 gives
    // 001001001 with item 1's 3 days.
    EXPECT_EQ(find(m, 4, "001001001")->measurevalue, 3);
    EXPECT_EQ(find(m, 4, "001001")->measurevalue, 3) << "the parent of a twelve-character code";
    EXPECT_EQ(find(m, 4, "001001001")->unit, QStringLiteral("工日/m"));
    // With a floor area of 0 the index stays 0; the 3 days are not divided by it.
    EXPECT_EQ(find(m, 4, "001001001")->unitindex, 0);
    ASSERT_TRUE(find(m, 0, "001001"));
    EXPECT_EQ(find(m, 0, "001001")->measurevalue, 90);
    EXPECT_EQ(m->bqversion, QStringLiteral("a"));
}

// Kind 5: the zero results above a matched code stop at the first ancestor that has a value, and
// pass over an ancestor that no element carries. Codes of four characters are the only ones
// whose valued ancestor does not make its own parent's zero result.
TEST(PricingCompareRules, ZeroAncestorsStopAtTheFirstValue)
{
    kpt::app();
    KThreadData job;
    auto *file = new KKCEFileData;
    file->valuationType = 1;
    job.fileDatas.insert(QStringLiteral("n.KCE5"), file);
    KQueryKCEData *q = job.queryData;
    KBidnodeRecord *node = kct::unit(q, QStringLiteral("N-z"), 15);
    KSingleTemplateData *t5 = kct::templateOf(&job, 5, QStringLiteral("N-z"));
    // Makes an element that has a value: the given letter is at once its option, the detail's type
    // id, the slave key and the norm item's id. A letter of its own for each code keeps the items
    // apart, so each value is exactly 2.
    auto valued = [&](const char *code, const char *item) {
        t5->elements.append(kct::element(code, QString(), QString::fromLatin1(item), "m3"));
        auto *d = new KKMXModelDetailRecord;
        d->pbsmodeltypeid = QString::fromLatin1(item);
        d->matchmasterkey = QStringLiteral("12");
        d->matchslavekey = QString::fromLatin1(item);
        t5->modelDetailList.append(d);
        t5->modelDetails[d->pbsmodeltypeid].append(d);
        auto *n = new KNormalItemRecord;
        n->uuid = setCommonUuid();
        n->bidNodeUuid = node->uuid;
        n->dbId = QStringLiteral("12");
        n->dbItemId = QString::fromLatin1(item);
        n->unit = QStringLiteral("m3");
        n->quantity = 2;
        q->normItems.insert(n->uuid, n);
    };
    // No detail has the type id "none", so such an element gets a result only if the walk up from
    // a valued code makes one.
    auto plain = [&](const char *code) { t5->elements.append(kct::element(code, QString(), QStringLiteral("none"), "m3")); };
    // 5 <- 5001 (valued) <- 5001001 <- 5001001001 (valued): the walk stops at 5001, so 5 gets nothing.
    plain("5");
    // The walk drops three characters at a time: 5001001001, then 5001001, which gets a zero, then
    // 5001, which has a value and ends it.
    valued("5001", "a");
    plain("5001001");
    valued("5001001001", "b");
    // 6 <- 6001 (no element) <- 6001001 <- 6001001001 (valued): 6 gets its zero result.
    plain("6");
    plain("6001001");
    valued("6001001001", "c");

    KCalNormal calc(QStringLiteral("zero-job"), &job);
    ASSERT_EQ(calc.calculate(), 0);
    QMap<QString, double> got;
    for (const KMatchResultChildRecord *r : job.matchResult->results)
        if (r->modeltype == 2) {
            // Checked before the insert, because QMap would silently replace an earlier entry and
            // a code reported twice would go unnoticed.
            EXPECT_FALSE(got.contains(r->pbselementcode)) << r->pbselementcode.toStdString();
            got.insert(r->pbselementcode, r->measurevalue);
        }
    // The whole map is compared, so the codes that must be absent are tested as well: 5, above the
    // stop, and 6001, which no element carries.
    EXPECT_EQ(got, (QMap<QString, double>{{"5001", 2}, {"5001001", 0}, {"5001001001", 2}, {"6", 0}, {"6001001", 0},
                                          {"6001001001", 2}}));
}

} // namespace

} // namespace kcompare_rules_test
