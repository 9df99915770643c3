// Registration bookkeeping seen from a recording host: the order of adds and removals, what a
// refusal leaves behind, the build columns and the engine path store.
#include "framework/kce4registration.h"
#include "framework/kxpcustomfunction.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "ktbengineutils.h"
#include "vasto/vastointfhash.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kce4registration_test {

// A host centre that records what it is asked and can refuse its n-th Register.
class RecordingCenter : public IKXPFunctionCenter {
public:
    // Reference counting is switched off in this fake: the object lives inside a RecordingEngine
    // on the test's stack, and no Release may delete it.
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // A refused call is counted but throws before the reference, the held entry and the log line,
    // so it leaves no "+" behind. With refuseAt = 3 the first two functions are held and the third
    // is not.
    void Register(IKXPCustomFunction *function) override
    {
        if (++registers == refuseAt)
            throw EVastoError(QStringLiteral("refused"));
        function->AddRef();
        held.push_back(function);
        log.append(QStringLiteral("+") + function->name());
    }
    // Logs the request before looking for the function, so a removal shows up as "-" even when the
    // function was refused earlier and is not held. The name is read first because the Release
    // below may free the object.
    void unregister(IKXPCustomFunction *function) override
    {
        log.append(QStringLiteral("-") + function->name());
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i] == function) {
                // Takes out only the first entry with this very pointer and gives back the one
                // reference that Register took. Leaving at once matters, as the indexes have
                // shifted after the erase.
                held.erase(held.begin() + long(i));
                function->Release();
                return;
            }
    }
    // Answers from the list a test fills in, not from what has been registered. A function added
    // here therefore never counts as present for a later row.
    bool exists(const QString &name) override { return present.contains(name); }
    IKXPCustomFunction *find(const QString &, uint8_t, uint8_t) override { return nullptr; }
    IKXPCustomFunction *findByClassName(const QString &, const QString &) override { return nullptr; }
    IKXPUnaryOperator *findUnaryOperator(const QString &, bool, IKXPNode *) override { return nullptr; }
    IKXPBinaryOperator *findBinaryOperator(const QString &, IKXPNode *, IKXPNode *) override { return nullptr; }
    IKXPFunction *findFunction(const QString &, int32_t, IKXPNodeList *) override { return nullptr; }
    IKXPFunctionList *functions() override { return nullptr; }
    bool ansiNulls() override { return true; }
    void setAnsiNulls(bool) override {}

    QStringList log;
    QStringList present;
    // Plain pointers, each with one reference taken by hand in Register and given back in
    // unregister. An empty vector at the end of a test means that adds and removals balanced.
    std::vector<IKXPCustomFunction *> held;
    int registers = 0;
    // Counted from 1, since registers is raised before the comparison; the default 0 never matches
    // and refuses nothing.
    int refuseAt = 0;
};

// Supplies only what registration asks of an engine, its function centre. The centre is a plain
// member and goes with the engine, so an engine must outlive the registrations made with it.
class RecordingEngine : public IKXPEngine {
public:
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    IKXPParser *createParser() override { return nullptr; }
    IKXPDataTypeCenter *dataTypeCenter() override { return nullptr; }
    IKXPFunctionCenter *functionCenter() override { return &center; }
    bool ansiNulls() override { return true; }
    void setAnsiNulls(bool) override {}
    IKXPFunction *createDynamicFunction(const QString &, const QString &, const QString &, int32_t, int32_t,
                                        const QString &) override
    {
        return nullptr;
    }

    RecordingCenter center;
};

// Keeps table order and repeated names, since one name may stand in several rows. The tests
// compare whole sequences, so both matter.
QStringList namesOf(KCE4Build build)
{
    QStringList names;
    for (const TKCE4FunctionRow *row : KCE4FunctionRows(build))
        names.append(QString::fromLatin1(row->Name));
    return names;
}

