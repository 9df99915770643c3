/*
 * Decides which pricing functions each build of the library offers and how an object of each is
 * made. One constant table holds a row per offer: a number, the function's name, the class name,
 * the set of builds that have it, a factory and a flag. A caller names its build, the build
 * becomes a single bit, and the rows whose set holds that bit come back in table order as pointers
 * into the table. Nothing is constructed by the selection itself; an object appears when a row's
 * factory is called.
 */
#include "framework/kce4functiontable.h"

#include "functions/kce42dkeyvaluearrayfunctions.h"
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4bidcostfunctions.h"
#include "functions/kce4chongqingfunctions.h"
#include "functions/kce4electricpowerfunctions.h"
#include "functions/kce4foreigntradefunctions.h"
#include "functions/kce4fujiangansufunctions.h"
#include "functions/kce4grossratefunctions.h"
#include "functions/kce4guangdongfunctions.h"
#include "functions/kce4hebeifunctions.h"
#include "functions/kce4henanfunctions.h"
#include "functions/kce4hubeifunctions.h"
#include "functions/kce4jiangsujiangxifunctions.h"
#include "functions/kce4keyvaluearrayfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4metrofunctions.h"
#include "functions/kce4miscfunctions.h"
#include "functions/kce4normitemhashfunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "functions/kce4petrochemicalfunctions.h"
#include "functions/kce4provisionalfunctions.h"
#include "functions/kce4railwayfunctions.h"
#include "functions/kce4shaanxifunctions.h"
#include "functions/kce4shandongfunctions.h"
#include "functions/kce4shanghaifunctions.h"
#include "functions/kce4shanxifunctions.h"
#include "functions/kce4summaryfunctions.h"
#include "functions/kce4tianjinfunctions.h"
#include "functions/kce4xinjiangfunctions.h"
#include "functions/kce4yunnanheilongjiangfunctions.h"
#include "functions/kce4zhejiangfunctions.h"

namespace {

// Each class gets its own instantiation, which gives the table factories of one signature although
// the classes differ. The centre parameter is unnamed because these classes are built without
// arguments; it is there so that the signature agrees with MakeDtor. The new object has to convert
// to TKXPFunctionBase *, so a row naming an unsuitable class fails to compile. Rows that name the
// same class, such as 3, 4 and 122, share one instantiation, yet every call of it asks for an
// object of its own.
template <class T>
TKXPFunctionBase *Make(IKXPFunctionCenter *)
{
    // Nothing here keeps the object or releases it: the raw pointer goes straight to whoever
    // called the factory.
    return TVastoRefCntIntfObject::New<T>();
}

// The one factory that uses its argument: TKCE4dtorFunc is constructed with the function centre,
// so Make, which passes nothing, cannot build it. Row 119 is its only user and also the only row
// whose last field is true. The two belong together, because that row depends on what the centre
// already holds, while the other rows are built without regard to it.
TKXPFunctionBase *MakeDtor(IKXPFunctionCenter *center)
{
    return TVastoRefCntIntfObject::New<TKCE4dtorFunc>(center);
}

// Turns the build's enumerator into the bit used in the rows' Builds sets. The enumerator's own
// number cannot serve as a mask: the multi-region build is number 0, and 0 combined with any set
// by & gives 0, so that build would match no row. For the Gansu VAT build the result is
// kInGansuVAT, which matches a row marked kInEarly | kInGansuVAT as well as one marked kInGansuVAT
// alone.
uint8_t MaskOf(KCE4Build build)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a build is added. Such a build needs a bit of its own, a case here and its bit in
    // the rows it should offer; without the case it would be given the multi-region selection.
    switch (build) {
    case KCE4Build::Early:
        return kInEarly;
    case KCE4Build::GansuVAT:
        return kInGansuVAT;
    // Listed although it only leaves the switch, so that every one of the three builds is named
    // and the return below serves as its answer.
    case KCE4Build::MultiRegion:
        break;
    }
    // Reached by the multi-region build and by any number that is none of the three. The exports
    // turn the KCE4_BUILD macro into the enumeration with a plain cast, which does not check the
    // range, so a library compiled with the number 3 would select the multi-region rows.
    return kInMultiRegion;
}

} // namespace

