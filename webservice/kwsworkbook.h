#pragma once
// A small xlsx workbook of one sheet: text and number cells, bold headings and number formats,
// packed by the stand-in itself (stored zip entries, zlib's checksum). It shares no zip code
// with any library of the process, so a test process that also loads QuaZip can ask for a
// report.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class KWsWorkbook {
public:
    enum class Style { Plain, Bold, Heading };
    explicit KWsWorkbook(const QString &sheetName);
    void writeString(int row, int col, const QString &text, Style style = Style::Plain);
    // numberFormat: an Excel number format ("0.00", "0.00%"); empty: General.
    void writeNumber(int row, int col, double value, const QString &numberFormat = QString());
    void setColumnWidth(int col, double characters);
    QByteArray xlsx() const;

private:
    struct Cell {
        bool isNumber = false;
        QString text;
        double value = 0;
        int styleIndex = 0;
    };
    int formatStyle(const QString &numberFormat);
    QString m_sheetName;
    QMap<int, QMap<int, Cell>> m_rows;
    QMap<int, double> m_widths;
    QStringList m_numberFormats;   // style 3 + k uses custom format 164 + k
};
