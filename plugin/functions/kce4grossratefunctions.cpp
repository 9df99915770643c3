/*
 * Expression functions that build a rate breakdown by cost type from a template table, scale and
 * sum such breakdowns, and read single values out of them. A breakdown travels between the
 * functions as text; ItemsOf decodes it and TextOf encodes it again. The template form copies the
 * rows into a small calculation model, evaluates its variables for one record and sums the
 * resulting rates by type. Those models are kept in a list guarded by m_lock, and a busy flag
 * reserves one for the length of a calculation. The forms over norm and measure items need no such
 * model: they multiply decoded breakdowns by quantities and merge them.
 */
#include "functions/kce4grossratefunctions.h"
#include "kdecimalsum.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktbtypeinterfaces.h"
#include "model/kce4grossrateutils.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"
#include "shared/ktbutils.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>
#include <cmath>
#include <functional>

namespace {

template <class T>
TIntf<T> OwnGF(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Gives a null handle when the parameter has no data or its data is not a list. CountOf turns that
// into zero, so the loops over details then do nothing.
TIntf<IKXPListData> ListOfGF(IKXPNodeList *params, int index)
{
    TIntf<IKXPData> data = OwnGF(ParamNode(params, index)->data());
    void *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, &list) != S_OK)
        return TIntf<IKXPListData>();
    // QueryInterface has already counted a reference for the caller, so the pointer is adopted and
    // not shared.
    return OwnGF(static_cast<IKXPListData *>(list));
}

int CountOf(const TIntf<IKXPListData> &list)
{
    return list ? list->count() : 0;
}

// The model behind the first item of a list of field values, or none.
TIntf<IKTBModel> ModelOfFirstItem(const TIntf<IKXPListData> &list)
{
    // Item 0 is requested only from a list that has one. Callers take the null result as a sign to
    // stay with their default digits.
    if (CountOf(list) == 0)
        return TIntf<IKTBModel>();
    TIntf<IUnknown> item = TIntf<IUnknown>::Share(list->interfaceValues(0));
    TIntf<IKTBField> field = ObjectToField(item.get());
    if (!field)
        return TIntf<IKTBModel>();
    TIntf<IKTBRecord> record = OwnGF(field->record());
    return record ? ModelOf(record.get()) : TIntf<IKTBModel>();
}

TCostItemArr ItemsOf(const QString &text)
{
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(text), items);
    return items;
}

void MergeInto(TCostItemArr &sum, const TCostItemArr &items)
{
    // The merge writes to a separate list and swaps it in afterwards, so sum is not input and
    // output of the same call.
    TCostItemArr merged;
    TKCE4CostItemArrayUtils::MergeCostItems(sum, items, merged);
    sum.swap(merged);
}

QString TextOf(const TCostItemArr &items)
{
    return CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items));
}

// Keeps the 1e-12 argument the same for the products and quotients that are rounded through here.
double Rounded(int digits, double value)
{
    return RoundValue(digits, 1e-12, value);
}

bool IsVarOrCall(int32_t kind)
{
    return kind == ntVariable || kind == ntFunction;
}

// A missing option record or field reads as 0. In GetGrossRateTemplateTable that selects the
// referenced template, since only the value 2 leads elsewhere.
int OptionInt(IKTBRecord *option, const QString &name)
{
    return option && FindRecordField(option, name) ? option->asInteger(name) : 0;
}

bool OptionBool(IKTBRecord *option, const QString &name)
{
    return option && FindRecordField(option, name) ? option->asBoolean(name) : false;
}

TIntf<IKTBTable> SummaryOf(IKTBModel *model)
{
    TIntf<IKTBDatabase> db = OwnGF(model->databases(0));
    return OwnGF(db->findTable(QStringLiteral("Summary")));
}

// The sort by type done here is what lets CalcGrossRateDetail add up equal types by comparing only
// with the last item.
TIntf<IKTBModel> BuildGrossRateModel(IKTBTable *table, int precision)
{
    TIntf<IKTBModel> model = CreateGrossRateModel(uint8_t(precision));
    FillGrossRateModel(model.get(), table);
    // Sorted while loading: a running model would record the sort as a command, which a model
    // made without commands refuses.
    SummaryOf(model.get())->sort(QStringLiteral("GrossRateTypeID"));
    model->setMode(mOperating);
    return model;
}

