/*
 * Works out the figure of a supplementary line from the details of its norm item, adjusts the
 * usages that enter a norm item's hash, and computes a banded fee and the base amount for it. For
 * the supplement, Execute gathers the details once into a list of TTianjinLine, and TTianjinSums
 * runs its different totals over that list. The resource's cost type and the rates of the
 * supplement type record decide which total is used, and LaborAdjusted makes that choice in the
 * labour-adjustment mode. The hash and fee functions share no state with the supplement.
 */
#include "functions/kce4tianjinfunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "functions/kce4regionoptions.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"

#include <QCoreApplication>

namespace {

template <class T>
TIntf<T> OwnTJ(T *p)
{
    return TIntf<T>::Adopt(p);
}

// One LMM detail of the norm item, with what the supplement sums ask of it.
struct TTianjinLine {
    TIntf<IKTBRecord> Detail;
    TIntf<IKTBRecord> Resource;
    int CostType = 0;
    bool Labor = false;
    bool ManDayUnit = false;
    bool Supplement = false;
    // True when OriginalUsage is not null. Without it there is no starting point for measuring a
    // change, so UsageChange and BackupChange skip the line.
    bool HasOriginal = false;
};

// The sums over a norm item's details; the positions and the market flag belong to this call.
class TTianjinSums {
public:
    // The lines are held by reference, so the vector must outlive this object.
    TTianjinSums(const std::vector<TTianjinLine> &lines, int usageArrayIdx, bool byMarket)
        : m_lines(lines), m_usageArrayIdx(usageArrayIdx), m_byMarket(byMarket)
    {
    }

    // Totals one stored cost item per line. The item code is 100 + k at budget rates and 200 + k
    // at market rates, so k = 2 reads item 102 or 202. Lines of cost type -1 are examined for
    // every k, and a line whose stored text lacks the item adds nothing.
    double CostTypeAmount(int k) const
    {
        FigureTotal sum;
        for (const TTianjinLine &d : m_lines) {
            // Skipping supplement lines keeps a supplement's own result out of the total it is
            // computed from.
            if (d.Supplement || (d.CostType != k && d.CostType != -1))
                continue;
            TCostItemArr items;
            TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(d.Detail.get(), m_usageArrayIdx), items);
            double v = 0;
            if (TKCE4CostItemArrayUtils::TryGetCostItemValue(items, (m_byMarket ? 200 : 100) + k, v))
                sum += v;
        }
        return sum.value();
    }

    // Totals man-days over the ordinary lines. Labour in the man-day unit counts its usage as it
    // stands, other resources count usage times ManDayUsage, and labour in another unit counts
    // only when useRate is set. For example, 3 man-days of labour and a machine with usage 2 and
    // ManDayUsage 1.5 give 3 + 3 = 6.
    double LaborDays(bool useRate) const
    {
        FigureTotal sum;
        for (const TTianjinLine &d : m_lines) {
            if (d.Supplement)
                continue;
            const double usage = d.Detail->asFloat(QStringLiteral("Usage"));
            if (d.Labor && d.ManDayUnit)
                sum += usage;
            else if (d.Labor && useRate)
                sum += d.Resource->asFloat(QStringLiteral("BudgetRate")) * usage / 77;
            else if (!d.Labor)
                sum += d.Resource->asFloat(QStringLiteral("ManDayUsage")) * usage;
        }
        return sum.value();
    }

    // Prices man-days at each line's own BudgetRate. Labour in a unit other than the man-day is
    // left out, as it is in LaborDays without useRate.
    double LaborAmount() const
    {
        FigureTotal sum;
        for (const TTianjinLine &d : m_lines) {
            if (d.Supplement)
                continue;
            const double usage = d.Detail->asFloat(QStringLiteral("Usage"));
            const double rate = d.Resource->asFloat(QStringLiteral("BudgetRate"));
            if (d.Labor && d.ManDayUnit)
                sum += rate * usage;
            else if (!d.Labor)
                sum += d.Resource->asFloat(QStringLiteral("ManDayUsage")) * usage * rate;
        }
        return sum.value();
    }

