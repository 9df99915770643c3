// The cells of a workbook as a client reads them, for the benchmarks that write workbooks: the
// entries read with unzip, the texts and numbers with Qt's XML reader; the number formats by
// openpyxl.
#pragma once
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace benchbook {

inline QByteArray unzipped(const QString &book, const QString &entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, entry});
    unzip.waitForFinished(-1);
    return unzip.readAllStandardOutput();
}

// What a number cell holds, to 15 significant digits: a double's own precision, where both writers
// write its shortest text. A writer of 16 digits (libxlsxwriter) is read to 12: the 16th digit of
// its text moves the 15th of the figure read back.
inline QString numberText(double value, int digits = 15) { return QStringLiteral("number ") + QString::number(value, 'g', digits); }

// A text as its cell must hold it; a carriage return has two spellings in a workbook's XML.
inline QString textText(QString value) { return QStringLiteral("text ") + value.replace(QLatin1String("_x000D_"), QLatin1String("\r")); }

// Every filled cell of every sheet, "<sheet>!<address>" (sheet 1 first) -> what it holds: "text "
// and a shared or inline text, or "number " and the number, so that a figure stored as text is
// told from the figure. A cell given twice holds "<twice>".
inline QMap<QString, QString> sheetCells(const QString &book, int digits = 15)
{
    QStringList shared;
    QXmlStreamReader strings(unzipped(book, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("si"))
            shared << strings.readElementText(QXmlStreamReader::IncludeChildElements);
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), book});
    list.waitForFinished(-1);
    const QRegularExpression sheetName(QStringLiteral("^xl/worksheets/sheet([0-9]+)\\.xml$"));
    QMap<QString, QString> cells;
    for (const QString &entry : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch sheet = sheetName.match(entry);
        if (!sheet.hasMatch())
            continue;
        QXmlStreamReader xml(unzipped(book, entry));
        QString address, type;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("c")) {
                address = xml.attributes().value(QLatin1String("r")).toString();
                type = xml.attributes().value(QLatin1String("t")).toString();
            } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("is")) {
                const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                QString text = textText(value);
                if (type == QLatin1String("s"))
                    text = textText(shared.value(value.toInt(), QStringLiteral("<no shared text %1>").arg(value)));
                else if (type.isEmpty() || type == QLatin1String("n"))
                    text = numberText(value.toDouble(), digits);
                const QString key = sheet.captured(1) + QLatin1Char('!') + address;
                cells[key] = cells.contains(key) ? QStringLiteral("<twice>") : text;
            }
        }
    }
    return cells;
}

// The number format of every filled cell, "<sheet>!<address>" (sheet 1 first) -> its format code,
// as openpyxl reads the workbook ("General" for a cell without one).
inline QMap<QString, QString> numberFormats(const QString &book)
{
    static const char *const script = "import sys, openpyxl\n"
                                      "book = openpyxl.load_workbook(sys.argv[1])\n"
                                      "for n, sheet in enumerate(book.worksheets, 1):\n"
                                      "    for row in sheet.iter_rows():\n"
                                      "        for cell in row:\n"
                                      "            if cell.value is not None and cell.value != '':\n"
                                      "                print('%d!%s\\t%s' % (n, cell.coordinate, cell.number_format))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), book});
    python.waitForFinished(-1);
    QMap<QString, QString> formats;
    for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        formats.insert(line.left(tab), line.mid(tab + 1));
    }
    if (python.exitCode() != 0 || python.exitStatus() != QProcess::NormalExit)
        formats.insert(QStringLiteral("<openpyxl>"), QString::fromUtf8(python.readAllStandardError()));
    return formats;
}

// The look of every filled cell, "<sheet>!<address>" -> its number format, font (bold, italic,
// underline, size), alignment (horizontal, vertical, wrap, indent), fill (pattern and colour, its
// last six hex digits) and borders (left, right, top, bottom, the diagonal and its direction), as
// openpyxl reads them, joined by "|"; and "<sheet>!merged" -> the sheet's merged ranges, sorted.
inline QMap<QString, QString> cellStyles(const QString &book)
{
    static const char *const script =
        "import sys, openpyxl\n"
        "def c(x):\n"
        "    return '' if x is None else str(x)\n"
        "def rgb(colour):\n"
        "    v = getattr(colour, 'rgb', None)\n"
        "    return v[-6:] if isinstance(v, str) else ''\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "for n, sheet in enumerate(book.worksheets, 1):\n"
        "    print('%d!merged\\t%s' % (n, ' '.join(sorted(str(r) for r in sheet.merged_cells.ranges))))\n"
        "    for row in sheet.iter_rows():\n"
        "        for cell in row:\n"
        "            if cell.value is None or cell.value == '':\n"
        "                continue\n"
        "            f, a, b = cell.font, cell.alignment, cell.border\n"
        "            look = [cell.number_format, int(bool(f.b)), int(bool(f.i)), c(f.u), c(f.sz), c(a.horizontal), c(a.vertical),\n"
        "                    int(bool(a.wrap_text)), int(a.indent or 0), c(cell.fill.fill_type), rgb(cell.fill.fgColor),\n"
        "                    c(b.left.style), c(b.right.style), c(b.top.style), c(b.bottom.style), c(b.diagonal.style),\n"
        "                    int(bool(b.diagonalDown)), int(bool(b.diagonalUp))]\n"
        "            print('%d!%s\\t%s' % (n, cell.coordinate, '|'.join(str(x) for x in look)))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), book});
    python.waitForFinished(-1);
    QMap<QString, QString> styles;
    for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        styles.insert(line.left(tab), line.mid(tab + 1));
    }
    if (python.exitCode() != 0 || python.exitStatus() != QProcess::NormalExit)
        styles.insert(QStringLiteral("<openpyxl>"), QString::fromUtf8(python.readAllStandardError()));
    return styles;
}

inline QString columnName(int col)
{
    QString name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

// Empty when the workbook's cells are exactly those wanted, else the first that differs.
inline std::string firstDifference(const QMap<QString, QString> &cells, const QMap<QString, QString> &wanted)
{
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (cells.value(it.key(), QStringLiteral("<empty>")) != it.value())
            return "holds at " + it.key().toStdString() + " [" + cells.value(it.key(), QStringLiteral("<empty>")).toStdString() +
                   "], not [" + it.value().toStdString() + "]";
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (!wanted.contains(it.key()))
            return "holds at " + it.key().toStdString() + " [" + it.value().toStdString() + "], which no cell written fills";
    return std::string();
}

} // namespace benchbook