// Names the record in the error log when a template fails to evaluate.
QString WhereOf(IKTBRecord *record)
{
    return QStringLiteral("record %1 of %2").arg(record->id()).arg(TableOf(record)->fullName());
}

} // namespace

// ---- routines

TIntf<IKTBTable> GetGrossRateTemplateTable(IKTBRecord *record)
{
    // Picks the rows to calculate from. With EstiType 2 they come from the SummaryDetail of the
    // record's trade when MultiTradeCalcCost is set, otherwise from the Summary table. With other
    // values they are the TempletDetail of the template the record refers to. The result is null
    // when the trade or template cannot be found, so callers must test it.
    TIntf<IKTBDatabase> db = OwnGF(TableOf(record)->database());
    TIntf<IKTBTable> options = OwnGF(db->findTable(QStringLiteral("Option")));
    TIntf<IKTBRecord> option = options && options->recordCount() > 0 ? OwnGF(options->records(0)) : TIntf<IKTBRecord>();
    if (OptionInt(option.get(), QStringLiteral("EstiType")) == 2) {
        if (OptionBool(option.get(), QStringLiteral("MultiTradeCalcCost"))) {
            TIntf<IKTBTable> trades = OwnGF(db->findTable(QStringLiteral("TradeSummary")));
            TIntf<IKTBRecord> trade =
                trades ? OwnGF(trades->findByID(record->asInteger(QStringLiteral("TradeSummaryID")))) : TIntf<IKTBRecord>();
            return trade ? OwnGF(trade->asTable(QStringLiteral("SummaryDetail"))) : TIntf<IKTBTable>();
        }
        return OwnGF(db->findTable(QStringLiteral("Summary")));
    }
    const int templet = FieldIndexOf(TableOf(record).get(), QStringLiteral("_GrossRateTempletID"));
    TIntf<IKTBRecord> master = RefRecordOf(record, templet);
    return master ? OwnGF(master->asTable(QStringLiteral("TempletDetail"))) : TIntf<IKTBTable>();
}

int GetGrossRateCalcPrecision(IKTBModel *model)
{
    // The separate calculation precision wins when the model defines it; otherwise the ordinary
    // gross rate precision applies.
    if (HasModelParam(model, QStringLiteral("prcGrossRateCalc")))
        return GetModelParamInt(model, QStringLiteral("prcGrossRateCalc"), 2);
    return GetGrossRatePrecision(model);
}

bool GetNeedDealPrecBeforeSum(IKTBModel *model)
{
    TIntf<IKTBTable> table = OwnGF(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("CompatibleOption")));
    // A missing table, row or field all mean true, so rounding before summing is the default and
    // only a stored false turns it off.
    if (!table || table->recordCount() == 0)
        return true;
    TIntf<IKTBRecord> record = OwnGF(table->records(0));
    const QString name = QStringLiteral("NeedDealPrecBeforeSumAmountToBQ");
    return FindRecordField(record.get(), name) ? record->asBoolean(name) : true;
}

QString CostTypeBaseCode(int costTypeID)
{
    // An empty result marks a type without a base code; TKCE4CheckRateNoRatioFunc then answers
    // false without looking at the rows.
    switch (costTypeID) {
    case 100:
        return QStringLiteral("RGF");
    case 200:
        return QStringLiteral("CLF");
    case 300:
        return QStringLiteral("JXF");
    case 400:
        return QStringLiteral("SBF");
    case 500:
        return QStringLiteral("ZCF");
    case 1800:
        return QStringLiteral("QTF");
    default:
        return QString();
    }
}

