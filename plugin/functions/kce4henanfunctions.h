#pragma once
// Henan pricing: per-rule man-day amounts of the installation costs (stored per norm item and
// summed per rule), the man-day amount a rule adds through lower-priority rules, norm rates that
// carry owner-supplied material prices in codes of their own, and tax-type filters that keep the
// additional-cost functions away from norm items of a non-zero tax type.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "functions/kce4zhejiangfunctions.h"
#include "model/kce4normpriceinfo.h"

// Owner-supplied material by cost type 1-5: 11701-11705 at budget rates, 12701-12705 at market.
class TKCE4NormPriceInfoWithOSPrice : public TKCE4NormPriceInfo {
public:
    void GetCodes(TKCE4Codes &codes) const override;
    double *ValuePtr(int32_t code) override;

private:
    double m_osPrice[10] = {};
};

// The line's owner-supplied amounts 610 (budget) and 620 (market), held apart from the base.
class TKCE4LMMUsageInfoWithOSPrice : public TKCE4LMMUsageInfo {
public:
    void SetValue(const TCostItem &item) override;
    double Value(int32_t code) const override;

    double OwnerSuppliedBudgetAmount = 0.0;
    double OwnerSuppliedMarketAmount = 0.0;
};

// True unless the norm item has a non-null, non-zero "TaxType".
bool TaxTypeAllowsAddiCost(IKTBRecord *normItem);

// Stores "NormMandayAmount" per matched rule.
class TKCE4CalcAddiCostMandayFunc : public TKCE4CalcAddiCostBase {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostMandayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostManday"); }
    QString GetDescription() override { return GetName(); }

protected:
    double AmountOf(IKTBRecord *normItem) override;
};

class TKCE4CalcAddiCostMandayFunc_DealWithTaxType : public TKCE4CalcAddiCostMandayFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostMandayFunc_DealWithTaxType"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostManday_DealWithTaxType"); }
    bool CanCalcAddiCost(IKTBRecord *normItem) override { return TaxTypeAllowsAddiCost(normItem); }
};

class TKCE4GetAddiCostMandayByIDFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostMandayByIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostMandayByID"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The class name keeps its historical spelling: hosts look it up by that name.
class TKCE4GetAddiNormMandayAmoutFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiNormMandayAmoutFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiNormMandayAmount"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4NormRateWithOSPriceFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateWithOSPriceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayWithOSMPrice"); }
    QString GetDescription() override { return GetName(); }
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                      int resIDIdx, int costTypeIdx, int unitIdx) override;
    void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                        bool estiByMarketRate) override;
    void AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details, const TKCE4Records &partials,
                       const TKCE4Records &children, bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo) override;
};

class TKCE4NormUsageAmountWithOSPriceFunc : public TKCE4NormUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormUsageAmountWithOSPriceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormUsageAmountArrayWithOSMPrice"); }
    QString GetDescription() override;
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
};

class TKCE4MatchAddiCostRuleFunc_DealWithTaxType : public TKCE4MatchAddiCostRuleFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4MatchAddiCostRuleFunc_DealWithTaxType"); }
    QString GetName() override { return QStringLiteral("KCE4MatchAddiCostRule_DealWithTaxType"); }
    QString GetDescription() override { return GetName(); }
    bool CanMatchAddiCostRule(IKTBRecord *normItem) override { return TaxTypeAllowsAddiCost(normItem); }
};

class TKCE4CalcAddiCostFunc_DealWithTaxType : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostFunc_DealWithTaxType"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCost_DealWithTaxType"); }
    QString GetDescription() override { return GetName(); }
    bool CanCalcAddiCost(IKTBRecord *normItem) override { return TaxTypeAllowsAddiCost(normItem); }
};
