/*
 * Works out regional prices and fees from stored cost texts, which are decoded into records or
 * cost items, added up and written back as a number or a cost-item text. The price classes hook
 * into the norm rate and amount calculation: the base step runs first, then the totals are rebuilt
 * from the figures it left. The scaffold fee evaluates an expression that calls the category sum
 * here by its registered name, so the two are linked through text, not through a C++ call. The
 * equipment detail is evaluated in a scratch model that must be filled and sorted before it is set
 * running. Sums go through the decimal helpers instead of plain double addition.
 */
#include "functions/kce4guangdongfunctions.h"
#include "kdecimalsum.h"

#include "functions/kce4grossratefunctions.h"
#include "functions/kce4regionoptions.h"
#include "kconvert.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4grossrateutils.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>

namespace {

// Wraps a raw interface pointer, as data(), record() or QueryInterface hand it out, in a TIntf
// through Adopt. Results of helpers such as ModelOf and ProjectTable are used without it.
template <class T>
TIntf<T> OwnGD(T *p)
{
    return TIntf<T>::Adopt(p);
}

const int kAddiCostRecSizeGD = int(sizeof(TKCE4AddiCostRec));
// Stored texts are measured in whole records of this size, so a changed struct layout must stop
// the build instead of misreading saved data.
static_assert(sizeof(TKCE4AddiCostRec) == 32, "the stored add-cost record is 32 bytes");

// Gives the list behind a parameter, or an empty interface when the parameter has no data or its
// data is not a list. Callers have to test the result.
TIntf<IKXPListData> ListOfGD(IKXPNodeList *params, int index)
{
    TIntf<IKXPData> data = OwnGD(ParamNode(params, index)->data());
    void *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, &list) != S_OK)
        return TIntf<IKXPListData>();
    return OwnGD(static_cast<IKXPListData *>(list));
}

// The record is reached through the field that the parameter refers to; a parameter that is not a
// field gives an empty interface.
TIntf<IKTBRecord> ParamRecordGD(IKXPNodeList *params, int index)
{
    TIntf<IKTBField> field = GetParamField(ParamNode(params, index).get());
    return field ? OwnGD(field->record()) : TIntf<IKTBRecord>();
}

// Accepts only a variable or a function call; constants and operator expressions are turned down.
bool IsVarOrCallGD(int32_t kind)
{
    return kind == ntVariable || kind == ntFunction;
}

// The expression text of a figure, as the engine's parser reads numbers back.
QString DecimalTextGD(double value)
{
    return QString::number(value, 'g', 17); // no figure rounded: every digit, read back as is
}

// Looks in the first database only, and the model must have one, because the database is used
// without a test.
TIntf<IKTBTable> SummaryTableGD(IKTBModel *model)
{
    TIntf<IKTBDatabase> db = OwnGD(model->databases(0));
    return OwnGD(db->findTable(QStringLiteral("Summary")));
}

} // namespace

// Replaces totals 100 and 200 with sums of four cost types each, so it has to run after the last
// change to the parts. Types 4 and 5 do not count. With 101 = 10, 102 = 20, 103 = 5 and 106 = 1,
// figure 100 becomes 36, whatever it held before.
void GuangdongTotals(TKCE4NormPriceInfo &priceInfo)
{
    const auto v = [&priceInfo](int32_t code) { return priceInfo.Value(code); };
    priceInfo.SetFigure(100, decimalTotal(v(101), v(102), v(103), v(106)));
    priceInfo.SetFigure(200, decimalTotal(v(201), v(202), v(203), v(206)));
}

void MergeStoredAddiCosts(const std::vector<QByteArray> &texts, TKCE4AddiCostRecArray &merged)
{
    merged.clear();
    for (const QByteArray &text : texts) {
        // A text of 31 bytes or fewer, an empty one included, cannot hold one record and is passed
        // over.
        if (text.size() < kAddiCostRecSizeGD)
            continue;
        // Our own copy is sorted: the host's text stays as it is.
        TKCE4AddiCostRecArray recs;
        TKCE4AddiCostUtils::StrToAddiCostRecs(text, recs);
        // Each text is put in rule order before it is merged, so that the merged buffer stays in
        // rule order too.
        TKCE4AddiCostUtils::SortAddiCostRecs(recs);
        TKCE4AddiCostUtils::MergeAddiCostRecs(merged, recs.data(), int(recs.size()));
    }
}