// True means the row for this type is unchanged: its base is just the plain code and its ratio is
// 100 or unset. For type 100, a base of " rgf " with ratio 100 passes, while "RGF*2" or a ratio of
// 98 does not.
bool CheckCostTypeRatio(IKTBTable *detail, int costTypeID, const QString &baseCode)
{
    TIntf<IKTBRecord> row = OwnGF(detail->locate(QStringLiteral("GrossRateTypeID"), QVariant(costTypeID)));
    // A template without a row for the type has nothing that departs from the plain code, so it
    // passes.
    if (!row)
        return true;
    TIntf<IKTBTableSchema> schema = OwnGF(detail->tableSchema());
    TIntf<IKTBFieldSchemas> fields = OwnGF(schema->fieldSchemas());
    TIntf<IKTBFieldSchema> base = OwnGF(fields->find(QStringLiteral("BaseAmount")));
    // For an expression field the formula text is compared, because the evaluated amount could not
    // show which code it came from.
    const QString text = base && base->fieldKind() == fkExpr ? row->expression(QStringLiteral("BaseAmount"))
                                                             : row->asString(QStringLiteral("BaseAmount"));
    if (text.trimmed().compare(baseCode, Qt::CaseInsensitive) != 0)
        return false;
    if (row->isNull(QStringLiteral("CostRatio")))
        return true;
    // The small tolerance lets a ratio pass that differs from 100 only by floating-point error.
    return std::fabs(row->asFloat(QStringLiteral("CostRatio")) - 100) < 0.00001;
}

// Builds a new model on every call and leaves the calculator list alone. No sort is needed,
// because a single row is located by type instead of neighbouring rows being summed.
double CalcDayWorkGrossRate(IKTBTable *detail, IKTBRecord *record, int grossRateTypeID)
{
    TIntf<IKTBModel> detailModel = OwnGF(detail->model());
    // Uses prcGrossRate directly, not the prcGrossRateCalc override that GetGrossRateCalcPrecision
    // looks at first.
    const int precision = GetModelParamInt(detailModel.get(), QStringLiteral("prcGrossRate"), 2);
    TIntf<IKTBModel> model = CreateGrossRateModel(uint8_t(precision));
    FillGrossRateModel(model.get(), detail);
    // Variables are evaluated before the switch to operating mode, so no beginUpdate and endUpdate
    // pair is used here, unlike in CalcGrossRateDetail.
    EvaluateGrossRateVars(model.get(), record);
    model->setMode(mOperating);
    TIntf<IKTBRecord> row = OwnGF(SummaryOf(model.get())->locate(QStringLiteral("GrossRateTypeID"), QVariant(grossRateTypeID)));
    return row ? row->asFloat(QStringLiteral("Rate")) : 0.0;
}

// ---- the template form and its cache

QString TKCE4GrossRateDetailFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算综合单价明细");
}

uint8_t TKCE4GrossRateDetailFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The first parameter must be a field holding text, not a constant or a call; the others may
    // be fields or calls of any type.
    if (count < 1 || ParamKind(params, 0) != ntVariable || ParamType(params, 0) != edtStringProvider)
        return 0;
    for (int32_t i = 1; i < count; ++i)
        if (!IsVarOrCall(ParamKind(params, i)))
            return 0;
    return 1;
}

void TKCE4GrossRateDetailFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    if (count < 2)
        VastoAssertionFailure("KCE4GrossRateFunctions", 358);
    // The second parameter is used for the record behind its field, not for its value. That record
    // selects the template table and is the one the variables are evaluated for.
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 1).get());
    TIntf<IKTBRecord> record = field ? OwnGF(field->record()) : TIntf<IKTBRecord>();
    if (!record)
        VastoAssertionFailure("KCE4GrossRateFunctions", 360);
    TIntf<IKTBTable> table = GetGrossRateTemplateTable(record.get());
    // Having no template is a normal case and gives an empty detail without a log entry.
    if (!table) {
        result->setAsString(QString());
        return;
    }
    const QString templateText = ParamNode(params, 0)->asString();
    // The models expect an empty detail when the template cannot be evaluated.
    try {
        TIntf<IKTBModel> model = OwnGF(table->model());
        QString text;
        CalcGrossRateDetail(templateText, table.get(), text, record.get(), GetGrossRateCalcPrecision(model.get()));
        result->setAsString(text);
    } catch (const std::exception &e) {
        // The failure is logged with the record's place and ends here, so one bad template yields
        // an empty detail and the exception does not reach the caller.
        m_log.Report(params, "KCE4GrossRateDetail", WhereOf(record.get()), e);
        result->setAsString(QString());
    }
}

// The caller must hold m_lock. Busy entries are returned too and the flag is left as it is, so a
// caller that wants to calculate has to check and set Busy itself. The name matches without regard
// to case, the content exactly.
TKCE4GrossRateDetailFunc::TCalculatorPtr TKCE4GrossRateDetailFunc::TakeCalculator(const QString &key,
                                                                                 const QString &content)
{
    for (const TCalculatorPtr &c : FCalculators)
        if (c->Key.compare(key, Qt::CaseInsensitive) == 0 && c->Content == content)
            return c;
    return TCalculatorPtr();
}

