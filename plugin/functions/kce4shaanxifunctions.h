#pragma once
// Shaanxi pricing: a gross-rate detail by norm-item rates that adds extra amounts to the first
// gross-rate item, usage amounts with the three materials (steel, timber and cement, marked by an
// SWC ID) and the labour and machine re-pricing of the labour-adjustment mode, and installation
// costs whose labour base includes the labour price difference.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4grossratefunctions.h"
#include "functions/kce4lmmusagefunctions.h"

class TKCE4ShaanXiGrossRateByBQItemFunc : public TKCE4GrossRateByNormItemRate {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ShaanXiGrossRateByBQItemFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ShaanXiGrossRateDetail"); }
    QString GetDescription() override;
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4LMMUsageAmountWithSWCFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountWithSWCFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountWithSWC"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

class TKCE4ShaanxiCalcAddiCostFunc : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ShaanxiCalcAddiCostFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ShaanxiCalcAddiCost"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

class TKCE4ShaanxiGetAddiCostByRuleIDFunc : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ShaanxiGetAddiCostByRuleIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ShaanxiGetAddiCostByRuleID"); }
    QString GetDescription() override;
    QString AddiCostFieldName() override { return QStringLiteral("AddiCost_Shaanxi"); }
};
