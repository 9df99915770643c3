#include "process/kunitoptions.h"

#include "process/kfilefaults.h"

#include "global/kindexrecords.h"
#include "ktb/ktbhandles.h"

namespace kce5 {

int readUnitOptions(const KTBModel &model, KBidnodeRecord *record, bool *hasEstiType)
{
    *hasEstiType = false;
    const KTBTable option = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option"));
    if (option.isNull() || option.recordCount() == 0)
        return -2;
    const KTBRecord r = option.records(0);
    for (const char *field : {"NormDBID", "TradeID"})
        if (!r.findField(QString::fromLatin1(field)).isValid())
            throw KMissingData(QStringLiteral("Option"), QString::fromLatin1(field));
    record->normDbId = int(r.asInt64(QStringLiteral("NormDBID")));
    record->tradeId = int(r.asInt64(QStringLiteral("TradeID")));
    if (r.findField(QStringLiteral("BQTradeID")).isValid())
        record->bqTradeId = int(r.asInt64(QStringLiteral("BQTradeID")));
    if (r.findField(QStringLiteral("BQEstiStyle")).isValid())
        record->bqEstiStyle = int(r.asInt64(QStringLiteral("BQEstiStyle")));
    if (r.findField(QStringLiteral("EstiType")).isValid()) {
        record->estiType = int(r.asInt64(QStringLiteral("EstiType")));
        *hasEstiType = true;
    }
    return 0;
}

} // namespace kce5
