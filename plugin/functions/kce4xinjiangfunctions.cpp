/*
 * Collects the special amounts of one resource usage line as a list of numbered cost items and
 * returns them as text. Execute finds the line through its first argument, and
 * CalcXinjiangSpecialAmounts picks the calculations that suit the estimate type and runs them on
 * one TXinjiangItems object. Those calculations read the same line and resource and append to the
 * same list, so the order of the calls is the order of the items. Zero values are dropped on the
 * way in, so a missing item means 0.
 */
#include "functions/kce4xinjiangfunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "functions/kce4regionoptions.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>

namespace {

template <class T>
TIntf<T> OwnXJ(T *p)
{
    return TIntf<T>::Adopt(p);
}

double EvalOnResource(IKTBRecord *resource, const QString &expression)
{
    // An expression that yields no data counts as 0, which add then drops.
    TIntf<IKXPData> value = OwnXJ(resource->evalExpr(expression));
    return value ? value->asFloat() : 0.0;
}

bool HasBaseExpressionXJ(IKTBRecord *detail, const QString &name)
{
    TIntf<IKTBTable> table = TableOf(detail);
    const int idx = FieldIndexOf(table.get(), name);
    // What counts is an expression on the field, not its value. A base quantity without one, or a
    // table lacking the field, makes callers use the plain usage without multiplying by the base.
    return idx >= 0 && !detail->expressionOf(idx).isEmpty();
}

// The collected items of one line: only non-zero values are kept.
class TXinjiangItems {
public:
    // The object holds plain pointers to the line and the resource and a reference to the list, so
    // the caller must keep all three alive while it is in use.
    TXinjiangItems(IKTBRecord *detail, IKTBRecord *resource, TCostItemArr &items)
        : L(detail), R(resource), m_items(items)
    {
        TIntf<IKTBModel> model = ModelOf(detail);
        UsageDigits = GetModelParamInt(model.get(), QStringLiteral("prcUsageAmount"), 3);
        AmountDigits = GetModelParamInt(model.get(), QStringLiteral("prcNormAmount"), 2);
    }

    void add(int32_t id, double value)
    {
        if (value != 0.0)
            m_items.push_back({id, value});
    }
    double r(double value, int digits) const { return RoundValue(digits, 1e-12, value); }
    double r(double value) const { return r(value, UsageDigits); }
    double f(const char *name) const { return R->asFloat(QLatin1String(name)); }

    void ManDays(bool onlyMachineTypes)
    {
        if (onlyMachineTypes && R->asInteger(QStringLiteral("CostTypeID")) != 3)
            return;
        const double q = L->asFloat(QStringLiteral("Quantity"));
        const double manDay = f("LaborManDayUsage");
        const bool coded = R->asString(QStringLiteral("Code")).contains(QStringLiteral("GR"));
        // A resource whose code contains GR and has no LaborManDayUsage counts its quantity
        // directly as man-days. Otherwise a quantity of 3 with LaborManDayUsage 0.5 gives 1.5. The
        // result is rounded to two digits whatever the model's usage precision.
        add(100, r(coded && manDay == 0.0 ? q : q * manDay, 2));
    }

    void LaborRateDifference()
    {
        if (R->asBoolean(QStringLiteral("IsPercentRes")) || R->asBoolean(QStringLiteral("IsDeltaRes")))
            return;
        TIntf<IKTBField> laborRate = DbOptionField(L, QStringLiteral("LaborRate"));
        // A zero BudgetLaborRate suppresses both items, including 202, which is built from
        // MarketLaborRate.
        if (!laborRate || f("BudgetLaborRate") == 0.0)
            return;
        const double rate = laborRate->asFloat();
        const double q = L->asFloat(QStringLiteral("Quantity"));
        add(201, heldDifference(rate, f("BudgetLaborRate")) * q);
        add(202, q * heldDifference(rate, f("MarketLaborRate")));
    }