// Adds labour, material and machine amounts of each record to the item of its category. If rules
// 11 and 12 both belong to category 5 and come to 10 and 4, the result holds one item with ID 5
// and value 14.
void SumAddiCostsByCategory(const TKCE4AddiCostRecArray &merged, const std::function<int32_t(int32_t)> &categoryOf,
                            TCostItemArr &items)
{
    items.clear();
    // Maps a category to its position in items and totals. Both vectors grow together, so one
    // position serves both, and items must not be reordered before the loop ends.
    std::map<int32_t, size_t> indexOf;
    std::vector<FigureTotal> totals; // each item's amount gathered as one total
    for (const TKCE4AddiCostRec &rec : merged) {
        if (rec.RuleID == -1)
            continue;
        const int32_t category = categoryOf(rec.RuleID);
        const double amount = decimalTotal(rec.LaborAmount, rec.MaterialAmount, rec.MachineAmount);
        const auto found = indexOf.find(category);
        if (found == indexOf.end()) {
            indexOf.emplace(category, items.size());
            items.push_back({category, amount});
            totals.emplace_back(amount);
        } else {
            // The running total is kept apart from the item and its value copied over after each
            // step, so the sum continues from the total, not from the double already stored in the
            // item.
            FigureTotal &total = totals[found->second];
            total += amount;
            items[found->second].Value = total.value();
        }
    }
    // Sorted only now, because sorting earlier would make the positions in indexOf point at the
    // wrong items.
    std::sort(items.begin(), items.end(), [](const TCostItem &a, const TCostItem &b) { return a.ID < b.ID; });
}

// --- prices -----------------------------------------------------------------------------------

QString TKCE4NormRateForGuangDongFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算广东子目单价");
}

void TKCE4NormRateForGuangDongFunc::AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details,
                                                  const TKCE4Records &partials, const TKCE4Records &children,
                                                  bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo)
{
    // The base class fills and adjusts the single cost types; the totals are taken afterwards so
    // that they match its final figures.
    TKCE4NormRateExFunc::AfterCalcRate(normItem, details, partials, children, estiByMarketRate, priceInfo);
    GuangdongTotals(priceInfo);
}

QString TKCE4NormAmountForGuangdongFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算广东子目合价");
}

// Makes the amount calculation use the Guangdong rate function, so that rates and amounts follow
// the same rule for totals.
TKCE4NormRateFunc *TKCE4NormAmountForGuangdongFunc::CreateRateFunc()
{
    return TVastoRefCntIntfObject::New<TKCE4NormRateForGuangDongFunc>();
}

void TKCE4NormAmountForGuangdongFunc::AfterCalcAmount(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormAmountFunc::AfterCalcAmount(normItem, priceInfo);
    GuangdongTotals(priceInfo);
}

// Adds the detail's stored items 601 to 605, times the quantity, to figures 701 to 705. An item
// 602 of 3 with a quantity of 4 raises figure 702 by 12.
void TKCE4NormAmountForGuangdongFunc::AfterAddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail,
                                                                  int resIDIdx, int usageAmountArrayIdx,
                                                                  int costTypeIdx, double quantity)
{
    TKCE4NormAmountFunc::AfterAddDetailSupplyAmounts(priceInfo, detail, resIDIdx, usageAmountArrayIdx, costTypeIdx,
                                                     quantity);
    // A negative index means the details have no such field; the base class has done its part by
    // then and nothing more is added.
    if (usageAmountArrayIdx < 0)
        return;
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(detail, usageAmountArrayIdx), items);
    for (int32_t k = 1; k <= 5; ++k) {
        // Set to 0 in each round, so an item that is not found does not reuse the value of the one
        // before.
        double value = 0.0;
        TKCE4CostItemArrayUtils::TryGetCostItemValue(items, 600 + k, value);
        // A figure that priceInfo does not hold gives a null pointer and is skipped.
        if (double *p = priceInfo.ValuePtr(700 + k))
            *p = heldSum(*p, quantity * value);
    }
}

QString TKCE4NormRateForShenzhenFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算深圳子目单价");
}

void TKCE4NormRateForShenzhenFunc::AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details,
                                                 const TKCE4Records &partials, const TKCE4Records &children,
                                                 bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormRateFunc::AfterCalcRate(normItem, details, partials, children, estiByMarketRate, priceInfo);
    GuangdongTotals(priceInfo);
}