void TKCE4GrossRateDetailFunc::ReturnCalculator(const TCalculatorPtr &calculator)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The entry may have been replaced or cleared from the list in the meantime; the shared
    // pointer held by the calculation keeps it alive, so setting the flag is still valid.
    calculator->Busy = false;
}

TIntf<IKTBModel> TKCE4GrossRateDetailFunc::FindCalculator(const QString &key, const QString &content)
{
    std::lock_guard<std::mutex> guard(m_lock);
    TCalculatorPtr c = TakeCalculator(key, content);
    return c ? c->Model : TIntf<IKTBModel>();
}

void TKCE4GrossRateDetailFunc::AddCalculator(const QString &key, const QString &content, const TIntf<IKTBModel> &model)
{
    std::lock_guard<std::mutex> guard(m_lock);
    AddCalculatorLocked(key, content, model);
}

// The caller must hold m_lock, which is not taken again here. The new entry is returned not yet
// marked busy.
TKCE4GrossRateDetailFunc::TCalculatorPtr TKCE4GrossRateDetailFunc::AddCalculatorLocked(const QString &key,
                                                                                      const QString &content,
                                                                                      const TIntf<IKTBModel> &model)
{
    // One entry per template name and precision: rows that changed replace the old model.
    for (auto it = FCalculators.begin(); it != FCalculators.end();)
        it = (*it)->Key.compare(key, Qt::CaseInsensitive) == 0 ? FCalculators.erase(it) : it + 1;
    // New entries go to the back, so the front one is the oldest added. Lookups do not move
    // entries, which means age and not last use decides what is dropped.
    if (int(FCalculators.size()) >= kMaxCalculators)
        FCalculators.erase(FCalculators.begin());
    auto entry = std::make_shared<TGrossRateCalculator>();
    entry->Key = key;
    entry->Content = content;
    entry->Model = model;
    FCalculators.push_back(entry);
    return entry;
}

void TKCE4GrossRateDetailFunc::ClearCalculators()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A calculation in progress holds its own pointer to its entry and finishes with it; later
    // calls build new models.
    FCalculators.clear();
}

int TKCE4GrossRateDetailFunc::CalculatorCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(FCalculators.size());
}

// Counts the models built by CalcGrossRateDetail, including the private ones that are not put in
// the list. Models made by CalcDayWorkGrossRate are not counted.
int TKCE4GrossRateDetailFunc::BuiltModels()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_built;
}

