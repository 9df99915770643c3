#pragma once
// The workbook of a comparison window: sheet 0 the price indices ("价指标") of every trade and
// element under the sub-divisional works, sheet 1 the quantity indices ("量指标") grouped under
// their trades, one column per compared project, filled as every comparison's workbook
// (KCompareWorkbookSource). Reads the window's jobs; reload after the jobs have finished.
#include "compare/kcompareworkbooksource.h"

#include <QString>

#include "global/kglobalvars.h"

class KThreadData;
class KMatchResult;

class KDOKCE5FILE_EXPORT KCompareExcelDatasource : public KCompareWorkbookSource {
public:
    explicit KCompareExcelDatasource(const QString &windowId);
    KCompareExcelDatasource(const KCompareExcelDatasource &) = default;
    KCompareExcelDatasource &operator=(const KCompareExcelDatasource &) = default;
    ~KCompareExcelDatasource() override;

    void reload();

private:
    KMatchResult *matchOfColumn(int column) const override;

    KThreadDataHash *m_pFileTable = nullptr;
};