// Registers a full build, looks at the table kept for the engine, then removes the set and
// compares the complete log.
TEST(PluginFrameworkRegistration, RemovalGoesLastFirstAndFreesTheTable)
{
    RecordingEngine engine;
    kce4::RegisterFunctions(&engine, KCE4Build::MultiRegion);
    ASSERT_NE(kce4::RegisteredFunctions(), nullptr);
    // The table is keyed by engine, so the list found here holds this engine's functions only.
    IInterfaceList *listed = kce4::RegisteredFunctions()->GetIntfList(kce4::EngineKey(&engine));
    ASSERT_NE(listed, nullptr);
    // Equal to the number of rows because the fake centre reports no name as present; even the
    // rows meant only for hosts lacking the name are added.
    EXPECT_EQ(listed->Count(), int(KCE4FunctionRows(KCE4Build::MultiRegion).size()));
    // Gives back the reference that came with the list, before the set is removed.
    listed->Release();
    kce4::UnRegisterFunctions(&engine);
    const QStringList names = namesOf(KCE4Build::MultiRegion);
    // For rows A, B, C the expected log is +A, +B, +C, -C, -B, -A.
    QStringList expected;
    for (const QString &n : names)
        expected.append(QStringLiteral("+") + n);
    for (int i = names.size() - 1; i >= 0; --i)
        expected.append(QStringLiteral("-") + names[i]);
    EXPECT_EQ(engine.center.log, expected);
    EXPECT_TRUE(engine.center.held.empty());
    // This was the only engine registered, and with its set gone the table itself is freed.
    EXPECT_EQ(kce4::RegisteredFunctions(), nullptr);
}

