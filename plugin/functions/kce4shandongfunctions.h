/*
 * Extends the pricing functions by overriding their hooks, while the order of the calculation
 * stays with the base classes. Two info classes hold the added figures, one for a line and one for
 * a norm item, and the Create hooks make the inherited code work with them. Line amounts are
 * computed first, the rate function gathers them by cost type, and the amount function builds on
 * the rate function it creates. The additional-cost classes only switch the amounts and the field
 * they work on.
 */
#pragma once
// Shandong pricing: a third price level, the province price, beside the budget and market ones.
// Resources carry province rates, LMM lines may carry their own province usage, and norm items
// carry province amounts; the norm, LMM and additional-cost functions carry the province figures
// in the same cost-item texts under codes of their own.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "model/kce4normpriceinfo.h"

// The line's province amounts: 10100, 10600 first-supply, 10700 first-specify, 10800 provisional.
class TKCE4LMMUsageInfoWithProvince : public TKCE4LMMUsageInfo {
public:
    // Accepts the four province codes and passes other items to the base class. SetValue, GetCodes
    // and Value must cover the same codes, or a figure would be stored but not listed, or listed
    // but not found.
    void SetValue(const TCostItem &item) override;
    void GetCodes(TKCE4Codes &codes) const override;
    double Value(int32_t code) const override;

    // The four amounts start at zero, so a cost text without province items reads as zero amounts.
    double ProvinceAmount = 0.0;
    double ProvinceOSMAmount = 0.0;
    double ProvinceOSpecAmount = 0.0;
    double ProvinceProvisionalAmount = 0.0;
};

// The norm item's province figures: 10100 total, 10101-10107 and 10113 by cost type, 10701-10705
// first-supply, 10711-10715 first-specify, 10802 provisional.
class TKCE4NormPriceInfoWithProvince : public TKCE4NormPriceInfo {
public:
    void GetCodes(TKCE4Codes &codes) const override;
    // Returns a pointer into the object itself, valid as long as the object lives; callers write
    // through it.
    double *ValuePtr(int32_t code) override;

    // One shared list for the lookup, the listing and the clearing of province figures.
    static const TKCE4Codes &ProvinceCodes();

private:
    // One slot for each entry of ProvinceCodes, in the same order; both must change together.
    double m_province[20] = {};
};

// Works at the start of the chain: the items it appends to a line's cost text are what the rate
// and amount functions later pick up.
class TKCE4LMMUsageAmountWithProvinceFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountWithProvinceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountWithProvince"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

// Needs both Create hooks. With the plain usage object the province codes would not reach
// AddUsageAmount, and with the plain price object AfterCalcRate would fail its cast.
class TKCE4NormRateWithProvinceFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateWithProvinceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayWithProvince"); }
    QString GetDescription() override;
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                      int resIDIdx, int costTypeIdx, int unitIdx) override;
    void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                        bool estiByMarketRate) override;
    void AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details, const TKCE4Records &partials,
                       const TKCE4Records &children, bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo) override;
};

// Changes nothing but the price object; the calculation itself is inherited and takes the
// additional codes from GetCodes.
class TKCE4NormUsageAmountWithProvinceFunc : public TKCE4NormUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormUsageAmountWithProvinceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormUsageAmountArrayWithProvince"); }
    QString GetDescription() override;
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
};

class TKCE4NormAmountWithProvinceFunc : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormAmountWithProvinceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayWithProvince"); }
    QString GetDescription() override;
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    // Goes before the Add hooks, which add to the first-supply figures and would otherwise count
    // on top of old values.
    void ResetSupplyAmounts(TKCE4NormPriceInfo &priceInfo) override;
    void AddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail, int resIDIdx,
                                int usageAmountArrayIdx, int costTypeIdx, double quantity) override;
    void AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool byMarket) override;
    void AddChildExtra(TKCE4NormPriceInfo &priceInfo, TKCE4NormPriceInfo &childInfo, double quantity) override;
    // Recomputes from the locked lines' resources, including the first-specify and provisional
    // figures that the Add hooks do not touch.
    void CalcLockedAmounts(IKTBRecord *normItem, const TKCE4Records &locked, TKCE4NormPriceInfo &priceInfo) override;
    TKCE4NormRateFunc *CreateRateFunc() override;
};

// Differs from its base only in the amounts the rules are applied to.
class TKCE4CalcAddiCostWithProvinceFunc : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostWithProvinceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcProvinceAddiCost"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

class TKCE4GetAddiCostByRuleIDProvinceFunc : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostByRuleIDProvinceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetProvinceAddiCostByRuleID"); }
    QString GetDescription() override;
    // The lookup by rule is inherited and is pointed at the province costs by this field name
    // alone.
    QString AddiCostFieldName() override { return QStringLiteral("ProvinceAddiCost"); }
};
