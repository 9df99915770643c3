#pragma once
// The workbook of a comparison window: sheet 0 the price indices ("价指标") of every trade and
// element under the sub-divisional works, sheet 1 the quantity indices ("量指标") grouped under
// their trades, one column per compared project. Reads the window's jobs and the comparison
// model; reload after the jobs have finished.
#include "compare/kcompareworkbooksource.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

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
    void walk(KMatchResult *match, int column, const QString &parent, QSet<QString> &path);
    bool holdsData(KMatchResult *match, const QString &code) const;
    // The undivided sum of the measure values that belong to the code; found when a record did.
    double sumUnder(KMatchResult *match, const QString &code, bool *found, QHash<QString, QPair<double, bool>> &cache) const;
    static QStringList sortedByOrder(QStringList titles, int modelType);

    KThreadDataHash *m_pFileTable = nullptr;
};