// The first column is not a key: 12 and 19 each stand on three rows, 109 and 141 on two. Function
// names repeat too, for example KCE4SumProduct on rows 1 and 81 and KCE4GrossRateDetail on six
// rows, and so do class names. Code that looks for one particular row therefore needs more than
// one of these fields. The same number can also mean different functions in different builds: 141
// is KCE4ResourceAmountForYunNan in the multi-region build and KCE4SUMKeyHSEValueArray_2 in the
// Gansu VAT build, and the early build has no row 141.
const std::vector<TKCE4FunctionRow> &KCE4FunctionTable()
{
    // Built once, on the first call, and constant from then on; the language makes that first call
    // safe for several threads at once. Since the vector never grows or moves its rows, their
    // addresses stay good for as long as the library is loaded. The class name is plain text
    // beside the factory and the compiler does not compare the two, so a renamed or replaced class
    // has to be changed in both places. A new row also needs its class's header among the includes
    // above, and its position decides where it comes in every selection.
    static const std::vector<TKCE4FunctionRow> rows = {
        {1, "KCE4SumProduct", "TKCE4SumProductFunc", kInAll, Make<TKCE4SumProductFunc>, false},
        {2, "KCE4GrossRateDetail", "TKCE4GrossRateDetailFunc", kInAll, Make<TKCE4GrossRateDetailFunc>, false},
        {3, "KCE4GrossRateDetail", "TKCE4GrossRateByMeasureItemRate", kInAll, Make<TKCE4GrossRateByMeasureItemRate>,
         false},
        {4, "KCE4GrossRateDetail", "TKCE4GrossRateByMeasureItemRate", kInAll, Make<TKCE4GrossRateByMeasureItemRate>,
         false},
        {5, "KCE4GrossRateByType", "TKCE4GrossRateByTypeFunc", kInAll, Make<TKCE4GrossRateByTypeFunc>, false},
        {6, "KCE4GrossRateDetail", "TKCE4GrossRateByNormItemRate", kInAll, Make<TKCE4GrossRateByNormItemRate>, false},
        {7, "KCE4GrossRateDetail", "TKCE4GrossRateByNormItemUsage", kInAll, Make<TKCE4GrossRateByNormItemUsage>, false},
        {8, "KCE4DayworkGrossRate", "TKCE4DayWorkGrossRateFunc", kInAll, Make<TKCE4DayWorkGrossRateFunc>, false},
        {9, "KCE4GrossAmountSUM", "TKCE4GrossAmountSUMFunc", kInAll, Make<TKCE4GrossAmountSUMFunc>, false},
        {10, "KCE4CheckRateNoRatio", "TKCE4CheckRateNoRatioFunc", kInAll, Make<TKCE4CheckRateNoRatioFunc>, false},
        {11, "CalcNormItemHashCode", "TKCE4CalcNormItemHashCodeFunc", kInAll, Make<TKCE4CalcNormItemHashCodeFunc>, false},
        {12, "KCE4CalcNormItemHashCode", "TKCE4CalcNormItemHashCodeFunc2", kInAll, Make<TKCE4CalcNormItemHashCodeFunc2>,
         false},
        // The norm-list pair of the Gansu VAT build.
        {12, "KCE4ProjectNeedListDetail", "TKCE4NeedListDetailFunc", kInGansuVAT, Make<TKCE4NeedListDetailFunc>, false},
        {12, "KCE4NeedListDetail", "TKCE4NeedListDetailFuncOld", kInGansuVAT, Make<TKCE4NeedListDetailFuncOld>, false},
        {13, "KCE4MatchAddiCostRule", "TKCE4MatchAddiCostRuleFunc", kInAll, Make<TKCE4MatchAddiCostRuleFunc>, false},
        {14, "KCE4CalcAddiCost", "TKCE4CalcAddiCostFunc", kInAll, Make<TKCE4CalcAddiCostFunc>, false},
        {15, "KCE4GetAddiCostByRuleID", "TKCE4GetAddiCostByRuleIDFunc", kInAll, Make<TKCE4GetAddiCostByRuleIDFunc>,
         false},
        {16, "KCE4ResQuantityDetail", "TKCE4ResQuantityDetailFunc", kInAll, Make<TKCE4ResQuantityDetailFunc>, false},
        {17, "KCE4MultiKeyValueArray", "TKCE4MultiKeyValueArrayFunc", kInAll, Make<TKCE4MultiKeyValueArrayFunc>, false},
        {18, "KCE4SUMKeyValueArray", "TKCE4SumKeyValueArrayFunc", kInAll, Make<TKCE4SumKeyValueArrayFunc>, false},
        {19, "KCE4ValueByKey", "TKCE4ValueByKeyFunc", kInAll, Make<TKCE4ValueByKeyFunc>, false},
        {19, "KCE4ProjectNeedListDetail", "TKCE4NeedListDetailFunc", kInEarly | kInGansuVAT,
         Make<TKCE4NeedListDetailFunc>, false},
        {19, "KCE4NeedListDetail", "TKCE4NeedListDetailFuncOld", kInEarly | kInGansuVAT, Make<TKCE4NeedListDetailFuncOld>,
         false},
        {20, "KCE4KeyValueArray", "TKCE4KCE4KeyValueArrayFunc", kInAll, Make<TKCE4KCE4KeyValueArrayFunc>, false},
        {21, "KCE4LMMUsageAmount", "TKCE4LMMUsageAmountFunc", kInAll, Make<TKCE4LMMUsageAmountFunc>, false},
        {22, "KCE4NormRateArray", "TKCE4NormRateFunc", kInAll, Make<TKCE4NormRateFunc>, false},
        {23, "KCE4NormUsageAmountArray", "TKCE4NormUsageAmountFunc", kInAll, Make<TKCE4NormUsageAmountFunc>, false},
        {24, "KCE4NormAmountArray", "TKCE4NormAmountFunc", kInAll, Make<TKCE4NormAmountFunc>, false},
        {25, "KCE4SumTradeAmount", "TKCE4SumTradeAmountFunc", kInAll, Make<TKCE4SumTradeAmountFunc>, false},
        {26, "KCE4SumTradeAmountEx", "TKCE4SumTradeAmountFuncEx", kInAll, Make<TKCE4SumTradeAmountFuncEx>, false},
        {27, "KCE4LMMUsageAmountEx", "TKCE4LMMUsageAmountExFunc", kInAll, Make<TKCE4LMMUsageAmountExFunc>, false},
        {28, "KCE4NormRateArrayEx", "TKCE4NormRateExFunc", kInAll, Make<TKCE4NormRateExFunc>, false},
        {29, "KCE4NormAmountArrayEx", "TKCE4NormAmountExFunc", kInAll, Make<TKCE4NormAmountExFunc>, false},
        {30, "KCE4Multi2dKeyValueArray", "TKCE4Multi2dKeyValueArrayFunc", kInAll, Make<TKCE4Multi2dKeyValueArrayFunc>,
         false},
        {31, "KCE4SUM2dKeyValueArray", "TKCE4Sum2dKeyValueArrayFunc", kInAll, Make<TKCE4Sum2dKeyValueArrayFunc>, false},
        {32, "KCE4ValueBy2dKey", "TKCE4ValueBy2dKeyFunc", kInAll, Make<TKCE4ValueBy2dKeyFunc>, false},
        {33, "KCE42dKeyValueArray", "TKCE4KCE42dKeyValueArrayFunc", kInAll, Make<TKCE4KCE42dKeyValueArrayFunc>, false},
        {34, "KCE4Exclude2dKeyValueArray", "TKCE4Exclude2dKeyValueArrayFunc", kInAll,
         Make<TKCE4Exclude2dKeyValueArrayFunc>, false},
        {35, "KCE4BidCostDetail", "TKCE4BidCostDetailFunc", kInAll, Make<TKCE4BidCostDetailFunc>, false},
        {36, "KCE4IndexBidCostDetail", "TKCE4BidIndexCostDetail", kInAll, Make<TKCE4BidIndexCostDetail>, false},
        {37, "KCE4BidCostByID", "TKCE4BidCostByIDFunc", kInAll, Make<TKCE4BidCostByIDFunc>, false},
        {38, "KCE4UniqueIntArray", "TKCE4UniqueIntArrayFunc", kInAll, Make<TKCE4UniqueIntArrayFunc>, false},
        {39, "KCE4InIntArray", "TKCE4InIntArrayFunc", kInAll, Make<TKCE4InIntArrayFunc>, false},
        {40, "KCE4FormatFloat", "TKCE4FormatFloatFunc", kInAll, Make<TKCE4FormatFloatFunc>, false},
        {41, "KCE4QuantityDetailValue", "TKCE4QuantityDetailValueFunc", kInAll, Make<TKCE4QuantityDetailValueFunc>,
         false},
        {42, "KCE4MD5HashStr", "TKCE4MD5HashStrFunc", kInAll, Make<TKCE4MD5HashStrFunc>, false},
        {43, "KCE4FRound", "TKCE4FRoundFunc", kInAll, Make<TKCE4FRoundFunc>, false},
        // A second object of the same class; the host may refuse it as a repeated name.
        {44, "KCE4IndexBidCostDetail", "TKCE4BidIndexCostDetail", kInAll, Make<TKCE4BidIndexCostDetail>, false},
        {45, "KCE4NormLMMQuantityArray", "TKCE4NormLMMQuantityArray", kInAll, Make<TKCE4NormLMMQuantityArray>, false},
        {46, "KCE4ResourceAmount", "TKCE4ResourceAmount", kInAll, Make<TKCE4ResourceAmount>, false},
        {47, "KCE4LMMUsageAmountWithProvince", "TKCE4LMMUsageAmountWithProvinceFunc", kInAll, Make<TKCE4LMMUsageAmountWithProvinceFunc>, false},
        {48, "KCE4NormRateArrayWithProvince", "TKCE4NormRateWithProvinceFunc", kInAll, Make<TKCE4NormRateWithProvinceFunc>, false},
        {49, "KCE4NormUsageAmountArrayWithProvince", "TKCE4NormUsageAmountWithProvinceFunc", kInAll, Make<TKCE4NormUsageAmountWithProvinceFunc>, false},
        {50, "KCE4NormAmountArrayWithProvince", "TKCE4NormAmountWithProvinceFunc", kInAll, Make<TKCE4NormAmountWithProvinceFunc>, false},
        {51, "KCE4CalcProvinceAddiCost", "TKCE4CalcAddiCostWithProvinceFunc", kInAll, Make<TKCE4CalcAddiCostWithProvinceFunc>, false},
        {52, "KCE4GetProvinceAddiCostByRuleID", "TKCE4GetAddiCostByRuleIDProvinceFunc", kInAll, Make<TKCE4GetAddiCostByRuleIDProvinceFunc>, false},
        {53, "CalcNormItemHashCodeWithDelimiter", "TKCE4CalcNormItemHashCodeFunc3", kInAll,
         Make<TKCE4CalcNormItemHashCodeFunc3>, false},
        {54, "KCE4CalcNormItemHashCodeWithSupplement", "TKCE4TianjinCalcNormItemHashCodeWithFunc", kInAll, Make<TKCE4TianjinCalcNormItemHashCodeWithFunc>, false},
        {55, "KCE4CalcAddiCostMandayMachineAmout", "TKCE4CalcAddiCostMandayMachineAmountFunc", kInAll,
         Make<TKCE4CalcAddiCostMandayMachineAmountFunc>, false},
        {56, "KCE4GetAddiCostMandayMachineAmountByID", "TKCE4GetAddiCostMandayMachineAmountByIDFunc", kInAll,
         Make<TKCE4GetAddiCostMandayMachineAmountByIDFunc>, false},
        {57, "KCE4CalcAddiCostQuantity", "TKCE4CalcAddiCostQuantityFunc", kInAll, Make<TKCE4CalcAddiCostQuantityFunc>,
         false},
        {58, "KCE4GetAddiCostQuantityByID", "TKCE4GetAddiCostQuantityByIDFunc", kInAll,
         Make<TKCE4GetAddiCostQuantityByIDFunc>, false},
        {59, "KCE4CalcAddiCostForZhejiang", "TKCE4ZhejiangCalcAddiCostFunc", kInAll, Make<TKCE4ZhejiangCalcAddiCostFunc>,
         false},
        {60, "KCE4GetAddiCostByRuleIDForZhejiang", "TKCE4ZhejiangGetAddiCostByRuleIDFunc", kInAll,
         Make<TKCE4ZhejiangGetAddiCostByRuleIDFunc>, false},
        {61, "KCE4SumAddiCostByType", "TKCE4ZhejiangSumAddiCostByTypeFunc", kInAll,
         Make<TKCE4ZhejiangSumAddiCostByTypeFunc>, false},
        {62, "KCE4LMMUsageAmountForZhejiang", "TKCE4ZhejiangLMMUsageAmountFunc", kInAll,
         Make<TKCE4ZhejiangLMMUsageAmountFunc>, false},
        {63, "KCE4BidCostDetailForZJ", "TKCE4ZhejaingBidCostDetailFunc", kInAll, Make<TKCE4ZhejaingBidCostDetailFunc>,
         false},
        {64, "KCE4CalcAddiCostMandayForZhejiang", "TKCE4CalcAddiCostMandayForZhejiangFunc", kInAll,
         Make<TKCE4CalcAddiCostMandayForZhejiangFunc>, false},
        {65, "KCE4CalcAddiCostNormAmountForZhejiang", "TKCE4CalcAddiCostNormAmountForZhejiangFunc", kInAll,
         Make<TKCE4CalcAddiCostNormAmountForZhejiangFunc>, false},
        {66, "KCE4GetAddiCostNormAmountByIDForZhejiang", "TKCE4GetAddiCostNormAmountByIDForZhejiangFunc", kInAll,
         Make<TKCE4GetAddiCostNormAmountByIDForZhejiangFunc>, false},
        {67, "KCE4LMMSpecialAmount", "TKCE4XinJiangLMMSpecialAmountFunc", kInAll, Make<TKCE4XinJiangLMMSpecialAmountFunc>, false},
        {68, "KCE4CalcAddiCostManday", "TKCE4CalcAddiCostMandayFunc", kInAll, Make<TKCE4CalcAddiCostMandayFunc>, false},
        {69, "KCE4GetAddiCostMandayByID", "TKCE4GetAddiCostMandayByIDFunc", kInAll, Make<TKCE4GetAddiCostMandayByIDFunc>, false},
        {70, "KCE4LMMSupplement", "TKCE4TianjinLMMSupplementFunc", kInAll, Make<TKCE4TianjinLMMSupplementFunc>, false},
        {71, "KCE4GetAddiNormMandayAmount", "TKCE4GetAddiNormMandayAmoutFunc", kInAll, Make<TKCE4GetAddiNormMandayAmoutFunc>, false},
        {72, "KCE4BidCostDetailForShanghai", "TKCE4BidCostDetailFuncForShanghai", kInAll,
         Make<TKCE4BidCostDetailFuncForShanghai>, false},
        {73, "KCE4SUMKeyHSEValueArray", "TKCE4SumKeyHSEValueArrayFunc", kInAll, Make<TKCE4SumKeyHSEValueArrayFunc>, false},
        {74, "KCE4NormRateArrayForChongqing", "TKCE4NormRateFuncForChongqing", kInAll, Make<TKCE4NormRateFuncForChongqing>, false},
        {75, "KCE4NormAmountArrayForChongqing", "TKCE4NormAmountFuncForChongqing", kInAll, Make<TKCE4NormAmountFuncForChongqing>, false},
        {76, "KCE4LMMUsageAmountForChongqing", "TKCE4LMMUsageAmountFuncForChongqing", kInAll, Make<TKCE4LMMUsageAmountFuncForChongqing>, false},
        {77, "KCE4LMMUsageAmountForShanXi", "TKCE4LMMUsageAmountFuncForShanXi", kInMultiRegion | kInGansuVAT, Make<TKCE4LMMUsageAmountFuncForShanXi>, false},
        {78, "KCE4CalcAddiCostForShanXi", "TKCE4CalcAddiCostFuncForShanXi", kInMultiRegion | kInGansuVAT, Make<TKCE4CalcAddiCostFuncForShanXi>, false},
        {79, "KCE4GetAddiCostByRuleIDForShanXi", "TKCE4GetAddiCostByRuleIDFuncfForShanXi", kInMultiRegion | kInGansuVAT, Make<TKCE4GetAddiCostByRuleIDFuncfForShanXi>, false},
        {80, "KCE4NormRateArrayForShanXi", "TKCE4NormRateForShanXiFunc", kInMultiRegion | kInGansuVAT, Make<TKCE4NormRateForShanXiFunc>, false},
        {81, "KCE4SumProduct", "TKCE4SumProductFuncChongqing", kInMultiRegion | kInGansuVAT, Make<TKCE4SumProductFuncChongqing>, false},
        {82, "CalcInterTradeRate", "TCalcInterTradeRateFunc", kInAll, Make<TCalcInterTradeRateFunc>, false},
        {83, "TransNumToFrance", "TTransToFranceFunc", kInAll, Make<TTransToFranceFunc>, false},
        {84, "KCE4CalcBudgetAddiCost", "TKCE4CalcAddiCostByBudgetRateFunc", kInAll, Make<TKCE4CalcAddiCostByBudgetRateFunc>, false},
        {85, "KCE4GetBudgetAddiCostByRuleID", "TKCE4GetBudgetAddiCostByRuleIDFunc", kInAll, Make<TKCE4GetBudgetAddiCostByRuleIDFunc>, false},
        {86, "KCE4LMMUsageAmountForPercentNorm", "TKCE4LMMUsageAmountForPercentNormFunc", kInAll, Make<TKCE4LMMUsageAmountForPercentNormFunc>, false},
        {87, "KCE4CalcAddiCostMachineAdjustBalance", "TKCE4CalcAddiCostMachineAdjustBalanceFunc", kInAll, Make<TKCE4CalcAddiCostMachineAdjustBalanceFunc>, false},
        {88, "KCE4GetAddiCostMachineAdjustBalanceByRuleID", "TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc", kInAll, Make<TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc>, false},
        {89, "KCE4LMMUsageAmountForOSMBudgetSupplyRate", "TKCE4LMMUsageAmountForOSMBudgetSupplyRateFunc", kInAll, Make<TKCE4LMMUsageAmountForOSMBudgetSupplyRateFunc>, false},
        {90, "KCE4LMMUsageAmountForHuBei", "TKCE4LMMUsageAmountFunc_HuBei", kInAll, Make<TKCE4LMMUsageAmountFunc_HuBei>, false},
        {91, "KCE4NormRateArrayForHuBei", "TKCE4NormRateForHuBeiFunc", kInAll, Make<TKCE4NormRateForHuBeiFunc>, false},
        {92, "KCE4CalcAddiCostForLabor80", "TKCE4CalcAddiCostForHuBeiLabor80Func", kInAll, Make<TKCE4CalcAddiCostForHuBeiLabor80Func>, false},
        {93, "HubeiKCE4DayworkGrossRate", "TKCE4HubeiDayWorkGrossRateFunc", kInMultiRegion | kInGansuVAT, Make<TKCE4HubeiDayWorkGrossRateFunc>, false},
        {94, "KCE4ShaanXiGrossRateDetail", "TKCE4ShaanXiGrossRateByBQItemFunc", kInAll, Make<TKCE4ShaanXiGrossRateByBQItemFunc>, false},
        {95, "KCE4LMMUsageAmountWithSWC", "TKCE4LMMUsageAmountWithSWCFunc", kInAll, Make<TKCE4LMMUsageAmountWithSWCFunc>, false},
        {96, "KCE4ShaanxiCalcAddiCost", "TKCE4ShaanxiCalcAddiCostFunc", kInMultiRegion | kInGansuVAT, Make<TKCE4ShaanxiCalcAddiCostFunc>, false},
        {97, "KCE4ShaanxiGetAddiCostByRuleID", "TKCE4ShaanxiGetAddiCostByRuleIDFunc", kInMultiRegion | kInGansuVAT, Make<TKCE4ShaanxiGetAddiCostByRuleIDFunc>, false},
        {98, "KCE4NormRateArrayWithOSMPrice", "TKCE4NormRateWithOSPriceFunc", kInAll, Make<TKCE4NormRateWithOSPriceFunc>, false},
        {99, "KCE4NormUsageAmountArrayWithOSMPrice", "TKCE4NormUsageAmountWithOSPriceFunc", kInAll, Make<TKCE4NormUsageAmountWithOSPriceFunc>, false},
        {100, "KCE4MatchAddiCostRule_DealWithTaxType", "TKCE4MatchAddiCostRuleFunc_DealWithTaxType", kInAll, Make<TKCE4MatchAddiCostRuleFunc_DealWithTaxType>, false},
        {101, "KCE4CalcAddiCost_DealWithTaxType", "TKCE4CalcAddiCostFunc_DealWithTaxType", kInAll, Make<TKCE4CalcAddiCostFunc_DealWithTaxType>, false},
        {102, "KCE4CalcAddiCostManday_DealWithTaxType", "TKCE4CalcAddiCostMandayFunc_DealWithTaxType", kInAll, Make<TKCE4CalcAddiCostMandayFunc_DealWithTaxType>, false},
        {103, "KCE4NormRateArrayForGuangDong", "TKCE4NormRateForGuangDongFunc", kInAll, Make<TKCE4NormRateForGuangDongFunc>, false},
        {104, "KCE4NormAmountArrayForGuangdong", "TKCE4NormAmountForGuangdongFunc", kInAll, Make<TKCE4NormAmountForGuangdongFunc>, false},
        {105, "KCE4NormRateArrayForShenzhen", "TKCE4NormRateForShenzhenFunc", kInAll, Make<TKCE4NormRateForShenzhenFunc>, false},
        {106, "KCE4NormAmountArrayForShenzhen", "TKCE4NormAmountForShenzhenFunc", kInAll, Make<TKCE4NormAmountForShenzhenFunc>, false},
        {107, "KCE4AddiCostSumValueByCostID", "TKCE4AddiCostSumValueByCostIDFunc", kInAll, Make<TKCE4AddiCostSumValueByCostIDFunc>, false},
        {108, "KCE4EquipmentRateDetailArray", "TKCE4EquipmentDetailFunc", kInMultiRegion | kInGansuVAT, Make<TKCE4EquipmentDetailFunc>, false},
        {109, "KCE4CalcHighIncreaseFee", "TKCE4CalcHighIncreaseFeeFunc", kInMultiRegion | kInGansuVAT, Make<TKCE4CalcHighIncreaseFeeFunc>, false},
        // The Gansu VAT build's row after entry 109.
        {109, "KCE4ScaffoldFeeForGuangDong", "TKCE4ScaffoldFeeForGuangDongFunc", kInGansuVAT, Make<TKCE4ScaffoldFeeForGuangDongFunc>, false},
        {110, "KCE4GrossAmountDetail", "TKEZ9NormItemTitleGrossAmountDetail", kInAll,
         Make<TKEZ9NormItemTitleGrossAmountDetail>, false},
        {111, "KCE4GetNormItemTitleLevel", "TKEZ9GetNormItemTitleLevel", kInAll, Make<TKEZ9GetNormItemTitleLevel>,
         false},
        // The electric-power cost sum over a list of texts; the host tells it from entry 37 by its arguments.
        {112, "KCE4BidCostByID", "TKEZ9BidCostByIDFunc", kInAll, Make<TKEZ9BidCostByIDFunc>, false},
        {113, "KEZ9LMMUsageAmount", "TKEZ9LMMUsageAmountFunc", kInAll, Make<TKEZ9LMMUsageAmountFunc>, false},
        {114, "KCE4CalcNormItemHashCodeForDitie", "TKCE4DitieCalcNormItemHashCodeFunc", kInAll,
         Make<TKCE4DitieCalcNormItemHashCodeFunc>, false},
        {115, "KCE4NormRateArrayForDitie", "TKCE4DitieNormRateFunc", kInAll, Make<TKCE4DitieNormRateFunc>, false},
        {116, "KCE4NormAmountArrayForDitie", "TKCE4DitieNormAmountFunc", kInAll, Make<TKCE4DitieNormAmountFunc>, false},
        {117, "KCE4NormAmountArrayForSYSH", "TKCE4NormAmountFuncForSYSH", kInAll, Make<TKCE4NormAmountFuncForSYSH>,
         false},
        {118, "KCE4CycleCalc", "TKCE4CycleCalc", kInAll, Make<TKCE4CycleCalc>, false},
        // Only where the host's centre has no "dtor" yet.
        {119, "dtor", "TKCE4dtorFunc", kInAll, MakeDtor, true},
        {120, "KCE4CalcAddiCostWithTitleQuantity", "TKCE4CalcAddiCostWithTitleQuantityFunc", kInAll,
         Make<TKCE4CalcAddiCostWithTitleQuantityFunc>, false},
        {121, "KCE4GetTitleQuantityAddiCostByRuleID", "TKCE4GetTitleQuantityAddiCostByRuleIDFunc", kInAll,
         Make<TKCE4GetTitleQuantityAddiCostByRuleIDFunc>, false},
        {122, "KCE4GrossRateDetail", "TKCE4GrossRateByMeasureItemRate", kInAll, Make<TKCE4GrossRateByMeasureItemRate>,
         false},
        {123, "KCE4IsTitleAncestor", "TKCE4IsTitleAncestor", kInAll, Make<TKCE4IsTitleAncestor>, false},
        {124, "KPV4CalcTrafficRate", "TKPV4CalcTrafficRate", kInAll, Make<TKPV4CalcTrafficRate>, false},
        {125, "KPV4LMMUsageAmount", "TKPV4LMMUsageAmountFunc", kInAll, Make<TKPV4LMMUsageAmountFunc>, false},
        {126, "KPV4NormRateArray", "TKPV4NormRateFunc", kInAll, Make<TKPV4NormRateFunc>, false},
        {127, "KPV4NormAmountArray", "TKPV4NormAmountFunc", kInAll, Make<TKPV4NormAmountFunc>, false},
        {128, "KPV4GrossRateDetail", "TKPV4GrossRateDetailFunc", kInAll, Make<TKPV4GrossRateDetailFunc>, false},
        {129, "KPV4TitleCodeList", "TKPV4TitleCodeList", kInAll, Make<TKPV4TitleCodeList>, false},
        {130, "WordCount", "TKCE4WordCountFunc", kInAll, Make<TKCE4WordCountFunc>, false},
        {131, "KCE4LMMUsageAmountForYunNan", "TKCE4YunNanLMMUsageAmountFunc", kInAll, Make<TKCE4YunNanLMMUsageAmountFunc>, false},
        {132, "KCE4LMMUsageAmount_GS", "TKCE4LMMUsageAmountFunc_GS", kInAll, Make<TKCE4LMMUsageAmountFunc_GS>, false},
        {133, "KCE4LMMUsageAmountForHeiLongJiang", "TKCE4LMMUsageAmountFuncForHeiLongJiang", kInMultiRegion | kInGansuVAT, Make<TKCE4LMMUsageAmountFuncForHeiLongJiang>, false},
        {134, "KCE4CalcAddiCostOnBudgetRate", "TKCE4CalcAddiCostFuncOnBudgetRate", kInMultiRegion | kInGansuVAT, Make<TKCE4CalcAddiCostFuncOnBudgetRate>, false},
        {135, "KCE4CalcAddiCostOnMarketRate", "TKCE4CalcAddiCostFuncOnMarketRate", kInMultiRegion | kInGansuVAT, Make<TKCE4CalcAddiCostFuncOnMarketRate>, false},
        {136, "KCE4GetAddiCostByRuleIDOnBudgetRate", "TKCE4GetAddiCostByRuleIDFuncfOnBudgetRate", kInMultiRegion | kInGansuVAT, Make<TKCE4GetAddiCostByRuleIDFuncfOnBudgetRate>, false},
        {137, "KCE4GetAddiCostByRuleIDOnMarkerRate", "TKCE4GetAddiCostByRuleIDFuncfOnMarketRate", kInMultiRegion | kInGansuVAT, Make<TKCE4GetAddiCostByRuleIDFuncfOnMarketRate>, false},
        {138, "KCE4CalcAddiCostForYunNan", "TKCE4CalcAddiCostFuncForAnYunNan", kInMultiRegion, Make<TKCE4CalcAddiCostFuncForAnYunNan>, false},
        {139, "KCE4NormRateArrayForYunNan", "TKCE4YunNanNormRateFunc", kInMultiRegion, Make<TKCE4YunNanNormRateFunc>, false},
        {140, "KCE4NormAmountArrayForYunNan", "TKCE4YunNanNormAmountFunc", kInMultiRegion, Make<TKCE4YunNanNormAmountFunc>, false},
        {141, "KCE4ResourceAmountForYunNan", "TKCE4YunNanResourceAmountFunc", kInMultiRegion, Make<TKCE4YunNanResourceAmountFunc>, false},
        // The Gansu VAT build's last row, after every entry.
        {141, "KCE4SUMKeyHSEValueArray_2", "TKCE4SumKeyHSEValueArrayFunc_2", kInGansuVAT, Make<TKCE4SumKeyHSEValueArrayFunc_2>, false},
    };
    // Handed out by reference, so every caller sees the same rows at the same addresses. A pointer
    // taken into a copy of the vector would last only as long as that copy.
    return rows;
}