// The third add is refused: two functions stay with the host, three are in the plug-in's table,
// and removal has to cope with the difference.
TEST(PluginFrameworkRegistration, ARefusedAddLeavesTheEarlierOnesAndTheExportReportsIt)
{
    RecordingEngine engine;
    engine.center.refuseAt = 3;
    // The boundary keeps the exception from coming out, so a body that never ran would look the
    // same from here. The flag tells the two apart.
    bool reached = false;
    kce4::AtBoundary("Register", [&] {
        reached = true;
        kce4::RegisterFunctions(&engine, KCE4Build::MultiRegion);
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(engine.center.held.size(), 2u);
    // The refused object is in the table, so UnRegister asks the host for it too.
    IInterfaceList *listed = kce4::RegisteredFunctions()->GetIntfList(kce4::EngineKey(&engine));
    // Three against the host's two: a function enters the table before the host is asked to take
    // it.
    EXPECT_EQ(listed->Count(), 3);
    listed->Release();
    kce4::UnRegisterFunctions(&engine);
    // Three removals follow two adds. The fake logs the request for the refused function and then
    // finds nothing to release.
    EXPECT_EQ(engine.center.log.filter(QStringLiteral("-")).size(), 3);
    EXPECT_TRUE(engine.center.held.empty());
    EXPECT_EQ(kce4::RegisteredFunctions(), nullptr);
}

// The lists below are stretches of names in table order, cut where the builds differ. Each build's
// expected sequence is then put together from them.
TEST(PluginFrameworkRegistration, EveryBuildTakesItsColumnInTableOrder)
{
    // Repeats are intended: KCE4GrossRateDetail stands five times among these twelve rows, and
    // dropping one would shift every later position.
    const QStringList head{QStringLiteral("KCE4SumProduct"),       QStringLiteral("KCE4GrossRateDetail"),
                           QStringLiteral("KCE4GrossRateDetail"),  QStringLiteral("KCE4GrossRateDetail"),
                           QStringLiteral("KCE4GrossRateByType"),  QStringLiteral("KCE4GrossRateDetail"),
                           QStringLiteral("KCE4GrossRateDetail"),  QStringLiteral("KCE4DayworkGrossRate"),
                           QStringLiteral("KCE4GrossAmountSUM"),   QStringLiteral("KCE4CheckRateNoRatio"),
                           QStringLiteral("CalcNormItemHashCode"), QStringLiteral("KCE4CalcNormItemHashCode")};
    const QStringList toValueByKey{
        QStringLiteral("KCE4MatchAddiCostRule"),  QStringLiteral("KCE4CalcAddiCost"),
        QStringLiteral("KCE4GetAddiCostByRuleID"), QStringLiteral("KCE4ResQuantityDetail"),
        QStringLiteral("KCE4MultiKeyValueArray"), QStringLiteral("KCE4SUMKeyValueArray"),
        QStringLiteral("KCE4ValueByKey")};
    // Twelve rows of head and seven of toValueByKey come before this list in the multi-region
    // build. Its first 27 names take places 20 to 46, so the regional ones begin at 47.
    const QStringList toBidCost{
        QStringLiteral("KCE4KeyValueArray"),        QStringLiteral("KCE4LMMUsageAmount"),
        QStringLiteral("KCE4NormRateArray"),        QStringLiteral("KCE4NormUsageAmountArray"),
        QStringLiteral("KCE4NormAmountArray"),      QStringLiteral("KCE4SumTradeAmount"),
        QStringLiteral("KCE4SumTradeAmountEx"),     QStringLiteral("KCE4LMMUsageAmountEx"),
        QStringLiteral("KCE4NormRateArrayEx"),      QStringLiteral("KCE4NormAmountArrayEx"),
        QStringLiteral("KCE4Multi2dKeyValueArray"), QStringLiteral("KCE4SUM2dKeyValueArray"),
        QStringLiteral("KCE4ValueBy2dKey"),         QStringLiteral("KCE42dKeyValueArray"),
        QStringLiteral("KCE4Exclude2dKeyValueArray"), QStringLiteral("KCE4BidCostDetail"),
        QStringLiteral("KCE4IndexBidCostDetail"),   QStringLiteral("KCE4BidCostByID"),
        QStringLiteral("KCE4UniqueIntArray"),       QStringLiteral("KCE4InIntArray"),
        QStringLiteral("KCE4FormatFloat"),          QStringLiteral("KCE4QuantityDetailValue"),
        QStringLiteral("KCE4MD5HashStr"),           QStringLiteral("KCE4FRound"),
        QStringLiteral("KCE4IndexBidCostDetail"),   QStringLiteral("KCE4NormLMMQuantityArray"),
        QStringLiteral("KCE4ResourceAmount"),
        // The regional entries 47 to 76.
        QStringLiteral("KCE4LMMUsageAmountWithProvince"), QStringLiteral("KCE4NormRateArrayWithProvince"),
        QStringLiteral("KCE4NormUsageAmountArrayWithProvince"), QStringLiteral("KCE4NormAmountArrayWithProvince"),
        QStringLiteral("KCE4CalcProvinceAddiCost"), QStringLiteral("KCE4GetProvinceAddiCostByRuleID"),
        QStringLiteral("CalcNormItemHashCodeWithDelimiter"), QStringLiteral("KCE4CalcNormItemHashCodeWithSupplement"),
        QStringLiteral("KCE4CalcAddiCostMandayMachineAmout"),
        QStringLiteral("KCE4GetAddiCostMandayMachineAmountByID"), QStringLiteral("KCE4CalcAddiCostQuantity"),
        QStringLiteral("KCE4GetAddiCostQuantityByID"), QStringLiteral("KCE4CalcAddiCostForZhejiang"),
        QStringLiteral("KCE4GetAddiCostByRuleIDForZhejiang"), QStringLiteral("KCE4SumAddiCostByType"),
        QStringLiteral("KCE4LMMUsageAmountForZhejiang"), QStringLiteral("KCE4BidCostDetailForZJ"),
        QStringLiteral("KCE4CalcAddiCostMandayForZhejiang"), QStringLiteral("KCE4CalcAddiCostNormAmountForZhejiang"),
        QStringLiteral("KCE4GetAddiCostNormAmountByIDForZhejiang"), QStringLiteral("KCE4LMMSpecialAmount"),
        QStringLiteral("KCE4CalcAddiCostManday"), QStringLiteral("KCE4GetAddiCostMandayByID"),
        QStringLiteral("KCE4LMMSupplement"), QStringLiteral("KCE4GetAddiNormMandayAmount"),
        QStringLiteral("KCE4BidCostDetailForShanghai"), QStringLiteral("KCE4SUMKeyHSEValueArray"),
        QStringLiteral("KCE4NormRateArrayForChongqing"), QStringLiteral("KCE4NormAmountArrayForChongqing"),
        QStringLiteral("KCE4LMMUsageAmountForChongqing")};
    // Entries 77 to 81, which the early build lacks.
    const QStringList shanxi{QStringLiteral("KCE4LMMUsageAmountForShanXi"), QStringLiteral("KCE4CalcAddiCostForShanXi"),
                             QStringLiteral("KCE4GetAddiCostByRuleIDForShanXi"),
                             QStringLiteral("KCE4NormRateArrayForShanXi"), QStringLiteral("KCE4SumProduct")};
    // Eleven names, shared by all three builds. In the multi-region build they follow place 81 and
    // take 82 to 92.
    const QStringList toShaanxi{
        QStringLiteral("CalcInterTradeRate"), QStringLiteral("TransNumToFrance"),
        QStringLiteral("KCE4CalcBudgetAddiCost"), QStringLiteral("KCE4GetBudgetAddiCostByRuleID"),
        QStringLiteral("KCE4LMMUsageAmountForPercentNorm"), QStringLiteral("KCE4CalcAddiCostMachineAdjustBalance"),
        QStringLiteral("KCE4GetAddiCostMachineAdjustBalanceByRuleID"),
        QStringLiteral("KCE4LMMUsageAmountForOSMBudgetSupplyRate"), QStringLiteral("KCE4LMMUsageAmountForHuBei"),
        QStringLiteral("KCE4NormRateArrayForHuBei"), QStringLiteral("KCE4CalcAddiCostForLabor80")};
    // Entry 93, which the early build lacks.
    const QStringList daywork{QStringLiteral("HubeiKCE4DayworkGrossRate")};
    // Places 94 and 95 of the multi-region build. The early build has them too, directly after
    // toShaanxi, as it lacks the daywork entry.
    const QStringList swc{QStringLiteral("KCE4ShaanXiGrossRateDetail"), QStringLiteral("KCE4LMMUsageAmountWithSWC")};
    // Entries 96 and 97, which the early build lacks.
    const QStringList shaanxi{QStringLiteral("KCE4ShaanxiCalcAddiCost"), QStringLiteral("KCE4ShaanxiGetAddiCostByRuleID")};
    const QStringList toGuangdong{
        QStringLiteral("KCE4NormRateArrayWithOSMPrice"), QStringLiteral("KCE4NormUsageAmountArrayWithOSMPrice"),
        QStringLiteral("KCE4MatchAddiCostRule_DealWithTaxType"), QStringLiteral("KCE4CalcAddiCost_DealWithTaxType"),
        QStringLiteral("KCE4CalcAddiCostManday_DealWithTaxType"),
        QStringLiteral("KCE4NormRateArrayForGuangDong"), QStringLiteral("KCE4NormAmountArrayForGuangdong"),
        QStringLiteral("KCE4NormRateArrayForShenzhen"), QStringLiteral("KCE4NormAmountArrayForShenzhen"),
        QStringLiteral("KCE4AddiCostSumValueByCostID")};
    // Entries 108 and 109, which the early build lacks; the scaffold fee follows them in the Gansu VAT build only.
    const QStringList guangdong{QStringLiteral("KCE4EquipmentRateDetailArray"), QStringLiteral("KCE4CalcHighIncreaseFee")};
    const QStringList scaffold{QStringLiteral("KCE4ScaffoldFeeForGuangDong")};
    // Shared by all three builds. In the multi-region build these 23 names take places 110 to 132,
    // which is why the next group starts at 133.
    const QStringList tail{
        QStringLiteral("KCE4GrossAmountDetail"), QStringLiteral("KCE4GetNormItemTitleLevel"), QStringLiteral("KCE4BidCostByID"), QStringLiteral("KEZ9LMMUsageAmount"),
        QStringLiteral("KCE4CalcNormItemHashCodeForDitie"), QStringLiteral("KCE4NormRateArrayForDitie"),
        QStringLiteral("KCE4NormAmountArrayForDitie"), QStringLiteral("KCE4NormAmountArrayForSYSH"),
        QStringLiteral("KCE4CycleCalc"), QStringLiteral("dtor"),
        QStringLiteral("KCE4CalcAddiCostWithTitleQuantity"), QStringLiteral("KCE4GetTitleQuantityAddiCostByRuleID"),
        QStringLiteral("KCE4GrossRateDetail"), QStringLiteral("KCE4IsTitleAncestor"), QStringLiteral("KPV4CalcTrafficRate"),
        QStringLiteral("KPV4LMMUsageAmount"), QStringLiteral("KPV4NormRateArray"), QStringLiteral("KPV4NormAmountArray"),
        QStringLiteral("KPV4GrossRateDetail"), QStringLiteral("KPV4TitleCodeList"),
        QStringLiteral("WordCount"), QStringLiteral("KCE4LMMUsageAmountForYunNan"),
        QStringLiteral("KCE4LMMUsageAmount_GS")};
    // Entries 133 to 137, which the early build lacks, and 138 to 141 of the multi-region build only.
    const QStringList heilongjiang{
        QStringLiteral("KCE4LMMUsageAmountForHeiLongJiang"), QStringLiteral("KCE4CalcAddiCostOnBudgetRate"),
        QStringLiteral("KCE4CalcAddiCostOnMarketRate"), QStringLiteral("KCE4GetAddiCostByRuleIDOnBudgetRate"),
        QStringLiteral("KCE4GetAddiCostByRuleIDOnMarkerRate")};
    const QStringList yunnan{QStringLiteral("KCE4CalcAddiCostForYunNan"), QStringLiteral("KCE4NormRateArrayForYunNan"),
                             QStringLiteral("KCE4NormAmountArrayForYunNan"), QStringLiteral("KCE4ResourceAmountForYunNan")};
    // Not in the multi-region build; the early build has the two names once, and the Gansu VAT
    // build has them twice, before and after toValueByKey.
    const QStringList pair{QStringLiteral("KCE4ProjectNeedListDetail"), QStringLiteral("KCE4NeedListDetail")};
    // The long middle part that the multi-region and Gansu VAT builds share, 90 names in all. The
    // early build is spelled out on its own because it skips four of these groups.
    const QStringList toGuangdongVAT =
        toBidCost + shanxi + toShaanxi + daywork + swc + shaanxi + toGuangdong + guangdong;
    // 12 + 7 + 90 + 23 + 5 + 4 gives 141 names, in line with the entry numbers noted above.
    EXPECT_EQ(namesOf(KCE4Build::MultiRegion), head + toValueByKey + toGuangdongVAT + tail + heilongjiang + yunnan);
    // 12 + 7 + 2 + 57 + 11 + 2 + 10 + 23 gives 124 names.
    EXPECT_EQ(namesOf(KCE4Build::Early), head + toValueByKey + pair + toBidCost + toShaanxi + swc + toGuangdong + tail);
    // 12 + 2 + 7 + 2 + 90 + 1 + 23 + 5 + 1 gives 143 names, the last of them found in this build
    // alone.
    EXPECT_EQ(namesOf(KCE4Build::GansuVAT), head + pair + toValueByKey + pair + toGuangdongVAT + scaffold + tail +
                                                heilongjiang + QStringList{QStringLiteral("KCE4SUMKeyHSEValueArray_2")});
    // Entry numbers may repeat but must not fall from one row to the next. Each row is compared
    // with the one just before it, so a single misplaced row is reported near its place.
    int last = 0;
    for (const TKCE4FunctionRow &row : KCE4FunctionTable()) {
        EXPECT_GE(row.Entry, last) << row.Name;
        last = row.Entry;
    }
}

// "dtor" is added only where the host's centre has none.
TEST(PluginFrameworkRegistration, AHostWithDtorGetsNoneOfThePlugins)
{
    // Runs once with a centre that lacks the name and once with one that has it. In both cases the
    // removal must leave nothing held.
    for (bool hostHasIt : {false, true}) {
        RecordingEngine engine;
        if (hostHasIt)
            engine.center.present << QStringLiteral("dtor");
        kce4::RegisterFunctions(&engine, KCE4Build::MultiRegion);
        // The list's contains compares whole entries, so only a log line that is exactly "+dtor"
        // counts.
        EXPECT_EQ(engine.center.log.contains(QStringLiteral("+dtor")), !hostHasIt);
        kce4::UnRegisterFunctions(&engine);
        EXPECT_TRUE(engine.center.held.empty());
    }
}

TEST(PluginFrameworkRegistration, TheEnginePathIsStoredAbsoluteAndAnEmptyOneClearsIt)
{
    // The variable belongs to the whole process, so its value is kept and put back at the end for
    // the tests that follow.
    const QByteArray saved = qgetenv("KTBEngine");
    const QString absolute = QDir(QStringLiteral("/tmp")).filePath(QStringLiteral("libKTBEngine.so"));
    // The dot drops out and "x/.." cancels itself, which leaves /tmp/libKTBEngine.so as the path
    // expected in the variable.
    kce4::InitEnginePath(QStringLiteral("/tmp/./x/../libKTBEngine.so"));
    EXPECT_EQ(qEnvironmentVariable("KTBEngine"), absolute);
    kce4::InitEnginePath(QString());
    // The environment stays; only the stored path goes.
    EXPECT_EQ(qEnvironmentVariable("KTBEngine"), absolute);
    SetKTBEnginePresetPath(QString());
    // A null array means the variable was not set at all, unlike one set to an empty text. It is
    // then removed again rather than left behind empty.
    if (saved.isNull())
        qunsetenv("KTBEngine");
    else
        qputenv("KTBEngine", saved);
}

} // namespace kce4registration_test
