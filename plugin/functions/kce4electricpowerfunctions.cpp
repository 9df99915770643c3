/*
 * Evaluates formula functions by reading parameter nodes, following them into model records and
 * writing the outcome into the result. The cost lookup and the title walk run as DoExecute, while
 * the gross amount detail overrides Execute and so calculates and checks its parameters itself.
 * The usage function works differently: it appends coded items to the array its base class has
 * worked on, and its later steps read items that earlier steps appended. Interface pointers
 * received here are adopted into TIntf, which then owns the reference, so adopting one twice or
 * releasing it by hand as well would unbalance the count.
 */
#include "functions/kce4electricpowerfunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtableinterfaces.h"
#include "vasto/vastoclasses.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"

#include <QCoreApplication>
#include <set>

QString TKEZ9BidCostByIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "按费用ID取费用合计");
}

uint8_t TKEZ9BidCostByIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && ParamType(params, 0) == edtInteger && ParamType(params, 1) == edtStringProviderList ? 1 : 0;
}

// Adds up one cost ID over the list, taking one item from each text. Texts without the ID add
// nothing, so values of 10, none and 5 give 15, and an empty list gives 0.
void TKEZ9BidCostByIDFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    const int32_t id = ParamNode(params, 0)->asInteger();
    TIntf<IKXPData> data = TIntf<IKXPData>::Adopt(ParamNode(params, 1)->data());
    void *p = nullptr;
    TIntf<IKXPListData> list;
    // Data that does not offer the list interface leaves the list empty; the loop then runs zero
    // times and the result is 0 rather than an error.
    if (data && data->QueryInterface(IID_IKXPListData, &p) == S_OK)
        list = TIntf<IKXPListData>::Adopt(static_cast<IKXPListData *>(p));
    FigureTotal sum;
    TCostItemArr items;
    for (int i = 0, n = list ? list->count() : 0; i < n; ++i) {
        TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(list->stringValues(i)), items);
        const int at = TKCE4CostItemArrayUtils::IndexOfCostItem(items, id);
        if (at >= 0)
            sum += items[size_t(at)].Value;
    }
    result->setAsFloat(sum.value());
}

QString TKEZ9GetNormItemTitleLevel::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量所在分部的级别");
}

uint8_t TKEZ9GetNormItemTitleLevel::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 3 && ParamKind(params, 0) == ntVariable && ParamType(params, 0) == edtInteger &&
                   ParamKind(params, 1) == ntConst && ParamType(params, 1) == edtString &&
                   ParamType(params, 2) == edtRecord
               ? 1
               : 0;
}

// Climbs from the title whose ID is the first parameter towards the root by PID and stops at the
// first matching description.
void TKEZ9GetNormItemTitleLevel::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    // Set before anything can return, so a missing table, an unknown title ID and a walk that
    // passes the root all end with -1.
    result->setAsInteger(-1);
    TIntf<IKTBRecord> record;
    if (IUnknown *object = ParamNode(params, 2)->asInterface()) {
        void *p = nullptr;
        if (object->QueryInterface(IID_IKTBRecord, &p) == S_OK)
            record = TIntf<IKTBRecord>::Adopt(static_cast<IKTBRecord *>(p));
        // The record obtained above holds a reference of its own, so the one that came with the
        // parameter's object is given back here.
        object->Release();
    }
    if (!record)
        VastoAssertionFailure("KCE4CustomFunctions_Dianli", 237);
    // The record parameter serves only to reach the model; the walk itself starts from the title
    // ID.
    TIntf<IKTBModel> model = ModelOf(record.get());
    TIntf<IKTBTable> titles = model ? TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"),
                                                                               QStringLiteral("FBFX:NormItemTitle")))
                                    : TIntf<IKTBTable>();
    if (!titles)
        return;
    const QString description = ParamNode(params, 1)->asString();
    const int pid = FieldIndexOf(titles.get(), QStringLiteral("PID"));
    // Stored parent chains may close on themselves; a title met twice ends the walk.
    std::set<int32_t> visited;
    for (TIntf<IKTBRecord> node = TIntf<IKTBRecord>::Adopt(titles->findByID(ParamNode(params, 0)->asInteger()));
         node && visited.insert(node->id()).second; node = RefRecordOf(node.get(), pid)) {
        // The whole description has to match, ignoring case. The level written is that of the
        // title found here, not of the one the walk started from.
        if (node->asString(QStringLiteral("Description")).compare(description, Qt::CaseInsensitive) == 0) {
            result->setAsInteger(node->level(QStringLiteral("PID")));
            return;
        }
    }
}