// Selects by build alone and leaves repeated numbers and names in, so a caller that registers the
// rows must expect them. With kInAll covering the three builds, the multi-region build gets 141
// rows, each number from 1 to 141 once. The Gansu VAT build gets 143: it lacks the four YunNan
// rows 138 to 141 but has six rows of its own or shared with the early build. Its need-list pair
// comes twice, after entry 12 and again after entry 19. The early build gets 124 and has gaps, for
// example at 77 to 81.
std::vector<const TKCE4FunctionRow *> KCE4FunctionRows(KCE4Build build)
{
    // Worked out once ahead of the loop, as the build does not change from row to row.
    const uint8_t mask = MaskOf(build);
    std::vector<const TKCE4FunctionRow *> rows;
    // The loop variable must stay a reference: the address of a copy would point at a local that
    // is gone after each turn, while this one points into the lasting table. One common bit is
    // enough to take a row. For the early build, kInEarly | kInGansuVAT leaves kInEarly, which is
    // not zero, so the row is taken; kInMultiRegion | kInGansuVAT leaves 0 and the row is passed
    // over. Rows are appended as they are met, so an extra Gansu VAT row keeps its place straight
    // after the entry it follows in the table.
    for (const TKCE4FunctionRow &row : KCE4FunctionTable())
        if (row.Builds & mask)
            rows.push_back(&row);
    // The caller owns the list but not the rows it points to. They belong to the table, must not
    // be deleted, and must not be used after the library has been unloaded. Calling again builds a
    // new list that holds the same pointers, so rows from two calls can be compared by address.
    return rows;
}