    // Sums the move from OriginalUsage to Usage in man-days. Supplement lines are not skipped
    // here; a stored OriginalUsage is what admits a line. A machine going from 2 to 3 with
    // ManDayUsage 1.5 adds 1.5.
    double UsageChange() const
    {
        FigureTotal sum;
        for (const TTianjinLine &d : m_lines) {
            if (!d.HasOriginal)
                continue;
            const double change =
                figureDifference(d.Detail->asFloat(QStringLiteral("Usage")), d.Detail->asFloat(QStringLiteral("OriginalUsage")));
            if (d.Labor && d.ManDayUnit)
                sum += change;
            else if (!d.Labor)
                sum += change * d.Resource->asFloat(QStringLiteral("ManDayUsage"));
        }
        return sum.value();
    }

    // Measures the move from OriginalUsage to BackupUsage and prices it at BudgetRate, so the
    // result is an amount and not man-days. Labour counts whatever its unit, which means the lines
    // covered differ from those of UsageChange.
    double BackupChange() const
    {
        FigureTotal sum;
        for (const TTianjinLine &d : m_lines) {
            if (!d.HasOriginal)
                continue;
            const double change =
                figureDifference(d.Detail->asFloat(QStringLiteral("BackupUsage")), d.Detail->asFloat(QStringLiteral("OriginalUsage")));
            const double rate = d.Resource->asFloat(QStringLiteral("BudgetRate"));
            sum += d.Labor ? change * rate : change * d.Resource->asFloat(QStringLiteral("ManDayUsage")) * rate;
        }
        return sum.value();
    }

private:
    const std::vector<TTianjinLine> &m_lines;
    int m_usageArrayIdx;
    bool m_byMarket;
};

bool IsNormDBOfFlag(int id)
{
    // For these norm databases, and only with a norm item of type 1, Execute lets LaborDays
    // convert labour that is not in the man-day unit.
    return id == 1812 || id == 1813 || id == 1815 || id == 1816 || id == 1817;
}

// Returns what the labour-adjustment mode adds to the line's original usage. Cost type 1 gets a
// figure only when LaborCostFactor is null; type 6 gets one either way, by LaborCostRate or by the
// factor. Every other cost type gets 0.
double LaborAdjusted(const std::vector<TTianjinLine> &lines, const TTianjinSums &sums, IKTBRecord *supplementType,
                     int k)
{
    const auto rate = [supplementType](const char *name) { return supplementType->asFloat(QLatin1String(name)); };
    FigureTotal x(1.17);
    for (const TTianjinLine &d : lines)
        if (d.Labor && !d.Supplement && d.HasOriginal) {
            // Only the first ordinary labour line with an original usage lends its rate; the break
            // keeps the rates of later lines out.
            x += d.Resource->asFloat(QStringLiteral("BudgetRate"));
            break;
        }
    bool changed = false;
    bool backupChanged = false;
    for (const TTianjinLine &d : lines) {
        if (!d.Labor)
            continue;
        const double original = d.Detail->asFloat(QStringLiteral("OriginalUsage"));
        // Only labour lines are tested, so a change in machine usage alone brings no adjustment,
        // although UsageChange would count it once a labour line has changed too.
        if (!d.Supplement && d.HasOriginal && !SameFigure(d.Detail->asFloat(QStringLiteral("Usage")), original))
            changed = true;
        // This test looks at the supplement lines, the one above at the ordinary ones. A changed
        // backup usage moves the calculation from UsageChange to BackupChange, except when the
        // type record's DBID is 1009.
        if (d.Supplement && !SameFigure(d.Detail->asFloat(QStringLiteral("BackupUsage")), original))
            backupChanged = true;
    }
    if (!changed)
        return 0.0;
    const QString factorName = QStringLiteral("LaborCostFactor");
    const bool noFactor = supplementType->isNull(factorName);
    const double factor = supplementType->asFloat(factorName);
    if (!backupChanged || supplementType->asInteger(QStringLiteral("DBID")) == 1009) {
        if (noFactor && k == 1)
            return sums.UsageChange() * rate("LaborRate");
        if (noFactor && k == 6)
            return sums.UsageChange() * rate("LaborCostRate");
        if (!noFactor && k == 6)
            return sums.UsageChange() * x.value() * factor;
        return 0.0;
    }
    // BackupChange is already priced, so it is divided by the rate total before LaborRate or
    // LaborCostRate applies. The factor branch below works on the priced amount and needs no
    // division.
    if (noFactor && k == 1)
        return sums.BackupChange() / x.value() * rate("LaborRate");
    if (noFactor && k == 6)
        return sums.BackupChange() / x.value() * rate("LaborCostRate");
    if (!noFactor && k == 6)
        return sums.BackupChange() * factor;
    return 0.0;
}

} // namespace