namespace {

// Takes the first item with the code, or 0 when there is none, so a charge that was not appended
// simply adds nothing to the amount built on it.
double FirstValueOf(const TCostItemArr &items, int32_t code)
{
    for (const TCostItem &item : items)
        if (item.ID == code)
            return item.Value;
    return 0;
}

} // namespace

// Appends the weight item and up to five pairs of ratio items. The base call has to come first,
// because it works on the same array that is extended and searched here.
void TKEZ9LMMUsageAmountFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate,
                                             int digits, TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    const auto round = [digits](double v) { return RoundValue(digits, 1e-12, v); };
    const QString quantityName = QStringLiteral("Quantity");
    const double quantity = detail->asFloat(quantityName);
    // The field is looked up before it is read, so a resource table without a Weight column just
    // gets no weight item. A weight of 0.5 and a quantity of 4 append 2 under 10001.
    if (FindRecordField(resource, QStringLiteral("Weight"))) {
        const double weight = resource->asFloat(QStringLiteral("Weight"));
        if (weight != 0 && quantity != 0)
            items.push_back(TCostItem{10001, round(weight * quantity)});
    }
    // Appends c1 and c2 as ratio percent of a base amount plus an extra, or nothing when the cost
    // type differs, the ratio field is absent, or the ratio or quantity is 0. With rate 100,
    // quantity 2, ratio 3 and no extra, c1 is 200 * 3 / 100 = 6.
    const auto ratioStep = [&](int costType, int32_t c1, int32_t c2, const QString &ratioName, double e1, double e2) {
        if (resource->asInteger(QStringLiteral("CostTypeID")) != costType || !FindRecordField(detail, ratioName))
            return;
        const double ratio = detail->asFloat(ratioName);
        if (ratio == 0 || quantity == 0)
            return;
        const double rate = resource->asFloat(estiByMarketRate ? QStringLiteral("MarketRate") : QStringLiteral("BudgetRate"));
        items.push_back(TCostItem{c1, round(figureSum(rate * quantity, e1) * ratio / 100)});
        const int supply = resource->asInteger(QStringLiteral("SupplyTypeID"));
        if (supply == 3) {
            // For supply type 3 the base of c2 is the sum of the PartialOSM amounts linked to this
            // detail instead of rate times quantity. An expression that yields no data counts as
            // 0, so c2 is then the share of the extra alone.
            const QString expr = estiByMarketRate
                                     ? QStringLiteral("FBFX:PartialOSM.OSMMarketAmount[LMMDetailID=?LMMDetailID].Sum")
                                     : QStringLiteral("FBFX:PartialOSM.OSMBudgetAmount[LMMDetailID=?LMMDetailID].Sum");
            TIntf<IKXPData> owned = TIntf<IKXPData>::Adopt(detail->evalExpr(expr));
            items.push_back(TCostItem{c2, round(((owned ? owned->asFloat() : 0.0) + e2) * ratio / 100)});
        } else {
            // Other supply types get the second item too, equal to the first.
            items.push_back(TCostItem{c2, round(figureSum(rate * quantity, e2) * ratio / 100)});
        }
    };
    ratioStep(4, 10004, 10005, QStringLiteral("EquipmentTrafficRatio"), 0, 0);
    ratioStep(5, 10006, 10007, QStringLiteral("EquipmentTrafficRatio"), 0, 0);
    ratioStep(4, 10008, 10009, QStringLiteral("InsuranceRatio"), 0, 0);
    ratioStep(4, 10010, 10011, QStringLiteral("BigEquExtRatio"), 0, 0);
    // Must stay the last step: its base includes the 10004 and 10005 amounts appended above. If
    // rate times quantity is 200, 10004 is 6 and StoreRatio is 1, then 10012 is (200 + 6) * 1 /
    // 100 = 2.06 before rounding.
    ratioStep(4, 10012, 10013, QStringLiteral("StoreRatio"), FirstValueOf(items, 10004), FirstValueOf(items, 10005));
}

