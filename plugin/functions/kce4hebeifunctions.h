#pragma once
// HeBei pricing: installation costs computed and read on budget prices, usage amounts of
// percentage norm items under the organized-measure option, and the additional costs that a norm
// item's machine adjustment balance produces, stored per rule and summed per rule.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4zhejiangfunctions.h"

// The stored machine amounts share the per-rule layout: RuleID, four zero bytes, the amount.
using TKCE4AddiCostMachineAdjustBalanceRecArray = TKCE4RuleAmountArray;

// The machine amount one rule gives on a machine balance X; a rule whose percents sum to 0
// raises the platform's floating-point error.
double MachineAdjustBalanceOf(const TKCE4AddiCostRule &rule, double x);

class TKCE4CalcAddiCostByBudgetRateFunc : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostByBudgetRateFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcBudgetAddiCost"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

class TKCE4GetBudgetAddiCostByRuleIDFunc : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetBudgetAddiCostByRuleIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetBudgetAddiCostByRuleID"); }
    QString GetDescription() override;
    QString AddiCostFieldName() override { return QStringLiteral("BudgetAddiCost"); }
};

class TKCE4LMMUsageAmountForPercentNormFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountForPercentNormFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForPercentNorm"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

class TKCE4CalcAddiCostMachineAdjustBalanceFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostMachineAdjustBalanceFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostMachineAdjustBalance"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostMachineAdjustBalanceByRuleID"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
