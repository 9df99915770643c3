/*
 * Calculates the Shaanxi variants of gross rates, usage amounts and installation costs. Each
 * override lets its base class work first and then replaces or appends particular figures, mostly
 * depending on options in the project, the record's database or BusinessDB. The helpers at the top
 * choose the rate at which labour and machine lines are repriced, with man-day resources often
 * held at their budget rate.
 */
#include "functions/kce4shaanxifunctions.h"
#include "kfiguretext.h"

#include "functions/kce4regionoptions.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>

namespace {

// Lets the compiler deduce the interface type, so a returned pointer can be adopted without naming
// it.
template <class T>
TIntf<T> OwnSX(T *p)
{
    return TIntf<T>::Adopt(p);
}

const char *const kShaanxiUnit = "KCE4CustomFunctions_Shaanxi";

// The whole unit must match; a unit with a number in front of it does not count as man-days.
bool IsManDaySX(const QString &unit)
{
    return unit.compare(QStringLiteral("工日"), Qt::CaseInsensitive) == 0;
}

// A missing field reads as false.
bool TrueFieldSX(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBField> field = FindRecordField(record, name);
    return field && field->asBoolean();
}

// The component lines of a composite resource in the table, in the table's order.
TKCE4Records ComponentLines(IKTBTable *mixLines, IKTBRecord *resource)
{
    return RecordsWhere(mixLines, QStringLiteral("MasterResID"), QVariant(resource->id()));
}

TIntf<IKTBTable> DbTableSX(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBDatabase> db = OwnSX(TableOf(record)->database());
    return db ? OwnSX(db->findTable(name)) : TIntf<IKTBTable>();
}

bool EstiByMarketOfProject(IKTBModel *model)
{
    // Without an option record the project counts as estimated at budget rates.
    TIntf<IKTBRecord> option = FirstRecord(ProjectTable(model, QStringLiteral("Option")).get());
    return option && TrueFieldSX(option.get(), QStringLiteral("EstiByMarketRate"));
}

// The composite's labour-at-budget rate from its component lines; the model must have them.
double ComponentRate(IKTBModel *model, IKTBRecord *resource, bool esti, int assertionLine)
{
    TIntf<IKTBTable> mixLines = ProjectTable(model, QStringLiteral("MixResLMMDetail"));
    if (!mixLines)
        VastoAssertionFailure(kShaanxiUnit, assertionLine);
    FigureTotal sum;
    for (const TIntf<IKTBRecord> &line : ComponentLines(mixLines.get(), resource)) {
        TIntf<IKTBRecord> component = OwnSX(line->recordByPath(QStringLiteral("~ResID")));
        // Man-day components use the budget amount even when the project is estimated at market
        // rates. With a man-day line of 50 budget and 80 market and another line of 20 and 30, a
        // market estimate gives 50 + 30 = 80.
        const bool manDay = component && IsManDaySX(component->asString(QStringLiteral("Unit")));
        sum += line->asFloat(manDay || !esti ? QStringLiteral("BudgetUsageAmount") : QStringLiteral("MarketUsageAmount"));
    }
    // Rounded once, after the lines are summed.
    return RoundValue(GetModelParamInt(model, QStringLiteral("prcMixResRate"), 2), 1e-12, sum.value());
}

// Picks the rate in steps. If IsHandleYSRGJXF is absent or true, or the resource has detail, a
// resource with RateBySum is priced from its components and any other at its own rate. Otherwise
// man-days take the budget rate, and the rest their own rate.
double MachineRepriceRate(IKTBModel *model, IKTBRecord *resource)
{
    const bool esti = EstiByMarketOfProject(model);
    const auto plain = [&] { return resource->asFloat(esti ? QStringLiteral("MarketRate") : QStringLiteral("BudgetRate")); };
    TIntf<IKTBRecord> option = FirstRecord(ProjectTable(model, QStringLiteral("Option")).get());
    TIntf<IKTBField> handle = option ? FindRecordField(option.get(), QStringLiteral("IsHandleYSRGJXF")) : TIntf<IKTBField>();
    const bool bySum = TrueFieldSX(resource, QStringLiteral("RateBySum"));
    if (!handle || handle->asBoolean())
        return bySum ? ComponentRate(model, resource, esti, 374) : plain();
    if (resource->asBoolean(QStringLiteral("HasDetail")))
        return bySum ? ComponentRate(model, resource, esti, 320) : plain();
    if (IsManDaySX(resource->asString(QStringLiteral("Unit"))))
        return resource->asFloat(QStringLiteral("BudgetRate"));
    return plain();
}

double LabourRepriceRate(IKTBModel *model, IKTBRecord *resource)
{
    if (IsManDaySX(resource->asString(QStringLiteral("Unit"))))
        return resource->asFloat(QStringLiteral("BudgetRate"));
    // The estimate setting comes from BusinessDB here, while the machine rate reads it from the
    // project. A missing option means the budget rate.
    TIntf<IKTBField> esti = BusinessOptionField(model, QStringLiteral("EstiByMarketRate"));
    return resource->asFloat(esti && esti->asBoolean() ? QStringLiteral("MarketRate") : QStringLiteral("BudgetRate"));
}

// The factor of a base-quantity field: its value when it holds an expression, else 1.
double BaseFactorSX(IKTBRecord *detail, const QString &name)
{
    TIntf<IKTBTable> lines = TableOf(detail);
    // A missing field gives index -1 and so the factor 1. A number typed in without an expression
    // is ignored too.
    const int idx = FieldIndexOf(lines.get(), name);
    return idx >= 0 && !detail->expressionOf(idx).isEmpty() ? detail->asFloatOf(idx) : 1.0;
}

} // namespace