bool ModelStateFlag(IKTBModel *model)
{
    return model && model->readOnly();
}

// --- supplement -------------------------------------------------------------------------------

QString TKCE4TianjinLMMSupplementFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量补充生项");
}

uint8_t TKCE4TianjinLMMSupplementFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 2)
        return 0;
    // Each of the first two arguments may be a plain integer or an integer provider; further
    // arguments are accepted unchecked.
    for (int i = 0; i < 2; ++i) {
        const uint8_t t = ParamType(params, i);
        if (t != edtInteger && t != edtIntegerProvider)
            return 0;
    }
    return 1;
}

void TKCE4TianjinLMMSupplementFunc::Execute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPNode> lineArg = ParamNode(params, 0);
    TIntf<IKXPNode> typeArg = ParamNode(params, 1);
    // Both arguments must be calculated before their validity is tested. An invalid one makes the
    // result invalid, which is different from the plain 0 returned when a record cannot be found.
    lineArg->calc();
    typeArg->calc();
    result->setAsFloat(0.0);
    if (lineArg->isInvalid() || typeArg->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    TIntf<IKTBField> field = GetParamField(lineArg.get());
    if (!field)
        return;
    TIntf<IKTBRecord> line = OwnTJ(field->record());
    TIntf<IKTBRecord> res = OwnTJ(line->recordByPath(QStringLiteral("~ResID")));
    TIntf<IKTBTable> lineTable = TableOf(line.get());
    TIntf<IKTBDatabase> db = OwnTJ(lineTable->database());
    TIntf<IKTBTable> dict = db ? OwnTJ(db->findTable(QStringLiteral("SupplementTypeDict"))) : TIntf<IKTBTable>();
    TIntf<IKTBRecord> s = dict ? OwnTJ(dict->findByID(typeArg->asInteger())) : TIntf<IKTBRecord>();
    // The rates come from the type record and the cost type from the line's resource, so without
    // either of them the result stays 0.
    if (!s || !res)
        return;
    TIntf<IKTBRecord> option = NormOptionRecord(line.get());
    const bool byMarket = option->asBoolean(QStringLiteral("EstiByMarketRate"));
    const int usageArrayIdx = FieldIndexOf(lineTable.get(), QStringLiteral("UsageAmountArray"));
    TIntf<IKTBRecord> normItem = OwnTJ(line->recordByPath(QStringLiteral("~NormItemID")));

    try {
        std::vector<TTianjinLine> lines;
        // This collects the details of the same norm item, the requested line among them. Without
        // a norm item the list stays empty and the totals come to 0.
        if (normItem)
            for (TIntf<IKTBRecord> &detail :
                 RecordsWhere(lineTable.get(), QStringLiteral("NormItemID"), QVariant(normItem->id()))) {
                TTianjinLine d;
                d.Resource = OwnTJ(detail->recordByPath(QStringLiteral("~ResID")));
                if (!d.Resource)
                    continue;
                d.CostType = d.Resource->asInteger(QStringLiteral("CostTypeID"));
                d.Labor = d.CostType == 1;
                d.ManDayUnit =
                    d.Resource->asString(QStringLiteral("Unit")).compare(QStringLiteral("工日"), Qt::CaseInsensitive) == 0;
                // Cost lines and supplements sit in the same table; this flag is what lets the
                // totals tell them apart.
                d.Supplement = d.Resource->asInteger(QStringLiteral("IsSupplement")) != 0;
                d.HasOriginal = !detail->isNull(QStringLiteral("OriginalUsage"));
                // The move comes last because the reads above still go through detail, which must
                // not be used afterwards.
                d.Detail = std::move(detail);
                lines.push_back(std::move(d));
            }
        const TTianjinSums sums(lines, usageArrayIdx, byMarket);
        TIntf<IKTBField> normDB = FindRecordField(option.get(), QStringLiteral("NormDBID"));
        const bool flag = normItem && normItem->asInteger(QStringLiteral("NormItemType")) == 1 && normDB &&
                          IsNormDBOfFlag(normDB->asInteger());
        const int k = res->asInteger(QStringLiteral("CostTypeID"));
        const auto rate = [&s](const char *name) { return s->asFloat(QLatin1String(name)); };
        double value = 0.0;
        if (s->asBoolean(QStringLiteral("IsRGTZ"))) {
            // When LaborAdjusted finds no changed labour usage it returns 0, and the line simply
            // keeps its original usage.
            value = LaborAdjusted(lines, sums, s.get(), k) + line->asFloat(QStringLiteral("OriginalUsage"));
        } else if (k == 2) {
            value = sums.CostTypeAmount(2) * rate("MaterialRate");
        } else if (k == 3) {
            value = sums.CostTypeAmount(3) * rate("MachineRate");
        } else if (k == 1) {
            value = sums.LaborDays(false) * rate("LaborRate");
        } else if (k == 6) {
            // Without a factor, man-days and the machine amount each take their own rate: 10
            // man-days at 5 plus a machine amount of 200 at 0.1 give 50 + 20 = 70. With a factor,
            // only the priced man-days count and the machine amount is not added.
            if (s->isNull(QStringLiteral("LaborCostFactor")))
                value = sums.LaborDays(flag) * rate("LaborCostRate") + rate("MachineCostRate") * sums.CostTypeAmount(3);
            else
                value = sums.LaborAmount() * rate("LaborCostFactor");
        }
        result->setAsFloat(value);
    } catch (const EKCE4InputNotReady &) {
        // An input that is not ready while the sums run makes the result invalid, so no partial
        // total is passed on.
        result->setIsInvalid(true);
    }
}

