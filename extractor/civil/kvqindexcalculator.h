#pragma once
// The third civil-works step: summary, formwork and floor-pivot indices of one project, from the
// ETL result model's quantity rows and the service's index definitions, into the index model.
#include "civil/kvqindexquery.h"
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QHash>
#include <vector>

class IExtractorTask;
struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

// One row of tb_elementqty as the sums read it: the six dimension columns, each as the number of
// its text among that column's distinct texts, and the two amounts.
struct TKVQQtyRow {
    int Columns[6] = {};
    double Quantity = 0;
    double BillQuantity = 0;
};

struct TQtyCodeObject {
    QByteArray QtyModelId;
    QByteArray QtyElementCode;
    double MeasureValue = 0;
    double BillMeasureValue = 0;
};

class TKmxIndexCalculator {
public:
    static void Execute(IKTBModel *etl, IKTBModel *index, IExtractorTask *task);

    TKmxIndexCalculator(IKTBModel *etl, IKTBModel *index, IExtractorTask *task);
    void Run();

    // Steps, public for the tests.
    void CopyElements();
    void DimensionMap();
    void ParameterMap();
    void SummaryValues();
    void Shares();
    void FormworkValues();
    void PivotTables();

    // The quoted qtymodelid values of tb_qtymodel whose custommodeltype is one of the type
    // names (or empty, when untyped models are taken), joined by ",".
    QByteArray ModelList(const QByteArray &typeNames, bool includeUntyped, int weight, int start);

private:
    TIntf<IKTBTable> Etl(const char *name) const;
    TIntf<IKTBTable> Index(const char *name) const;
    bool Cancelled() const;
    void Progress(const char *step, int percent);
    void CopyModels(const QByteArray &list, const char *target, const char *idField);
    TKVQTerms Terms(IKTBRecord *row) const;
    // The quantity rows of the ETL result, read once; the sums run over them in memory instead
    // of one select per index row.
    void ReadRows();
    bool Sum(const TKVQTerms &terms, double &quantity, double &bill) const;
    bool Denominator(IKTBRecord *row, double &value) const;
    void PivotTable(const QByteArray &modelId, int start, int weight);

    IKTBModel *m_etl;
    QByteArray m_projectId;
    IKTBModel *m_index;
    TStrKeyStrHash m_params{257, false};
    TStrKeyStrHash m_dimensions{257, false};
    TStrKeyObjHash<TQtyCodeObject> m_codes{257, true};
    IExtractorTask *m_task;
    std::vector<TKVQQtyRow> m_rows;
    // Per dimension column: its distinct texts' numbers, and for each number the rows holding it,
    // in row order.
    QHash<QByteArray, int> m_texts[6];
    std::vector<std::vector<int>> m_rowsOf[6];
    bool m_rowsRead = false;
};
