#pragma once
// Writes a table of sheets to an xlsx workbook; the data source answers for every sheet its name,
// counts, and the text, format, height and width of every cell.
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>

#include <functional>

class KXlsxFormat;
class KXlsxFont;

class KDOKCE5FILE_EXPORT KExcelDatasource {
public:
    virtual ~KExcelDatasource();
    virtual QString getExcelName() = 0;
    virtual int sheetCount() = 0;
    virtual QString sheetName(int sheet) = 0;
    // The row-title column and the header row included.
    virtual int colCount(int sheet) = 0;
    virtual int rowCount(int sheet) = 0;
    virtual int rowHeight(int sheet, int row) = 0;
    virtual int colWidth(int sheet, int col) = 0;
    virtual QString getCellData(int sheet, int row, int col) = 0;
    // Fills a fresh format and font of the workbook for the cell.
    virtual void cellFormat(KXlsxFormat *format, KXlsxFont *font, int sheet, int row, int col) = 0;
    // A cell that holds a figure gives its value here and is written as a number, so that a
    // spreadsheet can count with it; its format shows the digits getCellData shows. By default
    // every cell is text.
    virtual bool cellNumber(int sheet, int row, int col, double *value);
};

class KDOKCE5FILE_EXPORT KExportCompareResult : public QObject {
    Q_OBJECT
public:
    // Asked for the target file: (title, suggested name, filter) → path, empty when cancelled.
    using SaveFileHook = std::function<QString(const QString &, const QString &, const QString &)>;

    // An owning exporter destroys a data source that setDatasource replaces.
    KExportCompareResult(QObject *parent, bool owning);
    // Never destroys the current data source.
    ~KExportCompareResult() override;

    void setDatasource(KExcelDatasource *datasource);
    KExcelDatasource *datasource() const { return m_pDatasource; }
    // False when the workbook could not be written (also logged); a cancelled dialog is no
    // failure and writes nothing.
    bool exportExcel();
    // Writes the workbook to the path as given (".xlsx" added when it lacks it).
    bool exportTo(const QString &path);
    QString lastPath() const { return m_strLastPath; }

    // Replaces the save dialog (tests); an empty hook restores the dialog.
    static void setSaveFileHook(SaveFileHook hook);

private:
    bool m_bOwning;
    KExcelDatasource *m_pDatasource = nullptr;
    QString m_strLastPath;
};
