#pragma once
// The workbook of a comparison, as every comparison window writes it: sheet 0 the price indices
// ("价指标"), sheet 1 the quantity indices ("量指标") grouped under their trades, one column per
// compared project under its name, the rows' titles in column 0 (a quantity's with its unit),
// every figure a number cell shown with two decimals. What the rows, columns and figures are, the
// window's own source fills in on its reload.
#include "compare/kexportcompareresult.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class KMatchResult;
class KMatchResultChildRecord;

class KDOKCE5FILE_EXPORT KCompareWorkbookSource : public KExcelDatasource {
public:
    using Values = QHash<QString, double>;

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

    // The fill of a row and the indent of its title.
    int rowColor(int sheet, int row);
    int indentValue(int sheet, int row);

protected:
    // wholeRow: the title of the price sheet's row of the whole project.
    explicit KCompareWorkbookSource(const char *wholeRow);

    // The match result of the column's project, or null.
    virtual KMatchResult *matchOfColumn(int column) const = 0;
    QString rowLabel(int sheet, int row) const;
    // The value of a figure cell (a project's value of a row); false for every other cell.
    bool figure(int sheet, int row, int col, double *value) const;
    void clearWorkbook();

    // What every comparison window's reload does: startRows, one addProject per compared project
    // with results (its column named key), then orderRows.
    void startRows();
    // The project's column: its whole price, the price index of every trade and element under the
    // sub-divisional works (the sum of the measure values under its code over the floor area), and
    // its quantity indices.
    void addProject(KMatchResult *match, const QString &key);
    // The rows in the comparison model's order, each quantity row under its trade.
    void orderRows();

    QString m_nameBase;
    QStringList m_columns;
    QStringList m_priceRows;
    QStringList m_quantityRows;
    QStringList m_trades;
    QStringList m_quantityTrades;
    QHash<int, Values> m_priceValues;
    QHash<int, Values> m_quantityValues;
    QHash<QString, QString> m_units;

private:
    using Records = QList<KMatchResultChildRecord *>;
    void addChildren(const QString &name, const Records &records, double floorArea, int category, Values &values);
    QStringList childrenOf(const QString &name, const Records &records, int category);
    bool holdsData(const QString &code, const Records &records, int category, int depth);
    // The sum of the measure values under a code, before the division by the floor area; found
    // when a record belongs to it.
    double sumUnder(const QString &code, const Records &records, int category, bool &found, int depth);
    static QStringList inModelOrder(QStringList names, int kind);
    bool modelHasChild(const QString &name);

    QString m_wholeRow;
    // The names on the way down of addChildren: a model that makes a name its own descendant
    // would never end.
    QSet<QString> m_path;
    // While one project is read, whether a code holds data and the sums under it depend on the
    // code alone; the model's own answer walks all its entries and is asked for the same names
    // again and again.
    QHash<QString, bool> m_holdsData;
    QHash<QString, QPair<double, bool>> m_sums;
    QHash<QString, bool> m_modelHasChild;
};