void TKCE4GrossRateDetailFunc::CalcGrossRateDetail(const QString &templateText, IKTBTable *table, QString &result,
                                                   IKTBRecord *record, int precision)
{
    // The precision is fixed when a model is created, so it belongs in the key: template "A" at 2
    // and at 4 digits gives "A/2" and "A/4", two separate entries.
    const QString key = templateText + QLatin1Char('/') + QString::number(precision);
    // The content is taken from the rows on each call, so an edited template no longer matches its
    // old entry and gets a new model.
    const QString content = GrossRateTemplateContent(table);
    // A cached model serves one call at a time: a call that finds it in use (another thread, or
    // this template reached again while its codes are evaluated) works on a model of its own.
    TCalculatorPtr calculator;
    bool inUse = false;
    {
        // Finding the entry and marking it busy happen under one lock; with a gap between them two
        // threads could both claim the same model.
        std::lock_guard<std::mutex> guard(m_lock);
        calculator = TakeCalculator(key, content);
        if (calculator && calculator->Busy) {
            calculator.reset();
            inUse = true;
        } else if (calculator) {
            calculator->Busy = true;
        }
    }
    TIntf<IKTBModel> model;
    if (calculator) {
        model = calculator->Model;
    } else {
        // Built outside the lock so other templates are not held up. Two threads may build the
        // same template at once; the later one replaces the earlier entry, and the earlier thread
        // goes on with the entry it holds.
        model = BuildGrossRateModel(table, precision);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_built;
        }
        // A private model stays out of the list, since adding it would push out the busy entry
        // with the same key.
        if (!inUse) {
            std::lock_guard<std::mutex> guard(m_lock);
            calculator = AddCalculatorLocked(key, content, model);
            // Set under the same lock as the insertion, before another thread can find the entry
            // free.
            calculator->Busy = true;
        }
    }
    // From here an exception must still clear the flag. An entry left busy would make each later
    // call for that template build its own model.
    try {
        model->beginUpdate();
        try {
            // Writes this record's values into a model that an earlier record may have used. The
            // entry therefore has to stay reserved until the rates have been read out.
            EvaluateGrossRateVars(model.get(), record);
        } catch (...) {
            // Ends the open update before the exception moves on, so a cached model is not left in
            // the middle of one for its next user.
            model->cancelUpdate();
            throw;
        }
        model->endUpdate();
        TCostItemArr items;
        TIntf<IKTBTable> summary = SummaryOf(model.get());
        const QString typeName = QStringLiteral("GrossRateTypeID");
        // Rows without a type are left out. Sorted types 1, 1, 2 with rates 10, 5, 3 give two
        // items: 1 with 15 and 2 with 3.
        for (int i = 0, n = summary->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> row = OwnGF(summary->records(i));
            if (row->isNull(typeName))
                continue;
            const int32_t type = row->asInteger(typeName);
            const double rate = row->asFloat(QStringLiteral("Rate"));
            // The sort made equal types neighbours.
            if (!items.empty() && items.back().ID == type)
                items.back().Value = heldSum(items.back().Value, rate);
            else
                items.push_back({type, rate});
        }
        result = TextOf(items);
    } catch (...) {
        if (calculator)
            ReturnCalculator(calculator);
        throw;
    }
    // The pointer is null when the call worked on a private model, which has no flag to clear.
    if (calculator)
        ReturnCalculator(calculator);
}

// ---- the forms over norm and measure items

uint8_t TKCE4GrossRateByNormItemRate::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The order is bill quantity, details, item quantities. Both lists are read by the same index,
    // so they must run in parallel.
    return count == 3 && ParamType(params, 0) == edtFloatProvider && ParamType(params, 1) == edtStringProviderList &&
                   ParamType(params, 2) == edtFloatProviderList
               ? 1
               : 0;
}

namespace {

// The bill item's detail from its norm or measure items: each detail times its quantity, summed,
// then divided by the bill quantity (1 when it is 0). substitute, when given, replaces the
// labour entry of item i before the multiplication.
QString DetailPerBillUnit(IKXPNodeList *params, const std::function<bool(int, double &)> &substitute)
{
    TIntf<IKXPListData> details = ListOfGF(params, 1);
    TIntf<IKXPListData> quantities = ListOfGF(params, 2);
    // Two digits and rounding first apply when no model can be reached, for example with an empty
    // list.
    int digits = 2;
    bool roundFirst = true;
    if (TIntf<IKTBModel> model = ModelOfFirstItem(details)) {
        digits = GetGrossRatePrecision(model.get());
        roundFirst = GetNeedDealPrecBeforeSum(model.get());
    }
    TCostItemArr sum;
    for (int i = 0, n = CountOf(details); i < n; ++i) {
        TCostItemArr items = ItemsOf(details->stringValues(i));
        const double quantity = quantities->floatValues(i);
        for (TCostItem &item : items) {
            double value = item.Value;
            // Only an entry that exists is replaced; a detail without an item of ID 1 does not
            // gain one. When substitute declines, the value stays as decoded.
            if (item.ID == 1 && substitute)
                substitute(i, value);
            value *= quantity;
            // Rounding here can change the total. Three items of 1.11 with quantity 1.3 and bill
            // quantity 1 give 1.44 each and 4.32 in sum; unrounded, 4.329 ends as 4.33.
            item.Value = roundFirst ? Rounded(digits, value) : value;
        }
        MergeInto(sum, items);
    }
    double billQuantity = ParamNode(params, 0)->asFloat();
    if (billQuantity == 0)
        billQuantity = 1;
    // When rounding first, the sum is rounded once more before the division and the quotient after
    // it. Otherwise only the quotient is rounded.
    for (TCostItem &s : sum)
        s.Value = roundFirst ? Rounded(digits, Rounded(digits, s.Value) / billQuantity) : Rounded(digits, s.Value / billQuantity);
    return TextOf(sum);
}

} // namespace