// --- hash -------------------------------------------------------------------------------------

void TKCE4TianjinCalcNormItemHashCodeWithFunc::CalcHashText(IKTBRecord *normItem, QString &text)
{
    TIntf<IKTBModel> model = ModelOf(normItem);
    const bool state = ModelStateFlag(model.get());
    // The hook receives usage by reference and overwrites it only when the line has a MarkupFactor
    // equal to 1. A line without that field, and every line of a read-only model, keeps the usage
    // passed in.
    CalcNormItemHash(
        normItem, text,
        [state](IKTBRecord *line, double &usage) {
            if (state)
                return;
            TIntf<IKTBField> markup = FindRecordField(line, QStringLiteral("MarkupFactor"));
            if (markup && SameFigure(markup->asFloat(), 1.0))
                usage = line->asFloat(QStringLiteral("Usage"));
        },
        nullptr);
}

// --- safety fee -------------------------------------------------------------------------------

double BandedHSEValue(double value, double low, double high, double rate)
{
    // With low 100, high 500 and rate 2, the band runs from 1000000 to 5000000. A value of 900000
    // gives 0, 3000000 gives 2 * 2000000 / 100 = 40000, and 6000000 stays at the full band's
    // 80000.
    if (low * 10000 > value)
        return 0.0;
    if (value <= high * 10000)
        return rate * (value - low * 10000) / 100;
    return rate * (figureDifference(high, low) * 10000) / 100;
}

