#pragma once
// ShanXi pricing: the differences between a line's base-quantity variable and its "SCJ_" market
// counterpart, times the usage (10100 for installation costs, 10200 for machine calculations),
// carried into the norm item's unit price, and installation costs on market amounts.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "model/kce4normpriceinfo.h"

class TKCE4NormPriceInfoForShanXi : public TKCE4NormPriceInfo {
public:
    void GetCodes(TKCE4Codes &codes) const override;
    double *ValuePtr(int32_t code) override;

private:
    double m_machineDifference = 0.0;      // 10200
    double m_installationDifference = 0.0; // 10100
};

class TKCE4LMMUsageInfoForShanXi : public TKCE4LMMUsageInfo {
public:
    void SetValue(const TCostItem &item) override;
    void GetCodes(TKCE4Codes &codes) const override;
    double Value(int32_t code) const override;

private:
    double m_machineDifference = 0.0;
    double m_installationDifference = 0.0;
};

// (the "SCJ_" counterpart − the expression) × usage for a line whose "BudgetBaseQuantity" is an
// installation-cost name (10100) or ends in a machine-calculation name after three characters
// (10200); 0 otherwise.
double ShanXiInstallationDifference(IKTBRecord *detail);
double ShanXiMachineDifference(IKTBRecord *detail);

class TKCE4LMMUsageAmountFuncForShanXi : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountFuncForShanXi"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForShanXi"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

class TKCE4CalcAddiCostFuncForShanXi : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostFuncForShanXi"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostForShanXi"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

// The class name keeps its historical spelling: hosts look it up by that name.
class TKCE4GetAddiCostByRuleIDFuncfForShanXi : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostByRuleIDFuncfForShanXi"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostByRuleIDForShanXi"); }
    QString GetDescription() override;
    QString AddiCostFieldName() override { return QStringLiteral("MarketAddiCost"); }
};

class TKCE4NormRateForShanXiFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateForShanXiFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayForShanXi"); }
    QString GetDescription() override;
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                      int resIDIdx, int costTypeIdx, int unitIdx) override;
    void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                        bool estiByMarketRate) override;
};