QString TKEZ9NormItemTitleGrossAmountDetail::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算综合合价明细");
}

// Finds the title through the field given as second parameter, then applies the text of the first
// parameter to the title's summary template.
void TKEZ9NormItemTitleGrossAmountDetail::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // Early returns below leave this empty text as the result, unless a parameter turned out
    // invalid.
    result->setAsString(QString());
    for (int32_t i = 0; i < count; ++i) {
        TIntf<IKXPNode> node = ParamNode(params, i);
        node->calc();
        if (node->isInvalid()) {
            result->setIsInvalid(true);
            return;
        }
    }
    if (count < 2)
        VastoAssertionFailure("KCE4CustomFunctions_Dianli", 188);
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 1).get());
    if (!field)
        return;
    TIntf<IKTBRecord> title = TIntf<IKTBRecord>::Adopt(field->record());
    if (!title)
        VastoAssertionFailure("KCE4CustomFunctions_Dianli", 191);
    // A title gets a detail only if at least one of its norm items has a Code; the search stops at
    // the first such item.
    bool coded = false;
    {
        TIntf<IKTBRecordList> items = TIntf<IKTBRecordList>::Adopt(
            title->relatedRecords(QStringLiteral("FBFX:NormItem"), QStringLiteral("~NormItemTitleID"), false));
        for (int i = 0, n = items ? items->count() : 0; i < n && !coded; ++i) {
            TIntf<IKTBRecord> item = TIntf<IKTBRecord>::Adopt(items->records(i));
            coded = item && !item->isNull(QStringLiteral("Code"));
        }
    }
    if (!coded)
        return;
    TIntf<IKTBTable> own = TableOf(title.get());
    TIntf<IKTBDatabase> db = TIntf<IKTBDatabase>::Adopt(own->database());
    TIntf<IKTBTable> options = db ? TIntf<IKTBTable>::Adopt(db->findTable(QStringLiteral("Option"))) : TIntf<IKTBTable>();
    TIntf<IKTBRecord> option = options ? FirstRecord(options.get()) : TIntf<IKTBRecord>();
    // The calculation is defined only for projects with EstiType 2 and SectionCalcCost switched
    // on. A database that could not be reached also ends here, since it leaves the option record
    // empty.
    if (!option || option->asInteger(QStringLiteral("EstiType")) != 2 ||
        !option->asBoolean(QStringLiteral("SectionCalcCost")))
        VastoAssertionFailure("KCE4CustomFunctions_Dianli", 135);
    TIntf<IKTBTable> summaries = TIntf<IKTBTable>::Adopt(db->findTable(QStringLiteral("SectionSummary")));
    TIntf<IKTBRecord> summary =
        summaries ? TIntf<IKTBRecord>::Adopt(summaries->findByID(title->asInteger(QStringLiteral("SectionSummaryID"))))
                  : TIntf<IKTBRecord>();
    TIntf<IKTBTable> templ =
        summary ? TIntf<IKTBTable>::Adopt(summary->asTable(QStringLiteral("SummaryDetail"))) : TIntf<IKTBTable>();
    if (!templ)
        return;
    const QString text = ParamNode(params, 0)->asString();
    // The precision comes from the model that owns the template, which need not be assumed to be
    // the title's own.
    const int precision = GetGrossAmountPrecision(TIntf<IKTBModel>::Adopt(templ->model()).get());
    // A failure while calculating is reported with the full name of the title's table and turned
    // into an empty text, so no partly built detail reaches the result.
    try {
        QString detail;
        CalcGrossRateDetail(text, templ.get(), detail, title.get(), precision);
        result->setAsString(detail);
    } catch (const std::exception &e) {
        m_failures.Report(params, "KCE4GrossAmountDetail", own->fullName(), e);
        result->setAsString(QString());
    }
}
