// Each build of the plug-in loaded into a fresh engine by the engine's own loader: the names it
// adds, in the order they were added, against the function table written out here as data.
// Loading changes the whole process, so this file is a program of its own.
#include "kce4testengine.h"

#include <QStringList>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace kce4registrationtable_test {

using namespace kce4test;

struct TableRow {
    int entry;
    const char *name;
    bool early;
    bool gansuVAT;
};

// The multi-region build's table; the last two columns name the other builds that have the row.
const TableRow kTable[] = {
    {1, "KCE4SumProduct", true, true},
    {2, "KCE4GrossRateDetail", true, true},
    {3, "KCE4GrossRateDetail", true, true},
    {4, "KCE4GrossRateDetail", true, true},
    {5, "KCE4GrossRateByType", true, true},
    {6, "KCE4GrossRateDetail", true, true},
    {7, "KCE4GrossRateDetail", true, true},
    {8, "KCE4DayworkGrossRate", true, true},
    {9, "KCE4GrossAmountSUM", true, true},
    {10, "KCE4CheckRateNoRatio", true, true},
    {11, "CalcNormItemHashCode", true, true},
    {12, "KCE4CalcNormItemHashCode", true, true},
    {13, "KCE4MatchAddiCostRule", true, true},
    {14, "KCE4CalcAddiCost", true, true},
    {15, "KCE4GetAddiCostByRuleID", true, true},
    {16, "KCE4ResQuantityDetail", true, true},
    {17, "KCE4MultiKeyValueArray", true, true},
    {18, "KCE4SUMKeyValueArray", true, true},
    {19, "KCE4ValueByKey", true, true},
    {20, "KCE4KeyValueArray", true, true},
    {21, "KCE4LMMUsageAmount", true, true},
    {22, "KCE4NormRateArray", true, true},
    {23, "KCE4NormUsageAmountArray", true, true},
    {24, "KCE4NormAmountArray", true, true},
    {25, "KCE4SumTradeAmount", true, true},
    {26, "KCE4SumTradeAmountEx", true, true},
    {27, "KCE4LMMUsageAmountEx", true, true},
    {28, "KCE4NormRateArrayEx", true, true},
    {29, "KCE4NormAmountArrayEx", true, true},
    {30, "KCE4Multi2dKeyValueArray", true, true},
    {31, "KCE4SUM2dKeyValueArray", true, true},
    {32, "KCE4ValueBy2dKey", true, true},
    {33, "KCE42dKeyValueArray", true, true},
    {34, "KCE4Exclude2dKeyValueArray", true, true},
    {35, "KCE4BidCostDetail", true, true},
    {36, "KCE4IndexBidCostDetail", true, true},
    {37, "KCE4BidCostByID", true, true},
    {38, "KCE4UniqueIntArray", true, true},
    {39, "KCE4InIntArray", true, true},
    {40, "KCE4FormatFloat", true, true},
    {41, "KCE4QuantityDetailValue", true, true},
    {42, "KCE4MD5HashStr", true, true},
    {43, "KCE4FRound", true, true},
    {44, "KCE4IndexBidCostDetail", true, true},
    {45, "KCE4NormLMMQuantityArray", true, true},
    {46, "KCE4ResourceAmount", true, true},
    {47, "KCE4LMMUsageAmountWithProvince", true, true},
    {48, "KCE4NormRateArrayWithProvince", true, true},
    {49, "KCE4NormUsageAmountArrayWithProvince", true, true},
    {50, "KCE4NormAmountArrayWithProvince", true, true},
    {51, "KCE4CalcProvinceAddiCost", true, true},
    {52, "KCE4GetProvinceAddiCostByRuleID", true, true},
    {53, "CalcNormItemHashCodeWithDelimiter", true, true},
    {54, "KCE4CalcNormItemHashCodeWithSupplement", true, true},
    {55, "KCE4CalcAddiCostMandayMachineAmout", true, true},
    {56, "KCE4GetAddiCostMandayMachineAmountByID", true, true},
    {57, "KCE4CalcAddiCostQuantity", true, true},
    {58, "KCE4GetAddiCostQuantityByID", true, true},
    {59, "KCE4CalcAddiCostForZhejiang", true, true},
    {60, "KCE4GetAddiCostByRuleIDForZhejiang", true, true},
    {61, "KCE4SumAddiCostByType", true, true},
    {62, "KCE4LMMUsageAmountForZhejiang", true, true},
    {63, "KCE4BidCostDetailForZJ", true, true},
    {64, "KCE4CalcAddiCostMandayForZhejiang", true, true},
    {65, "KCE4CalcAddiCostNormAmountForZhejiang", true, true},
    {66, "KCE4GetAddiCostNormAmountByIDForZhejiang", true, true},
    {67, "KCE4LMMSpecialAmount", true, true},
    {68, "KCE4CalcAddiCostManday", true, true},
    {69, "KCE4GetAddiCostMandayByID", true, true},
    {70, "KCE4LMMSupplement", true, true},
    {71, "KCE4GetAddiNormMandayAmount", true, true},
    {72, "KCE4BidCostDetailForShanghai", true, true},
    {73, "KCE4SUMKeyHSEValueArray", true, true},
    {74, "KCE4NormRateArrayForChongqing", true, true},
    {75, "KCE4NormAmountArrayForChongqing", true, true},
    {76, "KCE4LMMUsageAmountForChongqing", true, true},
    {77, "KCE4LMMUsageAmountForShanXi", false, true},
    {78, "KCE4CalcAddiCostForShanXi", false, true},
    {79, "KCE4GetAddiCostByRuleIDForShanXi", false, true},
    {80, "KCE4NormRateArrayForShanXi", false, true},
    {81, "KCE4SumProduct", false, true},
    {82, "CalcInterTradeRate", true, true},
    {83, "TransNumToFrance", true, true},
    {84, "KCE4CalcBudgetAddiCost", true, true},
    {85, "KCE4GetBudgetAddiCostByRuleID", true, true},
    {86, "KCE4LMMUsageAmountForPercentNorm", true, true},
    {87, "KCE4CalcAddiCostMachineAdjustBalance", true, true},
    {88, "KCE4GetAddiCostMachineAdjustBalanceByRuleID", true, true},
    {89, "KCE4LMMUsageAmountForOSMBudgetSupplyRate", true, true},
    {90, "KCE4LMMUsageAmountForHuBei", true, true},
    {91, "KCE4NormRateArrayForHuBei", true, true},
    {92, "KCE4CalcAddiCostForLabor80", true, true},
    {93, "HubeiKCE4DayworkGrossRate", false, true},
    {94, "KCE4ShaanXiGrossRateDetail", true, true},
    {95, "KCE4LMMUsageAmountWithSWC", true, true},
    {96, "KCE4ShaanxiCalcAddiCost", false, true},
    {97, "KCE4ShaanxiGetAddiCostByRuleID", false, true},
    {98, "KCE4NormRateArrayWithOSMPrice", true, true},
    {99, "KCE4NormUsageAmountArrayWithOSMPrice", true, true},
    {100, "KCE4MatchAddiCostRule_DealWithTaxType", true, true},
    {101, "KCE4CalcAddiCost_DealWithTaxType", true, true},
    {102, "KCE4CalcAddiCostManday_DealWithTaxType", true, true},
    {103, "KCE4NormRateArrayForGuangDong", true, true},
    {104, "KCE4NormAmountArrayForGuangdong", true, true},
    {105, "KCE4NormRateArrayForShenzhen", true, true},
    {106, "KCE4NormAmountArrayForShenzhen", true, true},
    {107, "KCE4AddiCostSumValueByCostID", true, true},
    {108, "KCE4EquipmentRateDetailArray", false, true},
    {109, "KCE4CalcHighIncreaseFee", false, true},
    {110, "KCE4GrossAmountDetail", true, true},
    {111, "KCE4GetNormItemTitleLevel", true, true},
    {112, "KCE4BidCostByID", true, true},
    {113, "KEZ9LMMUsageAmount", true, true},
    {114, "KCE4CalcNormItemHashCodeForDitie", true, true},
    {115, "KCE4NormRateArrayForDitie", true, true},
    {116, "KCE4NormAmountArrayForDitie", true, true},
    {117, "KCE4NormAmountArrayForSYSH", true, true},
    {118, "KCE4CycleCalc", true, true},
    {119, "dtor", true, true},
    {120, "KCE4CalcAddiCostWithTitleQuantity", true, true},
    {121, "KCE4GetTitleQuantityAddiCostByRuleID", true, true},
    {122, "KCE4GrossRateDetail", true, true},
    {123, "KCE4IsTitleAncestor", true, true},
    {124, "KPV4CalcTrafficRate", true, true},
    {125, "KPV4LMMUsageAmount", true, true},
    {126, "KPV4NormRateArray", true, true},
    {127, "KPV4NormAmountArray", true, true},
    {128, "KPV4GrossRateDetail", true, true},
    {129, "KPV4TitleCodeList", true, true},
    {130, "WordCount", true, true},
    {131, "KCE4LMMUsageAmountForYunNan", true, true},
    {132, "KCE4LMMUsageAmount_GS", true, true},
    {133, "KCE4LMMUsageAmountForHeiLongJiang", false, true},
    {134, "KCE4CalcAddiCostOnBudgetRate", false, true},
    {135, "KCE4CalcAddiCostOnMarketRate", false, true},
    {136, "KCE4GetAddiCostByRuleIDOnBudgetRate", false, true},
    {137, "KCE4GetAddiCostByRuleIDOnMarkerRate", false, true},
    {138, "KCE4CalcAddiCostForYunNan", false, false},
    {139, "KCE4NormRateArrayForYunNan", false, false},
    {140, "KCE4NormAmountArrayForYunNan", false, false},
    {141, "KCE4ResourceAmountForYunNan", false, false},
};