void TKCE4GrossRateByNormItemRate::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    result->setAsString(DetailPerBillUnit(params, nullptr));
}

uint8_t TKCE4GrossRateByNormItemUsage::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 2 && ParamType(params, 0) == edtStringProviderList && ParamType(params, 1) == edtFloatProviderList ? 1
                                                                                                                       : 0;
}

void TKCE4GrossRateByNormItemUsage::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPListData> details = ListOfGF(params, 0);
    TIntf<IKXPListData> usages = ListOfGF(params, 1);
    // Quantities and their divisor are used only together, so both are ignored when fewer than
    // four parameters are given.
    TIntf<IKXPListData> quantities = count >= 4 ? ListOfGF(params, 2) : TIntf<IKXPListData>();
    double divisor = 1;
    if (count >= 4) {
        divisor = ParamNode(params, 3)->asFloat();
        // A zero divisor counts as 1, leaving the quantities undivided.
        if (divisor == 0)
            divisor = 1;
    }
    int digits = 2, quantityDigits = 5;
    if (TIntf<IKTBModel> model = ModelOfFirstItem(details)) {
        digits = GetGrossRatePrecision(model.get());
        quantityDigits = GetNormQuantityPrecision(model.get());
    }
    TCostItemArr sum;
    for (int i = 0, n = CountOf(details); i < n; ++i) {
        TCostItemArr items = ItemsOf(details->stringValues(i));
        // An item without a usage gets one from its quantity, if quantities were passed: 10
        // divided by 3 at five digits gives 3.33333. A usage that is present, even 0, is taken as
        // it stands.
        const double usage = usages->nullValues(i) && quantities
                                 ? Rounded(quantityDigits, quantities->floatValues(i) / divisor)
                                 : usages->floatValues(i);
        // Each product is rounded before merging, whatever GetNeedDealPrecBeforeSum would say.
        for (TCostItem &item : items)
            item.Value = Rounded(digits, item.Value * usage);
        MergeInto(sum, items);
    }
    result->setAsString(TextOf(sum));
}

uint8_t TKCE4GrossRateByMeasureItemRate::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The first three parameters are those of the norm item form; the flags and labour values
    // after them are indexed by measure item in the same way as the details.
    return count == 5 && ParamType(params, 0) == edtFloatProvider && ParamType(params, 1) == edtStringProviderList &&
                   ParamType(params, 2) == edtFloatProviderList && ParamType(params, 3) == edtBooleanProviderList &&
                   ParamType(params, 4) == edtFloatProviderList
               ? 1
               : 0;
}

void TKCE4GrossRateByMeasureItemRate::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPListData> flags = ListOfGF(params, 3);
    TIntf<IKXPListData> labour = ListOfGF(params, 4);
    // The lambda captures the lists by reference, which works because DetailPerBillUnit calls it
    // only while it runs. Items whose flag is off keep the labour value from their detail.
    result->setAsString(DetailPerBillUnit(params, [&](int i, double &value) {
        if (!flags->booleanValues(i))
            return false;
        value = labour->floatValues(i);
        return true;
    }));
}

// ---- reading and summing details

QString TKCE4GrossRateByTypeFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "按费用类别取综合单价");
}

uint8_t TKCE4GrossRateByTypeFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The type must be a plain integer, not a field, while the detail may be either a text or a
    // field.
    if (count != 2 || ParamType(params, 0) != edtInteger)
        return 0;
    const uint8_t text = ParamType(params, 1);
    return text == edtString || text == edtStringProvider ? 1 : 0;
}

void TKCE4GrossRateByTypeFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    // Set first so that a detail without the requested type yields 0.
    result->setAsFloat(0);
    const int32_t type = ParamNode(params, 0)->asInteger();
    const TCostItemArr items = ItemsOf(ParamNode(params, 1)->asString());
    const int at = TKCE4CostItemArrayUtils::IndexOfCostItem(items, type);
    // Rounds to a fixed two digits, independent of the precision set in the model.
    if (at >= 0)
        result->setAsFloat(KTBUtils::RoundDigits(2, items[size_t(at)].Value));
}

QString TKCE4DayWorkGrossRateFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "取零星项目综合单价");
}

