#pragma once
// Fujian and Gansu rules: per matched additional-cost rule, the norm item's man-day and machine
// amounts (Fujian) or its quantity under the rule's special-rule mapping (Gansu), stored in
// norm-item fields and summed by rule; and a Gansu usage code pricing material without balance.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4lmmusagefunctions.h"

#include <QByteArray>
#include <vector>

// 24 bytes: RuleID, four bytes of padding, MandayAmount, MachineAmount.
struct TKCE4AddiCostMandayMachineAmountMatch {
    int32_t RuleID;
    double MandayAmount;
    double MachineAmount;
};
constexpr int kMandayMachineMatchSize = 24;
using TKCE4AddiCostMandayMachineAmountMatchArray = std::vector<TKCE4AddiCostMandayMachineAmountMatch>;

// 16 bytes: RuleID, four bytes of padding, Quantity.
struct TKCE4AddiCostQuantityMatch {
    int32_t RuleID;
    double Quantity;
};
constexpr int kQuantityMatchSize = 16;
using TKCE4AddiCostQuantityMatchArray = std::vector<TKCE4AddiCostQuantityMatch>;

QByteArray MandayMachineMatchesToStr(const TKCE4AddiCostMandayMachineAmountMatchArray &items);
// Whole elements only: a short or odd-length text gives fewer elements.
void StrToMandayMachineMatches(const QByteArray &text, TKCE4AddiCostMandayMachineAmountMatchArray &items);
QByteArray QuantityMatchesToStr(const TKCE4AddiCostQuantityMatchArray &items);
void StrToQuantityMatches(const QByteArray &text, TKCE4AddiCostQuantityMatchArray &items);

// The special rule a Gansu match stands for: the BusinessDB "AddiCostSepcial" entry of the norm
// item's library entry whose "RuleName" is the rule's description leads, by its "CostCode", to
// another rule of the BusinessDB dictionary; else the match's own rule.
int32_t MapSpecialRule(int32_t ruleID, IKTBModel *model, IKTBRecord *normItem);

class TKCE4CalcAddiCostMandayMachineAmountFunc : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostMandayMachineAmountFunc"); }
    // The registered name keeps its historical spelling.
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostMandayMachineAmout"); }
    QString GetDescription() override { return GetName(); }
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4GetAddiCostMandayMachineAmountByIDFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostMandayMachineAmountByIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostMandayMachineAmountByID"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4CalcAddiCostQuantityFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostQuantityFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostQuantity"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4GetAddiCostQuantityByIDFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostQuantityByIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostQuantityByID"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4LMMUsageAmountFunc_GS : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountFunc_GS"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmount_GS"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};