const int kDtorEntry = 119;

// The rows the multi-region build lacks: after which entry they stand (0 for the end).
struct ExtraRow {
    int after;
    const char *name;
    bool early;
    bool gansuVAT;
};

const ExtraRow kExtras[] = {
    {12, "KCE4ProjectNeedListDetail", false, true},
    {12, "KCE4NeedListDetail", false, true},
    {19, "KCE4ProjectNeedListDetail", true, true},
    {19, "KCE4NeedListDetail", true, true},
    {109, "KCE4ScaffoldFeeForGuangDong", false, true},
    {0, "KCE4SUMKeyHSEValueArray_2", false, true},
};

enum class Build { MultiRegion, Early, GansuVAT };

QStringList expectedNames(Build build, bool hostHasDtor)
{
    const auto wanted = [build](bool early, bool gansuVAT) {
        return build == Build::MultiRegion || (build == Build::Early && early) || (build == Build::GansuVAT && gansuVAT);
    };
    const auto extrasAfter = [&](int entry, QStringList &names) {
        for (const ExtraRow &extra : kExtras)
            if (extra.after == entry && build != Build::MultiRegion && wanted(extra.early, extra.gansuVAT))
                names << QString::fromLatin1(extra.name);
    };
    QStringList names;
    for (const TableRow &row : kTable) {
        if (wanted(row.early, row.gansuVAT) && !(row.entry == kDtorEntry && hostHasDtor))
            names << QString::fromLatin1(row.name);
        extrasAfter(row.entry, names);
    }
    extrasAfter(0, names);
    return names;
}

