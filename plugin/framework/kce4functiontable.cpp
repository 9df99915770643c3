#include "framework/kce4functiontable.h"

#include "functions/kce42dkeyvaluearrayfunctions.h"
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4bidcostfunctions.h"
#include "functions/kce4fujiangansufunctions.h"
#include "functions/kce4grossratefunctions.h"
#include "functions/kce4jiangsujiangxifunctions.h"
#include "functions/kce4keyvaluearrayfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4miscfunctions.h"
#include "functions/kce4normitemhashfunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "functions/kce4provisionalfunctions.h"
#include "functions/kce4shanghaifunctions.h"
#include "functions/kce4summaryfunctions.h"
#include "functions/kce4zhejiangfunctions.h"

namespace {

template <class T>
TKXPFunctionBase *Make(IKXPFunctionCenter *)
{
    return TVastoRefCntIntfObject::New<T>();
}

TKXPFunctionBase *MakeDtor(IKXPFunctionCenter *center)
{
    return TVastoRefCntIntfObject::New<TKCE4dtorFunc>(center);
}

uint8_t MaskOf(KCE4Build build)
{
    switch (build) {
    case KCE4Build::Early:
        return kInEarly;
    case KCE4Build::GansuVAT:
        return kInGansuVAT;
    case KCE4Build::MultiRegion:
        break;
    }
    return kInMultiRegion;
}

} // namespace

const std::vector<TKCE4FunctionRow> &KCE4FunctionTable()
{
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
        {53, "CalcNormItemHashCodeWithDelimiter", "TKCE4CalcNormItemHashCodeFunc3", kInAll,
         Make<TKCE4CalcNormItemHashCodeFunc3>, false},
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
        {72, "KCE4BidCostDetailForShanghai", "TKCE4BidCostDetailFuncForShanghai", kInAll,
         Make<TKCE4BidCostDetailFuncForShanghai>, false},
        // Only where the host's centre has no "dtor" yet.
        {119, "dtor", "TKCE4dtorFunc", kInAll, MakeDtor, true},
        {120, "KCE4CalcAddiCostWithTitleQuantity", "TKCE4CalcAddiCostWithTitleQuantityFunc", kInAll,
         Make<TKCE4CalcAddiCostWithTitleQuantityFunc>, false},
        {121, "KCE4GetTitleQuantityAddiCostByRuleID", "TKCE4GetTitleQuantityAddiCostByRuleIDFunc", kInAll,
         Make<TKCE4GetTitleQuantityAddiCostByRuleIDFunc>, false},
        {122, "KCE4GrossRateDetail", "TKCE4GrossRateByMeasureItemRate", kInAll, Make<TKCE4GrossRateByMeasureItemRate>,
         false},
        {130, "WordCount", "TKCE4WordCountFunc", kInAll, Make<TKCE4WordCountFunc>, false},
        {132, "KCE4LMMUsageAmount_GS", "TKCE4LMMUsageAmountFunc_GS", kInAll, Make<TKCE4LMMUsageAmountFunc_GS>, false},
    };
    return rows;
}

std::vector<const TKCE4FunctionRow *> KCE4FunctionRows(KCE4Build build)
{
    const uint8_t mask = MaskOf(build);
    std::vector<const TKCE4FunctionRow *> rows;
    for (const TKCE4FunctionRow &row : KCE4FunctionTable())
        if (row.Builds & mask)
            rows.push_back(&row);
    return rows;
}