QString TKCE4NormAmountForShenzhenFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算深圳子目合价");
}

// The Shenzhen amounts take over the four-type totals only through this rate function; unlike the
// Guangdong class, this one does not override AfterCalcAmount.
TKCE4NormRateFunc *TKCE4NormAmountForShenzhenFunc::CreateRateFunc()
{
    return TVastoRefCntIntfObject::New<TKCE4NormRateForShenzhenFunc>();
}

// --- installation costs by category -----------------------------------------------------------

QString TKCE4AddiCostSumValueByCostIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "根据安装费用类别ID统计安装费用");
}

// Only the count and the type of the second parameter are checked here. Whether the first one
// leads to a record is found out in DoExecute.
uint8_t TKCE4AddiCostSumValueByCostIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && ParamType(params, 1) == edtStringProviderList ? 1 : 0;
}

// The first parameter serves only to reach the model and with it the rule table; the amounts come
// entirely from the list in the second.
void TKCE4AddiCostSumValueByCostIDFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKTBRecord> record = ParamRecordGD(params, 0);
    TIntf<IKTBModel> model = record ? ModelOf(record.get()) : TIntf<IKTBModel>();
    TIntf<IKTBTable> rules = model ? OwnGD(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("AddiCostRuleDict")))
                                   : TIntf<IKTBTable>();
    TIntf<IKXPListData> list = ListOfGD(params, 1);
    std::vector<QByteArray> texts;
    for (int32_t i = 0, n = list ? list->count() : 0; i < n; ++i) {
        // One invalid entry makes the whole result invalid, so that a sum lacking some texts is
        // not taken for a complete one.
        if (list->invalidValues(i)) {
            result->setIsInvalid(true);
            return;
        }
        texts.push_back(CostTextBytes(list->stringValues(i)));
    }
    TKCE4AddiCostRecArray merged;
    MergeStoredAddiCosts(texts, merged);
    if (merged.empty()) {
        result->setAsString(QString());
        return;
    }
    TCostItemArr items;
    // A rule that is not in the table, or a missing table, gives category -1. Such amounts are not
    // lost but gathered in one item with ID -1.
    SumAddiCostsByCategory(merged, [&rules](int32_t ruleID) {
        TIntf<IKTBRecord> rule = rules ? OwnGD(rules->findByID(ruleID)) : TIntf<IKTBRecord>();
        return rule ? rule->asInteger(QStringLiteral("AddiCostID")) : -1;
    }, items);
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
}

// --- equipment purchase detail ----------------------------------------------------------------

QString TKCE4EquipmentDetailFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算设备费单价");
}

uint8_t TKCE4EquipmentDetailFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 1 || ParamKind(params, 0) != ntVariable || ParamType(params, 0) != edtStringProvider)
        return 0;
    for (int32_t i = 1; i < count; ++i)
        if (!IsVarOrCallGD(ParamKind(params, i)))
            return 0;
    return 1;
}

void TKCE4EquipmentDetailFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // The record is read from the second parameter, so a call with the template text alone cannot
    // be evaluated.
    if (count < 2)
        VastoAssertionFailure("KCE4CustomFunctions_Guangdong", 595);
    TIntf<IKTBRecord> record = ParamRecordGD(params, 1);
    if (!record)
        VastoAssertionFailure("KCE4CustomFunctions_Guangdong", 597);
    TIntf<IKTBModel> model = ModelOf(record.get());
    TIntf<IKTBTable> tpl = ProjectTable(model.get(), QStringLiteral("EquipmentPurchaseDetailTpl"));
    if (!tpl) {
        result->setAsString(QString());
        return;
    }
    ParamNode(params, 0)->asString();
    const int precision = GetGrossRateCalcPrecision(model.get());
    // The models expect an empty detail when the template cannot be evaluated; the failure is
    // logged once for the call site.
    try {
        // Only the evaluation is guarded: the record and parameter checks above lie outside the
        // try block, and their failures are not turned into an empty detail.
        result->setAsString(CalcEquipmentDetail(tpl.get(), record.get(), precision));
    } catch (const std::exception &e) {
        m_log.Report(params, "KCE4EquipmentRateDetailArray",
                     QStringLiteral("record %1 of %2").arg(record->id()).arg(TableOf(record.get())->fullName()), e);
        result->setAsString(QString());
    }
}