    void MixResourceBalance()
    {
        const int type = R->asInteger(QStringLiteral("MixResTypeID"));
        const double u = L->asFloat(QStringLiteral("Usage"));
        // Only mixed resources of type 1 or 3 that are priced by the sum of their components carry
        // a balance. The usage test also spares three expression evaluations whose products would
        // be 0.
        if (!R->asBoolean(QStringLiteral("RateBySum")) || (type != 1 && type != 3) || u == 0.0)
            return;
        const struct {
            int32_t id;
            const char *field;
        } sums[] = {{300, "MixResUsageBalance"}, {301, "MixResBalance"}, {302, "NewBalance"}};
        // Each sum covers the mix details whose master is this resource and is then scaled by the
        // line's usage: a component sum of 0.4 on a usage of 5 stores 2.
        for (const auto &s : sums)
            add(s.id, EvalOnResource(R, QStringLiteral("MixResLMMDetail.%1[(MasterResID=?ResID)].SUM")
                                            .arg(QLatin1String(s.field))) *
                          u);
    }

    void OwnerSupplied()
    {
        const double u = L->asFloat(QStringLiteral("Usage"));
        if (u == 0.0 || !R->asBoolean(QStringLiteral("IsFirstSupplyRes")))
            return;
        const double nq = NormQuantity();
        // Adds one pair of items, an amount per norm unit and the total for the norm item's
        // quantity. The budget and market pairs are independent, so a zero rate in one does not
        // stop the other.
        const auto pair = [&](int32_t perUnit, int32_t total, const char *base, const char *rateField) {
            const double bu = HasBaseExpressionXJ(L, QLatin1String(base)) ? u * L->asFloat(QLatin1String(base)) : u;
            const double rate = f(rateField);
            if (rate == 0.0)
                return;
            // The unit amount is rounded before it is multiplied, so the total agrees with the
            // unit amount that is stored. With a rate of 3.3333, a usage of 1, no base expression
            // and the default digits, 3.333 is stored, and a quantity of 100 totals 333.3 and not
            // 333.33.
            const double amount = r(rate * bu);
            add(perUnit, amount);
            add(total, r(amount * nq, AmountDigits));
        };
        pair(402, 412, "BudgetBaseQuantity", "OSBudgetMaterialRate");
        pair(422, 432, "MarketBaseQuantity", "OSMarketMaterialRate");
    }

    void MainMaterial()
    {
        const double nq = NormQuantity();
        const double u = L->asFloat(QStringLiteral("Usage"));
        // A resource that is itself a main material is priced whole, and the return keeps its
        // components from being counted a second time.
        if (R->asBoolean(QStringLiteral("MainMaterialFlag"))) {
            add(441, r(f("BudgetRate") * u * nq));
            add(442, r(f("MarketRate") * u * nq));
            return;
        }
        TIntf<IKTBModel> model = ModelOf(L);
        TIntf<IKTBTable> mixLines = ProjectTable(model.get(), QStringLiteral("MixResLMMDetail"));
        TIntf<IKTBTable> mains = ProjectTable(model.get(), QStringLiteral("MainMaterial"));
        TIntf<IKTBTable> resources = ProjectTable(model.get(), QStringLiteral("Resource"));
        if (!mixLines || !mains || !resources)
            return;
        FigureTotal budget, market;
        for (const TIntf<IKTBRecord> &c :
             RecordsWhere(mixLines.get(), QStringLiteral("MasterResID"), QVariant(R->asInteger(QStringLiteral("ResID"))))) {
            const QVariant resID(c->asInteger(QStringLiteral("ResID")));
            // Only the presence of the component in the MainMaterial table matters; its rates come
            // from the Resource table below.
            if (!OwnXJ(mains->locate(QStringLiteral("ResID"), resID)))
                continue;
            TIntf<IKTBRecord> component = OwnXJ(resources->findByID(resID.toInt()));
            if (!component)
                continue;
            const double usage = c->asFloat(QStringLiteral("Usage"));
            // Component usage is per unit of the mix, so it is multiplied by the line's usage and
            // the norm item's quantity: a rate of 400 with usages 0.3 and 1.5 and a quantity of 10
            // gives 1800. Each component is rounded before it joins the sum.
            budget += r(component->asFloat(QStringLiteral("BudgetRate")) * usage * u * nq);
            market += r(component->asFloat(QStringLiteral("MarketRate")) * usage * u * nq);
        }
        add(441, budget.value());
        add(442, market.value());
    }

    void Balance() { add(500, L->asFloat(QStringLiteral("Quantity")) * f("Balance")); }