QString TKCE4SumKeyHSEValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "天津计算安全文明施工费");
}

uint8_t TKCE4SumKeyHSEValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 4)
        return 0;
    const uint8_t t = ParamType(params, 0);
    if (t != edtString && t != edtStringProvider)
        return 0;
    for (int i = 1; i < 4; ++i) {
        const uint8_t f = ParamType(params, i);
        if (f != edtFloat && f != edtFloatProvider)
            return 0;
    }
    return 1;
}

void TKCE4SumKeyHSEValueArrayFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    const QByteArray text = CostTextBytes(ParamNode(params, 0)->asString());
    if (text.isEmpty()) {
        result->setAsString(QString());
        return;
    }
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(text, items);
    const double low = ParamNode(params, 1)->asFloat();
    const double high = ParamNode(params, 2)->asFloat();
    const double rate = ParamNode(params, 3)->asFloat();
    // The band applies to each item by itself and not to their sum: with a low bound of 100, two
    // items of 600000 both become 0 although together they exceed 1000000. Item codes are kept,
    // and items that become 0 stay in the array.
    for (TCostItem &item : items)
        item.Value = BandedHSEValue(item.Value, low, high, rate);
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
}

QString TKCE4SumKeyHSEValueArrayFunc_2::GetDescription()
{
    return QCoreApplication::translate("KCE4", "天津计算安全文明施工费_2");
}

void TKCE4SumKeyHSEValueArrayFunc_2::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPNode> arg = ParamNode(params, 0);
    const int32_t tradeSummaryID = arg->asInteger();
    result->setAsFloat(0.0);
    TIntf<IKTBField> field = GetParamField(arg.get());
    if (!field)
        return;
    TIntf<IKTBRecord> owner = OwnTJ(field->record());
    TIntf<IKTBModel> model = ModelOf(owner.get());
    TIntf<IKTBTable> measures =
        OwnTJ(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("CSXM:MeasureItem")));
    TIntf<IKTBField> tradeType = BusinessOptionField(model.get(), QStringLiteral("TradeTypeID"));
    const int trade = tradeType ? tradeType->asInteger() : 0;
    // Trade types 1 and 7 narrow the search to the measure item of the given trade summary. Other
    // types take the first parentless item of type 1, and the argument's value then plays no part.
    const QString condition =
        trade == 1 || trade == 7
            ? QStringLiteral("(MeasureItemTypeID = 1) and IsNull(PID) and (AutoTradeSummaryID=%1)").arg(tradeSummaryID)
            : QStringLiteral("(MeasureItemTypeID = 1) and IsNull(PID)");
    TIntf<IKTBRecord> r = FirstWhere(measures.get(), condition);
    if (!r)
        return;
    FigureTotal value;
    for (const char *name : {"LaborAmount", "MaterialAmount", "MachineAmount", "PrimaryMaterialAmount",
                             "EquipmentAmount"})
        value += r->asFloat(QLatin1String(name));
    TIntf<IKTBField> normDB = BusinessOptionField(model.get(), QStringLiteral("NormDBID"));
    TIntf<IKTBField> low = BusinessOptionField(model.get(), QStringLiteral("ProjLow5671"));
    const int db = normDB ? normDB->asInteger() : 0;
    // Overhead is left out only when the norm database is one of these three and the ProjLow5671
    // option exists and is false. If the option is missing, overhead is included.
    const bool withoutOverhead = (db == 1198 || db == 2092 || db == 932) && low && !low->asBoolean();
    if (!withoutOverhead)
        value += r->asFloat(QStringLiteral("OverheadAmount"));
    result->setAsFloat(value.value());
}
