#pragma once
// The "Option" table of a unit model, shared by the queries.
#include <QString>

class KTBModel;
class KBidnodeRecord;

namespace kce5 {

// Reads the first "Option" row into the bid-node record: -2 when the table is missing or empty;
// else 0 and hasEstiType/estiType tell whether the row carries an "EstiType". A row without
// "NormDBID" or "TradeID" raises KMissingData.
int readUnitOptions(const KTBModel &model, KBidnodeRecord *record, bool *hasEstiType);

} // namespace kce5
