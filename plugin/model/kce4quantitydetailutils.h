#pragma once
// A quantity detail (rows of cells stored as XML in a record's "QuantityDetail" field) evaluated
// in a scratch model whose "QuantityDetail" table has the columns the project's
// "QuantityDetailCalcSchema" describes; expression cells pass through a "Check" table first so
// that a cell the engine rejects counts 0 instead of failing the whole detail.
#include "vasto/vastointf.h"

#include <QByteArray>
#include <exception>
#include <functional>

struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

// Told of a failure the detail goes on without: a cell the engine rejects (it counts 0), a "QDL"
// that does not evaluate (the macro is left out).
using TKCE4DetailFailure = std::function<void(const std::exception &)>;

class TKCE4QuantityDetailUtils {
public:
    static TIntf<IKTBModel> BuildQuantityDetailModel(IKTBTable *calcSchema);
    // Missing "RowCount" or "Cells", a cell beyond the rows and unequal Check and QuantityDetail
    // counts are assertion failures; rows beyond the highest row a cell names are not made.
    static void FillQuantityDetailModel(IKTBRecord *record, IKTBModel *model, const TKCE4DetailFailure &failed = nullptr);
    static void ResetQuantityDetailModel(IKTBModel *model);
    // Fills the rows of the scratch model from the detail text alone (what the record's field
    // holds), for readers that have no record.
    static void LoadQuantityDetailText(IKTBModel *model, const QByteArray &text, const TKCE4DetailFailure &failed = nullptr);
};
