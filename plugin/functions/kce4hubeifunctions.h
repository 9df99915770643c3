/*
 * Plugs the province's rules into the general pricing functions by overriding single steps of
 * them. The two usage functions extend AfterCalcUsage, and TKCE4NormRateForHuBeiFunc brings in the
 * two info types through its factory methods. The document No. 80 function adjusts the base
 * amounts, while the day-work function does its whole calculation in DoExecute.
 */
#pragma once
// HuBei pricing: the machine amount with labour at budget price (10001) and the owner-supplied
// material amount at its budget supply rate (12000) of a line, the unit price that carries
// 10001, installation costs on labour under the province's document No. 80, and the day-work
// gross rate with its arguments shifted by one.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "model/kce4normpriceinfo.h"

// Unit price totals with one more slot. GetCodes and ValuePtr must name the same extra code, or a
// listed code would have no storage here.
class TKCE4NormPriceInfoForHuBei : public TKCE4NormPriceInfo {
public:
    void GetCodes(TKCE4Codes &codes) const override;
    double *ValuePtr(int32_t code) override;

private:
    double m_machineLabourBudget = 0.0; // 10001
};

// The line's counterpart of the price info. SetValue, GetCodes and Value have to treat 10001
// alike, so that what is stored can be listed and read back.
class TKCE4LMMUsageInfoForHuBei : public TKCE4LMMUsageInfo {
public:
    void SetValue(const TCostItem &item) override;
    void GetCodes(TKCE4Codes &codes) const override;
    double Value(int32_t code) const override;

private:
    // Stays 0 until SetValue receives an item with code 10001.
    double m_machineLabourBudget = 0.0;
};

class TKCE4LMMUsageAmountForOSMBudgetSupplyRateFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountForOSMBudgetSupplyRateFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForOSMBudgetSupplyRate"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

// Shares code 10001 with the supply rate function, but chooses the budget components by other
// rules and adds no 12000.
class TKCE4LMMUsageAmountFunc_HuBei : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountFunc_HuBei"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForHuBei"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

// AddUsageAmount relies on the objects that the two factories create, so these three overrides
// belong together.
class TKCE4NormRateForHuBeiFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateForHuBeiFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayForHuBei"); }
    QString GetDescription() override;
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                      int resIDIdx, int costTypeIdx, int unitIdx) override;
    void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                        bool estiByMarketRate) override;
};

// Overwrites the base class amounts only for certain norm libraries, and only with the labour
// balance option on.
class TKCE4CalcAddiCostForHuBeiLabor80Func : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostForHuBeiLabor80Func"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostForLabor80"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

// The first argument is counted but not read. The template ID is the second and the type the
// fifth, taken as 1 when fewer than five are given.
class TKCE4HubeiDayWorkGrossRateFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4HubeiDayWorkGrossRateFunc"); }
    QString GetName() override { return QStringLiteral("HubeiKCE4DayworkGrossRate"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    // More than two arguments, the second an integer field (the template ID).
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
