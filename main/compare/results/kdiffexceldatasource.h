#pragma once
// The workbook of a comparison window: sheet 0 the price indices ("价指标"), sheet 1 the quantity
// indices ("量指标"), one column per compared project, rows ordered and grouped by the comparison
// model of KCompareModelManager, laid out as every comparison's workbook. The match results belong
// to the window's controllers.
#include "compare/kcompareworkbooksource.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class KDiffDataSource;
class KMatchResult;
class KMatchResultChildRecord;

class KDiffExcelDatasource : public KCompareWorkbookSource {
public:
    using Records = QList<KMatchResultChildRecord *>;

    KDiffExcelDatasource();

    // The match result of every project of BidNode, in table order, that has a controller.
    void setSource(KDiffDataSource *source);
    // The same from a list (the fuzz target and the tests).
    void setMatchResults(const QList<KMatchResult *> &results) { m_matchResults = results; }
    void reload();
    void clearItems();

    void addFbfxIndexValue(const Records &records, double floorArea, int category, Values &values);
    void addSubIndex(const QString &name, const Records &records, double floorArea, int category, Values &values);
    QStringList getChildList(const QString &name, const Records &records, int category);
    bool hasChild(const QString &code, const Records &records, int category);
    double calcIndexValue(const QString &code, const Records &records, double floorArea, int category, Values &values, bool &found);
    static QStringList sort(QStringList list, int kind);
    void sortKvq();
    void mergeKvqIndex(QStringList &rows, QStringList &remaining, const QString &trade);

    const QStringList &priceRows() const { return m_priceRows; }
    const QStringList &quantityRows() const { return m_quantityRows; }
    const QStringList &columnKeys() const { return m_columns; }

private:
    KMatchResult *matchOfColumn(int column) const override;
    // The sum below a code before the division by the floor area.
    double sumUnder(const QString &code, const Records &records, int category, bool &found, int depth);
    double sumBelow(const QString &code, const Records &records, int category, bool &found, int depth);
    bool hasChildAt(const QString &code, const Records &records, int category, int depth);

    QList<KMatchResult *> m_matchResults;
    // The names on the way down of addSubIndex: a model that makes a name its own descendant
    // would never end.
    QSet<QString> m_path;
    // hasChild and the sums depend only on the code while one project is read.
    QHash<QString, bool> m_hasChild;
    QHash<QString, QPair<double, bool>> m_sums;
    // The model's own answer walks all its entries; it is asked for the same names again and again.
    bool modelHasChild(const QString &name);
    QHash<QString, bool> m_modelHasChild;
};