    void OutsideDatabase()
    {
        const int k = R->asInteger(QStringLiteral("CostTypeID"));
        // Applies to cost types 2 and 5 only, and only when DBID and DBItemID are both null;
        // having either one excludes the resource.
        if ((k != 2 && k != 5) || !R->isNull(QStringLiteral("DBID")) || !R->isNull(QStringLiteral("DBItemID")))
            return;
        const double u = L->asFloat(QStringLiteral("Usage"));
        const auto amount = [&](int32_t id, const char *base, const char *rateField) {
            const double rate = f(rateField);
            if (u == 0.0 || rate == 0.0)
                return;
            const QString baseName = QLatin1String(base);
            add(id, r(HasBaseExpressionXJ(L, baseName) ? L->asFloat(baseName) * u * rate : u * rate));
        };
        // The budget rate gates both amounts.
        if (f("BudgetRate") == 0.0)
            return;
        amount(501, "BudgetBaseQuantity", "BudgetRate");
        amount(502, "MarketBaseQuantity", "MarketRate");
    }

    IKTBRecord *L;
    IKTBRecord *R;
    int UsageDigits = 3;
    int AmountDigits = 2;

private:
    double NormQuantity() const
    {
        TIntf<IKTBRecord> normItem = OwnXJ(L->recordByPath(QStringLiteral("~NormItemID")));
        // A line without a norm item gets quantity 0, so the totals built on it become 0 and are
        // not stored.
        return normItem ? normItem->asFloat(QStringLiteral("Quantity")) : 0.0;
    }

    TCostItemArr &m_items;
};

} // namespace

void CalcXinjiangSpecialAmounts(IKTBRecord *detail, TCostItemArr &items)
{
    // Clearing first means the list never carries items from an earlier call, even when the line
    // has no resource and the function stops here.
    items.clear();
    TIntf<IKTBRecord> resource = OwnXJ(detail->recordByPath(QStringLiteral("~ResID")));
    if (!resource)
        return;
    TIntf<IKTBRecord> option = NormOptionRecord(detail);
    const int estiType = option->asInteger(QStringLiteral("EstiType"));
    TXinjiangItems x(detail, resource.get(), items);
    TIntf<IKTBModel> model = ModelOf(detail);
    TIntf<IKTBField> businessType = BusinessOptionField(model.get(), QStringLiteral("EstiType"));
    TIntf<IKTBField> from4679 = BusinessOptionField(model.get(), QStringLiteral("IsUpdateFrom4679"));
    // Two settings named EstiType are in play: this one comes from the business options and only
    // restricts ManDays to cost type 3, while the norm option's value read above selects the
    // branch below.
    const bool onlyMachineTypes = businessType && businessType->asInteger() == 2 && from4679 && from4679->asBoolean();
    if (estiType == 2) {
        x.ManDays(onlyMachineTypes);
        x.LaborRateDifference();
        x.MixResourceBalance();
        x.OwnerSupplied();
        x.Balance();
        x.OutsideDatabase();
    } else if (estiType == 1) {
        x.ManDays(onlyMachineTypes);
        x.OwnerSupplied();
        x.MainMaterial();
        x.Balance();
    } else {
        VastoAssertionFailure("KCE4CustomFunctions_Xinjiang", 552);
    }
}

QString TKCE4XinJiangLMMSpecialAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量特殊合计金额");
}

uint8_t TKCE4XinJiangLMMSpecialAmountFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // Only the first argument is checked, since it alone is read; it has to be an integer or an
    // integer provider.
    const uint8_t t = count >= 1 ? ParamType(params, 0) : 0;
    return t == edtInteger || t == edtIntegerProvider ? 1 : 0;
}

void TKCE4XinJiangLMMSpecialAmountFunc::Execute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPNode> first = ParamNode(params, 0);
    first->calc();
    // An invalid argument gives an invalid result, whereas a valid one with no field behind it
    // gives an empty string.
    if (first->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    TIntf<IKTBField> field = GetParamField(first.get());
    if (!field) {
        result->setAsString(QString());
        return;
    }
    TIntf<IKTBRecord> detail = OwnXJ(field->record());
    TCostItemArr items;
    try {
        CalcXinjiangSpecialAmounts(detail.get(), items);
    } catch (const EKCE4InputNotReady &) {
        // The items gathered before the exception are discarded, so the caller never gets a
        // partial list.
        result->setIsInvalid(true);
        return;
    }
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
}