// Builds a fresh model for each call, so nothing carries over between records. The order matters:
// fill, sort, set running, evaluate the variables, then set the base amounts of types 2 and 1, and
// read the rates last.
QString TKCE4EquipmentDetailFunc::CalcEquipmentDetail(IKTBTable *tpl, IKTBRecord *record, int precision)
{
    TIntf<IKTBModel> model = CreateGrossRateModel(uint8_t(precision), true);
    FillGrossRateModel(model.get(), tpl, true);
    TIntf<IKTBTable> summary = SummaryTableGD(model.get());
    // Sorted while loading: a running model would record the sort as a command.
    summary->sort(QStringLiteral("GrossRateTypeID"));
    model->setMode(mOperating);
    EvaluateGrossRateVars(model.get(), record);

    const QString type = QStringLiteral("GrossRateTypeID");
    // Type 2 gets the record's price as its base. This comes before the total, because the sum
    // below reads the rates of the other rows, type 2 included if it is marked IsAdded.
    if (TIntf<IKTBRecord> price = OwnGD(summary->locate(type, QVariant(2))))
        price->setExpression(QStringLiteral("BaseAmount"), DecimalTextGD(record->asFloat(QStringLiteral("Price"))));
    if (TIntf<IKTBRecord> total = OwnGD(summary->locate(type, QVariant(1)))) {
        // Type 1 is the total row and is left out of its own sum; rows without IsAdded do not
        // count either.
        TIntf<IKXPData> sum = OwnGD(summary->evalExpr(
            QStringLiteral("%1.Rate[(GrossRateTypeID <> 1) and IsAdded].sum").arg(summary->name())));
        total->setExpression(QStringLiteral("BaseAmount"), DecimalTextGD(sum ? sum->asFloat() : 0.0));
    }
    TCostItemArr items;
    for (int32_t i = 0, n = summary->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> row = OwnGD(summary->records(i));
        if (row->isNull(type))
            continue;
        const int32_t id = row->asInteger(type);
        const double rate = row->asFloat(QStringLiteral("Rate"));
        // Comparing with the last item is enough because the rows are sorted by type. Rows of type
        // 2 with rate 100 and type 3 with rates 5 and 7 give the items 2 = 100 and 3 = 12.
        if (!items.empty() && items.back().ID == id)
            items.back().Value = heldSum(items.back().Value, rate);
        else
            items.push_back({id, rate});
    }
    return CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items));
}

// --- high-rise and scaffold fees --------------------------------------------------------------

QString TKCE4CalcHighIncreaseFeeFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算高层增加费");
}

uint8_t TKCE4CalcHighIncreaseFeeFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntFunction ? 1 : 0;
}

// Sums over all norm items of the project, not just the given record, which only leads to the
// model. The result is null without a record or table, 0 when the needed tables or fields are
// absent, and invalid when an input is not ready.
void TKCE4CalcHighIncreaseFeeFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKTBRecord> record = ParamRecordGD(params, 0);
    TIntf<IKTBTable> table = record ? TableOf(record.get()) : TIntf<IKTBTable>();
    if (!table) {
        result->setIsNull(true);
        return;
    }
    TIntf<IKTBModel> model = ModelOf(record.get());
    TIntf<IKTBTable> items = ProjectTable(model.get(), QStringLiteral("FBFX:NormItem"));
    TIntf<IKTBTable> rules = ProjectTable(model.get(), QStringLiteral("AddiCostRuleDict"));
    // A model without the norm items' costs or the rules' descriptions has no high-rise fee.
    if (!items || !rules || FieldIndexOf(items.get(), QStringLiteral("AddiCost")) < 0 ||
        FieldIndexOf(rules.get(), QStringLiteral("Description")) < 0) {
        result->setAsFloat(0);
        return;
    }
    const int addiCostIdx = FieldIndexOf(items.get(), QStringLiteral("AddiCost"));
    const int categoryIdx = FieldIndexOf(rules.get(), QStringLiteral("AddiCostID"));
    const QString mark = QStringLiteral("高层增加费");
    FigureTotal sum;
    try {
        for (int32_t i = 0, n = items->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> item = OwnGD(items->records(i));
            TKCE4AddiCostRecArray recs;
            TKCE4AddiCostUtils::StrToAddiCostRecs(StoredCostText(item.get(), addiCostIdx), recs);
            for (const TKCE4AddiCostRec &rec : recs) {
                TIntf<IKTBRecord> rule = OwnGD(rules->findByID(rec.RuleID));
                // The fee is recognised by this wording in the rule's description, so rewording
                // the rule data changes the sum.
                if (!rule || !rule->asString(QStringLiteral("Description")).contains(mark))
                    continue;
                // The rule only refers to its category, and the attach type is held there. Without
                // the reference field no category is found and the record does not count.
                TIntf<IKTBRecord> category = categoryIdx >= 0 ? RefRecordOf(rule.get(), categoryIdx) : TIntf<IKTBRecord>();
                TIntf<IKTBField> attach = category ? FindRecordField(category.get(), QStringLiteral("AttachType"))
                                                   : TIntf<IKTBField>();
                // Only costs whose category has attach type 2 are added; labour 10, material 5 and
                // machine 1 then add 16.
                if (attach && attach->asInteger() == 2)
                    sum += decimalTotal(rec.LaborAmount, rec.MaterialAmount, rec.MachineAmount);
            }
        }
    } catch (const EKCE4InputNotReady &) {
        // What has been summed so far is dropped, so no partial fee is shown.
        result->setIsInvalid(true);
        return;
    }
    result->setAsFloat(sum.value());
}

QString TKCE4ScaffoldFeeForGuangDongFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "广东计算脚手架费");
}

void TKCE4ScaffoldFeeForGuangDongFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // CheckParams lets any number of parameters through, so the count is tested before the first
    // one is read.
    TIntf<IKTBRecord> record = count > 0 ? ParamRecordGD(params, 0) : TIntf<IKTBRecord>();
    TIntf<IKTBModel> model = record ? ModelOf(record.get()) : TIntf<IKTBModel>();
    TIntf<IKTBTable> dict =
        model ? OwnGD(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("AddiCostDict"))) : TIntf<IKTBTable>();
    if (!dict) {
        result->setIsNull(true);
        return;
    }
    TIntf<IKTBTable> options = OwnGD(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    TIntf<IKTBField> estiType = OptionFieldIn(options.get(), QStringLiteral("EstiType"));
    // Set before the early return below, so missing options give 0, while a missing cost
    // dictionary gives null.
    result->setAsFloat(0);
    // Without the options the expressions below have nothing to read: no scaffold fee.
    if (!estiType)
        return;
    // Picks the selected dictionary rows whose description contains the scaffold wording; Pos
    // gives 0 when the text is not found.
    TIntf<IKTBRecordList> selected = OwnGD(dict->createRecordList(
        QStringLiteral("(Pos('脚手架搭拆', %1) >0) and (Selected)").arg(QStringLiteral("Description")), nullptr));
    // The two forms differ only in the option field passed first, which
    // KCE4AddiCostSumValueByCostID uses just to reach the model. Norm items of type 100 are left
    // out in both. For a row with ID 7, %1 becomes 7 and the value of category 7 is read from the
    // summed text.
    const QString pattern =
        estiType->asInteger() == 1
            ? QStringLiteral("FRound(KCE4ValueByKey(%1, KCE4AddiCostSumValueByCostID(Option.NormDBID, "
                             "FBFX:NormItem.AddiCost[(NormItemType <> 100)])), prcNormAmount)")
            : QStringLiteral("FRound(KCE4ValueByKey(%1, KCE4AddiCostSumValueByCostID(Option.IsAddiCostAttachToSummary, "
                             "FBFX:NormItem.AddiCost[(NormItemType <> 100)])), prcNormAmount)");
    FigureTotal sum;
    for (int32_t i = 0, n = selected ? selected->count() : 0; i < n; ++i) {
        TIntf<IKTBRecord> row = OwnGD(selected->records(i));
        TIntf<IKXPData> value = OwnGD(dict->evalExpr(pattern.arg(row->id())));
        // Each value has already been through FRound in the expression, so rounded figures are
        // added. At one decimal, two rows of 1.26 would give 2.6, not 2.5. A row without a value
        // counts as 0.
        sum += value ? value->asFloat() : 0.0;
    }
    result->setAsFloat(sum.value());
}