uint8_t TKCE4DayWorkGrossRateFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 2 && ParamType(params, 0) == edtIntegerProvider && ParamKind(params, 1) == ntVariable &&
                   ParamType(params, 1) == edtFloatProvider
               ? 1
               : 0;
}

void TKCE4DayWorkGrossRateFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // This parameter serves twice: its field leads to the record, and its value is the ID of the
    // template to look up.
    TIntf<IKXPNode> first = ParamNode(params, 0);
    TIntf<IKTBField> field = GetParamField(first.get());
    TIntf<IKTBRecord> record = field ? OwnGF(field->record()) : TIntf<IKTBRecord>();
    if (!record)
        VastoAssertionFailure("KCE4GrossRateFunctions", 540);
    // The type is read from the fourth parameter and is 1 when that is not given. The third is not
    // read here.
    const int type = count >= 4 ? ParamNode(params, 3)->asInteger() : 1;
    TIntf<IKTBDatabase> db = OwnGF(TableOf(record.get())->database());
    TIntf<IKTBTable> templets = OwnGF(db->findTable(QStringLiteral("DayWorkGrossRateTempletDict")));
    TIntf<IKTBRecord> templet = templets ? OwnGF(templets->findByID(first->asInteger())) : TIntf<IKTBRecord>();
    // A missing dictionary table and an unknown ID both end here with a rate of 0.
    if (!templet) {
        result->setAsFloat(0);
        return;
    }
    TIntf<IKTBTable> detail = OwnGF(templet->asTable(QStringLiteral("RateDetail")));
    result->setAsFloat(CalcDayWorkGrossRate(detail.get(), record.get(), type));
}

QString TKCE4GrossAmountSUMFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "汇总综合合价");
}

uint8_t TKCE4GrossAmountSUMFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count == 1)
        return ParamType(params, 0) == edtStringProviderList ? 1 : 0;
    return count == 2 && ParamType(params, 0) == edtStringProviderList && ParamType(params, 1) == edtFloatProviderList
               ? 1
               : 0;
}

void TKCE4GrossAmountSUMFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPListData> details = ListOfGF(params, 0);
    TIntf<IKXPListData> quantities = count == 2 ? ListOfGF(params, 1) : TIntf<IKXPListData>();
    // The precision matters only in the form with quantities; with details alone the values are
    // merged as decoded, without rounding.
    int digits = 2;
    if (count == 2)
        if (TIntf<IKTBModel> model = ModelOfFirstItem(details))
            digits = GetGrossAmountPrecision(model.get());
    TCostItemArr sum;
    for (int i = 0, n = CountOf(details); i < n; ++i) {
        TCostItemArr items = ItemsOf(details->stringValues(i));
        // Rounding comes before the merge, so the total is a sum of rounded amounts: 1.11 times
        // 1.3 enters as 1.44 at two digits.
        if (quantities)
            for (TCostItem &item : items)
                item.Value = Rounded(digits, item.Value * quantities->floatValues(i));
        MergeInto(sum, items);
    }
    result->setAsString(TextOf(sum));
}

QString TKCE4CheckRateNoRatioFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4",
                                       "判断特定费用类型是否有费率变化(ATemplateContent: string; ACostTypeID: Integer)");
}

uint8_t TKCE4CheckRateNoRatioFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 2)
        return 0;
    const uint8_t text = ParamType(params, 0), id = ParamType(params, 1);
    return (text == edtString || text == edtStringProvider) && (id == edtInteger || id == edtIntegerProvider) ? 1 : 0;
}

void TKCE4CheckRateNoRatioFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    // The early exits below rely on this: no record, no TempletDetail field or a type without a
    // base code all answer false.
    result->setAsBoolean(false);
    // The first parameter only leads to the template record; its text is not read.
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
    TIntf<IKTBRecord> record = field ? OwnGF(field->record()) : TIntf<IKTBRecord>();
    if (!record || !FindRecordField(record.get(), QStringLiteral("TempletDetail")))
        return;
    TIntf<IKTBTable> detail = OwnGF(record->asTable(QStringLiteral("TempletDetail")));
    const int id = ParamNode(params, 1)->asInteger();
    const QString code = CostTypeBaseCode(id);
    if (code.isEmpty() || !detail)
        return;
    // True stands for an unchanged row, including the case where the template has no row for the
    // type.
    result->setAsBoolean(CheckCostTypeRatio(detail.get(), id, code));
}
