#pragma once
// Jiangsu: installation costs scaled by the valid quantity of the norm item's title, and their
// sum by rule from a field of their own. Jiangxi: the character count of a text.
#include "functions/kce4addicostfunctions.h"

struct IKTBRecord;

// The title's "ValidQuantity" for a norm item: through its BQ item's "BQItemTitleID" when it has
// a "BQItemID" field, else through its "NormItemTitleID"; 1 when it has neither field or a
// reference leads nowhere.
double TitleQuantityFactor(IKTBRecord *normItem);

class TKCE4CalcAddiCostWithTitleQuantityFunc : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostWithTitleQuantityFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostWithTitleQuantity"); }
    QString GetDescription() override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

class TKCE4GetTitleQuantityAddiCostByRuleIDFunc : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetTitleQuantityAddiCostByRuleIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetTitleQuantityAddiCostByRuleID"); }
    QString GetDescription() override;
    QString AddiCostFieldName() override { return QStringLiteral("TitleQuantityAddiCost"); }
};

class TKCE4WordCountFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4WordCountFunc"); }
    QString GetName() override { return QStringLiteral("WordCount"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtInteger; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *) override { return count == 1 ? 1 : 0; }
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