// The centre's names, sorted: its list keeps no order of addition.
QStringList sortedNamesIn(IKXPEngine *engine)
{
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    TIntf<IKXPFunctionList> list = TIntf<IKXPFunctionList>::Adopt(center->functions());
    QStringList names;
    // Each item comes with a reference of its own.
    for (int i = 0; i < list->count(); ++i)
        names << TIntf<IKXPFunction>::Adopt(list->items(i))->name();
    names.sort();
    return names;
}

std::string joined(const QStringList &names)
{
    return names.join(QLatin1Char(',')).toStdString();
}

// The engine's centre, passed through, with the names it is given in the order they come.
class OrderCenter : public IKXPFunctionCenter {
public:
    explicit OrderCenter(IKXPFunctionCenter *real) : m_real(real) {}
    HRESULT QueryInterface(REFIID iid, void **out) override { return m_real->QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void Register(IKXPCustomFunction *function) override
    {
        m_real->Register(function);
        added << function->name();
    }
    void unregister(IKXPCustomFunction *function) override { m_real->unregister(function); }
    bool exists(const QString &name) override { return m_real->exists(name); }
    IKXPCustomFunction *find(const QString &name, uint8_t kinds, uint8_t type) override
    {
        return m_real->find(name, kinds, type);
    }
    IKXPCustomFunction *findByClassName(const QString &name, const QString &className) override
    {
        return m_real->findByClassName(name, className);
    }
    IKXPUnaryOperator *findUnaryOperator(const QString &name, bool postfix, IKXPNode *operand) override
    {
        return m_real->findUnaryOperator(name, postfix, operand);
    }
    IKXPBinaryOperator *findBinaryOperator(const QString &name, IKXPNode *left, IKXPNode *right) override
    {
        return m_real->findBinaryOperator(name, left, right);
    }
    IKXPFunction *findFunction(const QString &name, int32_t count, IKXPNodeList *params) override
    {
        return m_real->findFunction(name, count, params);
    }
    IKXPFunctionList *functions() override { return m_real->functions(); }
    bool ansiNulls() override { return m_real->ansiNulls(); }
    void setAnsiNulls(bool value) override { m_real->setAnsiNulls(value); }

    QStringList added;

private:
    IKXPFunctionCenter *m_real;
};

class OrderEngine : public IKXPEngine {
public:
    explicit OrderEngine(IKXPEngine *real)
        : m_real(real), m_center(TIntf<IKXPFunctionCenter>::Adopt(real->functionCenter())), center(m_center.get())
    {
    }
    HRESULT QueryInterface(REFIID iid, void **out) override { return m_real->QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    IKXPParser *createParser() override { return m_real->createParser(); }
    IKXPDataTypeCenter *dataTypeCenter() override { return m_real->dataTypeCenter(); }
    IKXPFunctionCenter *functionCenter() override { return &center; }
    bool ansiNulls() override { return m_real->ansiNulls(); }
    void setAnsiNulls(bool value) override { m_real->setAnsiNulls(value); }
    IKXPFunction *createDynamicFunction(const QString &name, const QString &catalog, const QString &description,
                                        int32_t a, int32_t b, const QString &text) override
    {
        return m_real->createDynamicFunction(name, catalog, description, a, b, text);
    }

private:
    IKXPEngine *m_real;
    TIntf<IKXPFunctionCenter> m_center;

public:
    OrderCenter center;
};

TIntf<IKXPEngineEx> loaderOf(IKXPEngine *engine)
{
    void *ex = nullptr;
    engine->QueryInterface(IID_IKXPEngineEx, &ex);
    return TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
}

// Takes the engine's own "dtor" out of its centre, so the plug-in's angle function goes in.
void dropDtor(IKXPEngine *engine)
{
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    while (center->exists(QStringLiteral("dtor"))) {
        TIntf<IKXPCustomFunction> dtor =
            TIntf<IKXPCustomFunction>::Adopt(center->find(QStringLiteral("dtor"), ftmFunction, 0));
        ASSERT_TRUE(dtor);
        center->unregister(dtor.get());
    }
}

const struct BuildCase {
    const char *folder;
    Build build;
    bool dropHostDtor;
    int count;
} kBuilds[] = {
    {"", Build::MultiRegion, true, 141},
    {"", Build::MultiRegion, false, 140},
    {"/plugin-early", Build::Early, true, 124},
    {"/plugin-gansuvat", Build::GansuVAT, true, 143},
};

QString libraryOf(const BuildCase &c)
{
    return QStringLiteral(KCE4_BIN_DIR "%1/libKCE4.CustomFunctions.so").arg(QLatin1String(c.folder));
}

// Each library through the engine's own loader: its names go in, and unloading (which calls
// UnRegister) leaves the centre as it was.
TEST(PluginRegistrationTable, TheEnginesLoaderAddsEachBuildsNamesAndUnloadingRestoresTheCentre)
{
    ASSERT_NE(dataEngine(), nullptr);
    for (const BuildCase &c : kBuilds) {
        SCOPED_TRACE(std::string(c.folder) + (c.dropHostDtor ? " without the host's dtor" : ""));
        TIntf<IKXPEngine> engine = newExpressionEngine();
        if (c.dropHostDtor)
            dropDtor(engine.get());
        const QStringList before = sortedNamesIn(engine.get());
        TIntf<IKXPEngineEx> loader = loaderOf(engine.get());
        ASSERT_TRUE(loader);
        KXPLibraryHandle handle = loader->loadLibrary(libraryOf(c));
        ASSERT_NE(handle, nullptr);
        QStringList expected = before + expectedNames(c.build, !c.dropHostDtor);
        expected.sort();
        EXPECT_EQ(joined(sortedNamesIn(engine.get())), joined(expected));
        EXPECT_TRUE(loader->unloadLibrary(handle));
        EXPECT_EQ(joined(sortedNamesIn(engine.get())), joined(before));
    }
}

// The order of addition, row by row, seen by a centre that passes each call on to the engine's.
TEST(PluginRegistrationTable, EachBuildRegistersTheTableRowByRowInOrder)
{
    ASSERT_NE(dataEngine(), nullptr);
    for (const BuildCase &c : kBuilds) {
        SCOPED_TRACE(std::string(c.folder) + (c.dropHostDtor ? " without the host's dtor" : ""));
        void *library = dlopen(libraryOf(c).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto doRegister = reinterpret_cast<KXPLibraryRegisterProc>(dlsym(library, "Register"));
        auto doUnRegister = reinterpret_cast<KXPLibraryRegisterProc>(dlsym(library, "UnRegister"));
        ASSERT_NE(doRegister, nullptr);
        ASSERT_NE(doUnRegister, nullptr);
        {
            TIntf<IKXPEngine> engine = newExpressionEngine();
            if (c.dropHostDtor)
                dropDtor(engine.get());
            const QStringList before = sortedNamesIn(engine.get());
            OrderEngine host(engine.get());
            doRegister(&host);
            const QStringList &added = host.center.added;
            const QStringList expected = expectedNames(c.build, !c.dropHostDtor);
            EXPECT_EQ(expected.size(), c.count);
            EXPECT_EQ(added.size(), c.count);
            for (int i = 0; i < std::max(added.size(), expected.size()); ++i)
                EXPECT_EQ(added.value(i).toStdString(), expected.value(i).toStdString()) << "row " << i + 1;
            doUnRegister(&host);
            EXPECT_EQ(joined(sortedNamesIn(engine.get())), joined(before));
        }
        dlclose(library);
    }
}

} // namespace kce4registrationtable_test