// --- gross-rate detail ------------------------------------------------------------------------

QString TKCE4ShaanXiGrossRateByBQItemFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "陕西计算综合单价明细");
}

uint8_t TKCE4ShaanXiGrossRateByBQItemFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // At least four arguments are needed; the fourth may have any type and is calculated in
    // Execute.
    return count > 3 && ParamType(params, 0) == edtFloatProvider && ParamType(params, 1) == edtStringProviderList &&
                   ParamType(params, 2) == edtFloatProviderList
               ? 1
               : 0;
}

// Keeps the base result unless the record is a BQItem or MeasureItem, both style options exist and
// are set accordingly, and the result contains item 1. Then item 1 becomes the fourth argument
// plus items 600, 700 and 1000.
void TKCE4ShaanXiGrossRateByBQItemFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4GrossRateByNormItemRate::Execute(count, params, result);
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
    TIntf<IKTBRecord> record = field ? OwnSX(field->record()) : TIntf<IKTBRecord>();
    if (!record)
        return;
    TIntf<IKTBTable> table = TableOf(record.get());
    // Takes the part after the last colon, so "FBFX:BQItem" is compared as "BQItem".
    const QString name = table->fullName().section(QLatin1Char(':'), -1);
    if (name.compare(QLatin1String("BQItem"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("MeasureItem"), Qt::CaseInsensitive) != 0)
        return;
    TIntf<IKTBField> shaanxiStyle = DbOptionField(record.get(), QStringLiteral("NormGrossRateCalcStyleForShannxi"));
    TIntf<IKTBField> style = DbOptionField(record.get(), QStringLiteral("GrossRateCalcStyle"));
    if (!shaanxiStyle || !style || style->asInteger() != 2 || !shaanxiStyle->asBoolean())
        return;
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(result->asString()), items);
    if (items.empty())
        return;
    // Stays -1 when there is no item 1, in which case the result is left unchanged. Absent 600,
    // 700 or 1000 items count as 0.
    int pos = -1;
    double a600 = 0, a700 = 0, a1000 = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        switch (items[i].ID) {
        case 1: pos = int(i); break;
        case 600: a600 = items[i].Value; break;
        case 700: a700 = items[i].Value; break;
        case 1000: a1000 = items[i].Value; break;
        default: break;
        }
    }
    if (pos < 0)
        return;
    TIntf<IKXPNode> extra = ParamNode(params, 3);
    extra->calc();
    // With 3 from the argument and 100, 20 and 7 from the items, item 1 becomes 130.
    items[size_t(pos)].Value = figureTotal(extra->asFloat(), a600, a700, a1000);
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
}

// --- usage amounts with the three materials ---------------------------------------------------

QString TKCE4LMMUsageAmountWithSWCFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量金额(含三材)");
}

