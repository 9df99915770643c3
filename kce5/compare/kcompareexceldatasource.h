#pragma once
// The workbook of a comparison window: sheet 0 the price indices ("价指标") of every trade and
// element under the sub-divisional works, sheet 1 the quantity indices ("量指标") grouped under
// their trades, one column per compared project. Reads the window's jobs and the comparison
// model; reload after the jobs have finished.
#include "compare/kexportcompareresult.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "global/klockedcontainers.h"

class KThreadData;
class KMatchResult;

class KDOKCE5FILE_EXPORT KCompareExcelDatasource : public KExcelDatasource {
public:
    explicit KCompareExcelDatasource(const QString &windowId);
    KCompareExcelDatasource(const KCompareExcelDatasource &) = default;
    KCompareExcelDatasource &operator=(const KCompareExcelDatasource &) = default;
    ~KCompareExcelDatasource() override;

    void reload();

    QString getExcelName() override;
    int sheetCount() override;
    QString sheetName(int sheet) override;
    int colCount(int sheet) override;
    int rowCount(int sheet) override;
    int rowHeight(int sheet, int row) override;
    int colWidth(int sheet, int col) override;
    QString getCellData(int sheet, int row, int col) override;
    void cellFormat(KXlsxFormat *format, KXlsxFont *font, int sheet, int row, int col) override;
    bool cellNumber(int sheet, int row, int col, double *value) override;

private:
    KMatchResult *matchOfColumn(int column) const;
    void walk(KMatchResult *match, int column, const QString &parent, QSet<QString> &path);
    bool holdsData(KMatchResult *match, const QString &code) const;
    // The undivided sum of the measure values that belong to the code; found when a record did.
    double sumUnder(KMatchResult *match, const QString &code, bool *found, QHash<QString, QPair<double, bool>> &cache) const;
    static QStringList sortedByOrder(QStringList titles, int modelType);

    QString m_strNameBase;
    QStringList m_lstColumns;
    QStringList m_lstPriceRows;
    QStringList m_lstQuantityRows;
    QStringList m_lstTradeList;
    QStringList m_lstQuantityTrades;
    QMap<int, QMap<QString, double>> m_mapPriceValues;
    QMap<int, QMap<QString, double>> m_mapQuantityValues;
    KLockedHash<QString, KThreadData *> *m_pFileTable = nullptr;
    QMap<QString, QString> m_mapUnits;
};
