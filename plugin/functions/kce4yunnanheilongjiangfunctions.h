#pragma once
// YunNan pricing under the value-added-tax method: materials still at their library rate take a
// material factor, and the usage amounts gain the oil and electricity balances. HeiLongJiang: a
// balance item that includes the market base quantity, and installation costs fixed to budget or
// to market amounts.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "functions/kce4provisionalfunctions.h"

class TKCE4CustomFunctionsYunNanUtils {
public:
    TKCE4CustomFunctionsYunNanUtils() = delete;
    // BusinessDB's Option property "MaterialFactor"; 0.912 when it is absent.
    static double GetMaterialFactor(IKTBRecord *resource);
    // "DBItemID" null or above 1000000.
    static bool IsOutsideNormDB(IKTBRecord *resource);
    // "_BudgetRate" exactly "MarketRate", inside the norm database, and "UnPriceableRes" null. A
    // resource table without one of those fields holds no factor material.
    static bool IsFactorMaterial(IKTBRecord *resource);
    // The project's TaxMethod is 1.
    static bool IsVATProject(IKTBRecord *record);
};

class TKCE4YunNanLMMUsageAmountFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4YunNanLMMUsageAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForYunNan"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

// The class name keeps its historical spelling: hosts look it up by that name.
class TKCE4CalcAddiCostFuncForAnYunNan : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostFuncForAnYunNan"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostForYunNan"); }
};

class TKCE4YunNanNormRateFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4YunNanNormRateFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayForYunNan"); }
    QString GetDescription() override;
    void AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details, const TKCE4Records &partials,
                       const TKCE4Records &children, bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo) override;
};

class TKCE4YunNanNormAmountFunc : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4YunNanNormAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayForYunNan"); }
    QString GetDescription() override;
    TKCE4NormRateFunc *CreateRateFunc() override;
};

class TKCE4YunNanResourceAmountFunc : public TKCE4ResourceAmount {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4YunNanResourceAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ResourceAmountForYunNan"); }
    QString GetDescription() override;
    double GetResourceRate(IKTBRecord *resource, int fieldIdx) override;
};

class TKCE4LMMUsageAmountFuncForHeiLongJiang : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountFuncForHeiLongJiang"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForHeiLongJiang"); }
    QString GetDescription() override;
    bool CalcBalanceItem(IKTBRecord *detail, IKTBRecord *resource, int digits, int marketBaseQuantityIdx,
                         int usageIdx, int balanceIdx, TCostItem &item) override;
};

class TKCE4CalcAddiCostFuncOnBudgetRate : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostFuncOnBudgetRate"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostOnBudgetRate"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

class TKCE4CalcAddiCostFuncOnMarketRate : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostFuncOnMarketRate"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostOnMarketRate"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

class TKCE4GetAddiCostByRuleIDFuncfOnBudgetRate : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostByRuleIDFuncfOnBudgetRate"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostByRuleIDOnBudgetRate"); }
    QString GetDescription() override;
    QString AddiCostFieldName() override { return QStringLiteral("BudgetAddiCost"); }
};

// The registered name keeps its historical spelling ("Marker"): models call it by that name.
class TKCE4GetAddiCostByRuleIDFuncfOnMarketRate : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostByRuleIDFuncfOnMarketRate"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostByRuleIDOnMarkerRate"); }
    QString GetDescription() override;
    QString AddiCostFieldName() override { return QStringLiteral("MarketAddiCost"); }
};
