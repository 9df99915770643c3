#pragma once
// The workbook of a comparison window: sheet 0 the price indices ("价指标"), sheet 1 the quantity
// indices ("量指标"), one column per compared project, rows ordered and grouped by the comparison
// model of KCompareModelManager, laid out and filled as every comparison's workbook
// (KCompareWorkbookSource). The match results belong to the window's controllers.
#include "compare/kcompareworkbooksource.h"

#include <QList>
#include <QString>
#include <QStringList>

class KDiffDataSource;
class KMatchResult;

class KDiffExcelDatasource : public KCompareWorkbookSource {
public:
    KDiffExcelDatasource();

    // The match result of every project of BidNode, in table order, that has a controller.
    void setSource(KDiffDataSource *source);
    // The same from a list (the fuzz target and the tests).
    void setMatchResults(const QList<KMatchResult *> &results) { m_matchResults = results; }
    void reload();
    void clearItems() { clearWorkbook(); }

    const QStringList &priceRows() const { return m_priceRows; }
    const QStringList &quantityRows() const { return m_quantityRows; }
    const QStringList &columnKeys() const { return m_columns; }

private:
    KMatchResult *matchOfColumn(int column) const override;

    QList<KMatchResult *> m_matchResults;
};
