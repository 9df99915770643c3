#pragma once
// Rule-based additional costs of norm items: match a rule to every additional cost of the
// dictionary, calculate each matched rule's labour, material and machine amounts from the item's
// base amounts, and sum one part of one rule over a set of norm items. Regional variants derive
// from these classes and replace the hooks.
#include "framework/kce4basecustomfunctions.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"

#include <memory>
#include <vector>

struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

struct TKCE4AddiCostGrouping;
struct TKCE4AddiCostDictMemo;
struct TKCE4AddiCostTitleMemo;
struct TKCE4AddiCostRuleMemo;

struct TKCE4AddiCostBaseAmounts {
    double LaborAmount = 0;
    double MaterialAmount = 0;
    double MachineAmount = 0;
    double EquipmentAmount = 0;
    double PrimaryMaterialAmount = 0;
};

// The fields of one "AddiCostRuleDict" record the calculation reads.
struct TKCE4AddiCostRule {
    int CostRuleType = 0;
    int BaseAmountTypeID = 0;
    bool RatioIsNull = true;
    double CostRatio = 0;
    double LaborPercent = 0;
    double MaterialPercent = 0;
    double MachinePercent = 0;
};

// The amounts one rule gives on a base, with the lower-priority amounts X, Y, Z added to it. A
// rule type other than 1 and 2 gives zeros; percents that sum to 0 raise the platform's
// floating-point error.
TKCE4AddiCostRec CalcAddiCostByRule(int32_t ruleID, const TKCE4AddiCostRule &rule,
                                    const TKCE4AddiCostBaseAmounts &base, double x, double y, double z);
// The records of the matches, ascending priority (stable); ruleOf answers false for a rule ID
// the dictionary lacks.
template <class RuleOf>
void CalcAddiCostRecsFrom(TKCE4AddiCostRuleIDMatchArray matches, const TKCE4AddiCostBaseAmounts &base,
                          RuleOf ruleOf, TKCE4AddiCostRecArray &recs);

// A norm item the chain works on: top level, and neither of types 100 and 200.
bool IsAddiCostEligible(IKTBRecord *normItem);

class TKCE4CalcAddiCostFunc : public TKCE4CustomFunc {
public:
    TKCE4CalcAddiCostFunc();
    QString ClassName() const override { return QStringLiteral("TKCE4CalcAddiCostFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcAddiCost"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    virtual void GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option);
    virtual bool CanCalcAddiCost(IKTBRecord *) { return true; }

    void CalcAddiCostRecs(IKTBModel *model, IKTBRecord *normItem, TKCE4AddiCostRecArray &recs);

private:
    // Every item reads the rules it matched: their fields are kept per change stamp of the rule
    // table. Copies of the function share them.
    std::shared_ptr<TKCE4AddiCostRuleMemo> m_rules;
};

class TKCE4MatchAddiCostRuleFunc : public TKCE4CustomFunc {
public:
    TKCE4MatchAddiCostRuleFunc();
    QString ClassName() const override { return QStringLiteral("TKCE4MatchAddiCostRuleFunc"); }
    QString GetName() override { return QStringLiteral("KCE4MatchAddiCostRule"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    virtual bool CanMatchAddiCostRule(IKTBRecord *) { return true; }

private:
    // Every item starts from the whole dictionary: its entries are kept per change stamp of the
    // dictionary table. Copies of the function share them.
    std::shared_ptr<TKCE4AddiCostDictMemo> m_dict;
    // Items under one title meet the same title records: the rule each cost takes from them is
    // kept per title while the title table and the title cost table keep their change stamps.
    std::shared_ptr<TKCE4AddiCostTitleMemo> m_titles;
};

class TKCE4GetAddiCostByRuleIDFunc : public TKCE4CustomFunc {
public:
    TKCE4GetAddiCostByRuleIDFunc();
    QString ClassName() const override { return QStringLiteral("TKCE4GetAddiCostByRuleIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GetAddiCostByRuleID"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    virtual QString AddiCostFieldName() { return QStringLiteral("AddiCost"); }

    TKCE4AddiCostRec FindAddiCostRec(IKTBRecord *normItem, int32_t ruleID);
    static void AddAddiCostPart(const TKCE4AddiCostRec &rec, int part, double &sum);
    double SumForAttachedItem(int32_t ruleID, int part, int normAddiFee, IKTBTable *normItems, IKTBRecord *target);
    double SumForBQItemTitle(int32_t ruleID, int part, IKTBTable *normItems, IKTBRecord *target);
    double SumForAllNormItems(int32_t ruleID, int part, IKTBTable *normItems);

private:
    void AddItem(IKTBRecord *normItem, int32_t ruleID, int part, double &sum);
    // The sums over every eligible item from the grouping of the items by rule; false when the
    // grouping cannot answer, and the scan must.
    bool GroupedSum(int32_t ruleID, int part, IKTBTable *normItems, bool skipZeroQuantity, double &sum);

    // A recalculation sums every rule over the same items: the items are grouped by rule once
    // per state of their table. Copies of the function share it.
    std::shared_ptr<TKCE4AddiCostGrouping> m_grouping;
};

template <class RuleOf>
void CalcAddiCostRecsFrom(TKCE4AddiCostRuleIDMatchArray matches, const TKCE4AddiCostBaseAmounts &base,
                          RuleOf ruleOf, TKCE4AddiCostRecArray &recs)
{
    // Insertion sort: equal priorities keep their order.
    for (size_t i = 1; i < matches.size(); ++i) {
        const TKCE4AddiCostRuleIDMatch m = matches[i];
        size_t j = i;
        while (j > 0 && matches[j - 1].Priority > m.Priority) {
            matches[j] = matches[j - 1];
            --j;
        }
        matches[j] = m;
    }
    recs.clear();
    recs.reserve(matches.size());
    // Sorted, the entries of lower priority than entry i are those before the first entry of
    // its priority. Each adds the amounts of the first record of its rule, which comes no later
    // than itself; the running sums add them in the same order as a sum per entry would.
    std::vector<size_t> firstOfRule(matches.size());
    std::vector<double> sumX(1, 0.0), sumY(1, 0.0), sumZ(1, 0.0);
    sumX.reserve(matches.size() + 1);
    sumY.reserve(matches.size() + 1);
    sumZ.reserve(matches.size() + 1);
    size_t priorityStart = 0;
    for (size_t i = 0; i < matches.size(); ++i) {
        size_t first = i;
        for (size_t k = 0; k < i; ++k)
            if (matches[k].RuleID == matches[i].RuleID) {
                first = firstOfRule[k];
                break;
            }
        firstOfRule[i] = first;
        if (i > 0 && matches[i].Priority != matches[i - 1].Priority)
            priorityStart = i;
        TKCE4AddiCostRec rec{matches[i].RuleID, 0, 0, 0};
        if (rec.RuleID != -1) {
            while (sumX.size() <= priorityStart) {
                const TKCE4AddiCostRec &lower = recs[firstOfRule[sumX.size() - 1]];
                sumX.push_back(sumX.back() + lower.LaborAmount);
                sumY.push_back(sumY.back() + lower.MaterialAmount);
                sumZ.push_back(sumZ.back() + lower.MachineAmount);
            }
            const double x = sumX[priorityStart], y = sumY[priorityStart], z = sumZ[priorityStart];
            TKCE4AddiCostRule rule;
            if (ruleOf(rec.RuleID, rule))
                rec = CalcAddiCostByRule(rec.RuleID, rule, base, x, y, z);
        }
        recs.push_back(rec);
    }
}