// Works in two parts after the base call: it may reprice item 200, then appends the three-material
// amounts 10801 at budget and 10802 at market figures. The base call has to come first because
// item 200 is looked up in the list.
void TKCE4LMMUsageAmountWithSWCFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate,
                                                    int digits, TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    TIntf<IKTBModel> model = ModelOf(detail);
    const double usage = detail->asFloat(QStringLiteral("Usage"));

    TIntf<IKTBField> job = BusinessOptionField(model.get(), QStringLiteral("JobTplName"));
    const int at200 = TKCE4CostItemArrayUtils::IndexOfCostItem(items, 200);
    // Repricing needs both the marker text in the job template name and an existing item 200; none
    // is added.
    if (job && job->asString().contains(QStringLiteral("(人工调整计入差价)")) && at200 >= 0) {
        const int k = resource->asInteger(QStringLiteral("CostTypeID"));
        // Cost type 1 is repriced as labour and 3 as machine; other types keep their amount.
        if (k == 1 || k == 3) {
            const double a = k == 3 ? MachineRepriceRate(model.get(), resource) : LabourRepriceRate(model.get(), resource);
            const int d = GetModelParamInt(model.get(), QStringLiteral("prcUsageAmount"), 2);
            // A rate of 120, no base-quantity expression (factor 1) and a usage of 0.35 give 42.
            items[size_t(at200)].Value =
                RoundValue(d, 1e-12, a * BaseFactorSX(detail, QStringLiteral("MarketBaseQuantity")) * usage);
        }
    }

    const int precision = GetModelParamInt(model.get(), QStringLiteral("prcGrossRate"), 2);
    // Taken from the line's own database. If it is missing, a composite resource gets the value 0
    // here, whereas ComponentRate asserts.
    TIntf<IKTBTable> mixLines = DbTableSX(detail, QStringLiteral("MixResLMMDetail"));
    const auto swc = [&](int32_t code, const char *amountField, const char *rateField, const char *baseField) {
        const double rate = resource->asFloat(QLatin1String(rateField));
        // With no usage or no rate, the item is left out altogether and not written as 0.
        if (usage == 0.0 || rate == 0.0)
            return;
        const double factor = BaseFactorSX(detail, QLatin1String(baseField));
        // Each part is rounded before it is summed: at 2 decimals two components of 0.333 with
        // usage 1 give 0.33 + 0.33 = 0.66, not 0.67.
        const auto part = [&](double x) { return RoundValue(precision, 1e-12, usage * x * factor); };
        FigureTotal value;
        // For a composite the SWCID of each component decides and the resource's own is ignored;
        // for a simple resource its own SWCID decides. If nothing qualifies, the item is still
        // added with value 0.
        if (resource->asBoolean(QStringLiteral("RateBySum"))) {
            if (mixLines)
                for (const TIntf<IKTBRecord> &line : ComponentLines(mixLines.get(), resource)) {
                    TIntf<IKTBRecord> component = OwnSX(line->recordByPath(QStringLiteral("~ResID")));
                    if (component && component->asInteger(QStringLiteral("SWCID")) > 0)
                        value += part(line->asFloat(QLatin1String(amountField)));
                }
        } else if (resource->asInteger(QStringLiteral("SWCID")) > 0) {
            value = FigureTotal(part(rate));
        }
        items.push_back({code, value.value()});
    };
    swc(10801, "BudgetUsageAmount", "BudgetRate", "BudgetBaseQuantity");
    swc(10802, "MarketUsageAmount", "MarketRate", "MarketBaseQuantity");
}

// --- installation costs -----------------------------------------------------------------------

QString TKCE4ShaanxiCalcAddiCostFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目安装费用(陕西)");
}

void TKCE4ShaanxiCalcAddiCostFunc::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                  IKTBTable *option)
{
    TKCE4CalcAddiCostFunc::GetBaseAmounts(base, normItem, option);
    // Replaces the labour base set by the base call, so it must follow it; the other base amounts
    // stay. A market labour amount of 500 with a balance of -20 gives 480.
    base.LaborAmount =
        figureSum(normItem->asFloat(QStringLiteral("NormMarketLaborAmount")), normItem->asFloat(QStringLiteral("LaborBalanceAmount")));
}

QString TKCE4ShaanxiGetAddiCostByRuleIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的安装费用(陕西)");
}
