/*
 * Adds up the Amount figures of one gross-rate type from the detail tables nested in a project's
 * trade summary rows. Execute resolves the project through the field behind the first parameter,
 * picks the summary table by estimate type and hands it to the virtual SumTradeAmounts. The base
 * version walks every row, while the Ex version replaces that step with a lookup of a single row,
 * so both share the table choice and the zero default.
 */
#include "functions/kce4summaryfunctions.h"
#include "kdecimalsum.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"

namespace {

template <class T>
TIntf<T> OwnTS(T *p)
{
    return TIntf<T>::Adopt(p);
}

// The nested detail table of a summary row, or none.
TIntf<IKTBTable> DetailOf(IKTBRecord *row)
{
    TIntf<IKTBField> field = FindRecordField(row, QStringLiteral("SummaryDetail"));
    return field ? OwnTS(field->asTable()) : TIntf<IKTBTable>();
}

} // namespace

uint8_t TKCE4SumTradeAmountFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The variable in first place supplies the record that leads to the project, and the constant
    // in second place is the gross-rate type ID.
    return count == 3 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntConst &&
                   ParamKind(params, 2) == ntFunction
               ? 1
               : 0;
}

void TKCE4SumTradeAmountFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
    // Zero is set before the first exit, so a missing field or table leaves 0. The base
    // SumTradeAmounts also adds onto this value, so it must be set before that call.
    result->setAsFloat(0.0);
    if (!field)
        return;
    TIntf<IKTBRecord> record = OwnTS(field->record());
    TIntf<IKTBModel> model = ModelOf(record.get());
    QString name = QStringLiteral("TradeSummary");
    if (GetEstiType(model.get()) == 1) {
        const uint8_t style = GetGrossRateCalcStyle(model.get());
        // Under estimate type 1, style 0 reads BQTradeSummary and style 2 reads TradeSummary;
        // another style, such as 1, gives an empty name and the result stays 0.
        name = style == 0 ? QStringLiteral("BQTradeSummary") : style == 2 ? QStringLiteral("TradeSummary") : QString();
    }
    if (name.isEmpty())
        return;
    TIntf<IKTBDatabase> project = OwnTS(model->databases(0));
    TIntf<IKTBTable> summary = project ? OwnTS(project->findTable(name)) : TIntf<IKTBTable>();
    if (summary && TableHasField(summary.get(), QStringLiteral("SummaryDetail")))
        SumTradeAmounts(params, result, summary.get());
}

double TKCE4SumTradeAmountFunc::SumDetailAmount(IKTBTable *detail, int typeID)
{
    double sum = 0.0;
    if (!detail)
        return sum;
    const QString amount = QStringLiteral("Amount");
    for (const TIntf<IKTBRecord> &record : RecordsWhere(detail, QStringLiteral("GrossRateTypeID"), QVariant(typeID)))
        if (!record->dataIsNull(amount))
            sum = heldSum(sum, record->asFloat(amount));
    return sum;
}

void TKCE4SumTradeAmountFunc::SumTradeAmounts(IKXPNodeList *params, IKXPData *result, IKTBTable *summary)
{
    const int typeID = ParamNode(params, 1)->asInteger();
    for (int i = 0, n = summary->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> row = OwnTS(summary->records(i));
        TIntf<IKTBTable> detail = DetailOf(row.get());
        result->setAsFloat(heldSum(result->asFloat(), SumDetailAmount(detail.get(), typeID)));
    }
}

uint8_t TKCE4SumTradeAmountFuncEx::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 4 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntConst &&
                   ParamKind(params, 2) == ntConst && ParamKind(params, 3) == ntFunction
               ? 1
               : 0;
}

void TKCE4SumTradeAmountFuncEx::SumTradeAmounts(IKXPNodeList *params, IKXPData *result, IKTBTable *summary)
{
    const int typeID = ParamNode(params, 1)->asInteger();
    TIntf<IKTBRecord> row = OwnTS(summary->findByID(ParamNode(params, 2)->asInteger()));
    // A row that is not marked IsRefered is treated like a missing one, and the 0 set by Execute
    // stands.
    if (!row || !row->asBoolean(QStringLiteral("IsRefered")))
        return;
    TIntf<IKTBTable> detail = DetailOf(row.get());
    result->setAsFloat(SumDetailAmount(detail.get(), typeID));
}
