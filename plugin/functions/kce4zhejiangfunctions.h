#pragma once
#include "kfiguretext.h"
// Zhejiang pricing rules: additional costs read from a named field and summed by cost type, the
// usage-amount array that keeps the unadjusted labour amounts, the bid-node detail with five
// project totals, and the per-rule man-day and labour-plus-machine amounts stored in norm-item
// fields and summed over the items a rule attaches to.
#include "functions/kce4addicostfunctions.h"
#include "functions/kce4bidcostfunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "model/kce4normpriceinfo.h"

#include <QByteArray>
#include <functional>
#include <vector>

// One element of a per-rule amount array: RuleID (-1 when the match chose no rule), four zero
// bytes, the Value as an IEEE double; 16 bytes each, no header.
struct TKCE4RuleAmount {
    int32_t RuleID;
    double Value;
};
constexpr int kRuleAmountSize = 16;
using TKCE4RuleAmountArray = std::vector<TKCE4RuleAmount>;

QByteArray RuleAmountsToStr(const TKCE4RuleAmountArray &items);
// Whole elements only: a short or odd-length text gives fewer elements.
void StrToRuleAmounts(const QByteArray &text, TKCE4RuleAmountArray &items);
// The Value of the first element with that rule, 0 when none.
double RuleAmountOf(const QByteArray &text, int32_t ruleID);

// The sum by rule over the norm items the rule attaches to (its additional cost's "AttachType"),
// from the record that names the rule: its BQ item or norm-item title for type 0 (all items when
// the project's "NormAddiFee" is 1, none for other values or without such a record), every item
// not under a zero-quantity BQ item for types 1 and 2. Child rows and types 100 and 200 count
// nothing. False, with the sum untouched, for a rule the dictionary lacks or another attach type.
bool SumAttachedRuleAmounts(IKTBRecord *owner, int32_t ruleID, const std::function<double(IKTBRecord *)> &valueOf,
                            FigureTotal &sum);

double GetCostItemValueByID(const TCostItemArr &items, int32_t id);
void SetCostItemValueByID(TCostItemArr &items, int32_t id, double value);

// A labour line's usage figures with the unadjusted budget (10001) and market (10002) amounts.
class TKCE4ZhejiangLMMUsageInfo : public TKCE4LMMUsageInfo {
public:
    void SetValue(const TCostItem &item) override;
    void GetCodes(TKCE4Codes &codes) const override;
    double Value(int32_t code) const override;

    double UnadjustedBudgetLaborAmount = 0.0;
    double UnadjustedMarketLaborAmount = 0.0;
};

// The labour amount of a norm item at unadjusted labour prices (market or budget), summed over
// its labour lines, rounded to the rate, times the quantity, rounded to the amount.
double UnadjustedLaborBase(IKTBRecord *normItem, bool market);

class TKCE4ZhejiangCalcAddiCostFunc : public TKCE4CalcAddiCostFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ZhejiangCalcAddiCostFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostForZhejiang"); }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option) override;
};

class TKCE4ZhejiangGetAddiCostByRuleIDFunc : public TKCE4GetAddiCostByRuleIDFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ZhejiangGetAddiCostByRuleIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostByRuleIDForZhejiang"); }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    QString AddiCostFieldName() override;
};

class TKCE4ZhejiangSumAddiCostByTypeFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ZhejiangSumAddiCostByTypeFunc"); }
    QString GetName() override { return QStringLiteral("KCE4SumAddiCostByType"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4ZhejiangLMMUsageAmountFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ZhejiangLMMUsageAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForZhejiang"); }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

// The class name keeps its historical spelling: hosts look it up by that name.
class TKCE4ZhejaingBidCostDetailFunc : public TKCE4BidCostDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ZhejaingBidCostDetailFunc"); }
    QString GetName() override { return QStringLiteral("KCE4BidCostDetailForZJ"); }
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Stores one amount per matched rule of a norm item; the Henan rules reuse it.
class TKCE4CalcAddiCostBase : public TKCE4CustomFunc {
public:
    uint8_t GetResultType() override { return edtString; }
    // A norm-item field, a StringProvider and a function call; the last two only make the engine
    // recompute the store when they change.
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    static QByteArray MatchArrayToStr(const TKCE4RuleAmountArray &items) { return RuleAmountsToStr(items); }
    // A norm item refused here gets a null store, like an ineligible one.
    virtual bool CanCalcAddiCost(IKTBRecord *) { return true; }

protected:
    virtual double AmountOf(IKTBRecord *normItem) = 0;
};

class TKCE4CalcAddiCostMandayForZhejiangFunc : public TKCE4CalcAddiCostBase {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostMandayForZhejiangFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostMandayForZhejiang"); }
    QString GetDescription() override { return GetName(); }

protected:
    double AmountOf(IKTBRecord *normItem) override;
};

class TKCE4CalcAddiCostNormAmountForZhejiangFunc : public TKCE4CalcAddiCostBase {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostNormAmountForZhejiangFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCostNormAmountForZhejiang"); }
    QString GetDescription() override { return GetName(); }

protected:
    double AmountOf(IKTBRecord *normItem) override;
};

class TKCE4GetAddiCostNormAmountByIDForZhejiangFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostNormAmountByIDForZhejiangFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostNormAmountByIDForZhejiang"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
