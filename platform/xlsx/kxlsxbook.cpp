#include "kxlsxbook.h"

#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // A character reference survives the line-end normalisation of XML readers.
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            // Control characters other than tab and line feed are not allowed in XML.
            if (u < 0x20 && u != '\t' && u != '\n')
                out += QStringLiteral("_x%1_").arg(u, 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
            else
                out += c;
        }
    }
    return out;
}

// "A", "B", ... "Z", "AA", ... for a column from 0.
QString columnName(int col)
{
    QString name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

QString rgbText(unsigned rgb)
{
    return QStringLiteral("FF%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

const char *const kHAlign[] = {nullptr, "left", "center", "right"};
const char *const kVAlign[] = {nullptr, "top", "center"};

} // namespace

unsigned KXlsxFormat::paletteRgb(int index)
{
    // The default palette, from index 8.
    static const unsigned palette[] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    const int i = index - 8;
    if (i < 0 || i >= int(sizeof(palette) / sizeof(palette[0])))
        return 0xFFFFFF;
    return palette[i];
}

QString KXlsxFormat::key() const
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(m_hAlign)
        .arg(m_vAlign)
        .arg(m_bFill ? int(m_nFill) : -1)
        .arg(m_bBorder)
        .arg(m_bDiagonal)
        .arg(m_bWrap)
        .arg(m_nIndent)
        .arg(m_pFont && m_pFont->bold())
        .arg(0);
}

bool KXlsxSheet::writeString(int row, int col, const QString &text, KXlsxFormat *format)
{
    // The sheet limits of the format.
    if (row < 0 || col < 0 || row >= 1048576 || col >= 16384)
        return false;
    Cell cell;
    cell.text = text.left(32767);
    cell.style = m_pBook->styleOf(format);
    m_cells[row][col] = cell;
    return true;
}

void KXlsxSheet::setRowHeight(int row, double points)
{
    if (row >= 0 && row < 1048576)
        m_heights[row] = qBound(0.0, points, 409.0);
}

void KXlsxSheet::setColumnWidth(int col, double characters)
{
    if (col >= 0 && col < 16384)
        m_widths[col] = qBound(0.0, characters, 255.0);
}

KXlsxBook::KXlsxBook(const QString &path)
    : m_strPath(path)
{
    m_lstStyleKeys << QString();
    m_lstStyles << KXlsxFormat();
}

KXlsxBook::~KXlsxBook() = default;

QString KXlsxBook::validSheetName(const QString &name, const QStringList &taken)
{
    QString valid;
    for (const QChar c : name)
        valid += QStringLiteral("[]:*?/\\").contains(c) ? QChar(QLatin1Char('_')) : c;
    // Apostrophes may not begin or end a name.
    while (valid.startsWith(QLatin1Char('\'')))
        valid.remove(0, 1);
    while (valid.endsWith(QLatin1Char('\'')))
        valid.chop(1);
    if (valid.isEmpty())
        valid = QStringLiteral("Sheet");
    valid = valid.left(31);
    QString candidate = valid;
    for (int n = 2; taken.contains(candidate, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        candidate = valid.left(31 - suffix.size()) + suffix;
    }
    return candidate;
}

KXlsxSheet *KXlsxBook::addSheet(const QString &name)
{
    const QString valid = validSheetName(name, m_lstNames);
    m_lstNames << valid;
    m_lstSheets << std::shared_ptr<KXlsxSheet>(new KXlsxSheet(this, valid));
    return m_lstSheets.last().get();
}

KXlsxFormat *KXlsxBook::addFormat()
{
    m_lstFormats << std::make_shared<KXlsxFormat>();
    return m_lstFormats.last().get();
}

KXlsxFont *KXlsxBook::addFont()
{
    m_lstFonts << std::make_shared<KXlsxFont>();
    return m_lstFonts.last().get();
}

int KXlsxBook::styleOf(const KXlsxFormat *format)
{
    if (!format)
        return 0;
    const QString key = format->key();
    const int known = m_lstStyleKeys.indexOf(key);
    if (known >= 0)
        return known;
    KXlsxFormat copy = *format;
    // The style keeps what the font said when the cell was written.
    copy.m_pFont = nullptr;
    copy.m_nIndent = format->m_nIndent;
    m_lstStyleKeys << key;
    KXlsxFormat frozen = copy;
    if (format->m_pFont && format->m_pFont->bold()) {
        static KXlsxFont bold;
        bold.setBold();
        frozen.m_pFont = &bold;
    }
    m_lstStyles << frozen;
    return m_lstStyles.size() - 1;
}

QByteArray KXlsxBook::stylesXml() const
{
    // Fonts: 0 regular, 1 bold. Fills: 0 none, 1 gray125 (both required), then one per colour.
    // Borders: 0 none, 1 thin, 2 thin with the diagonal.
    QList<unsigned> fills;
    for (const KXlsxFormat &f : m_lstStyles)
        if (f.m_bFill && !fills.contains(f.m_nFill))
            fills << f.m_nFill;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
                                 "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>");
    xml += QStringLiteral("<fills count=\"%1\"><fill><patternFill patternType=\"none\"/></fill>"
                          "<fill><patternFill patternType=\"gray125\"/></fill>")
               .arg(fills.size() + 2);
    for (unsigned rgb : fills)
        xml += QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"%1\"/><bgColor indexed=\"64\"/>"
                              "</patternFill></fill>")
                   .arg(rgbText(rgb));
    const QString thin = QStringLiteral("<left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
                                        "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom>");
    xml += QStringLiteral("</fills><borders count=\"3\"><border><left/><right/><top/><bottom/><diagonal/></border>"
                          "<border>%1<diagonal/></border>"
                          "<border diagonalDown=\"1\">%1<diagonal style=\"thin\"><color auto=\"1\"/></diagonal></border></borders>")
               .arg(thin);
    xml += QStringLiteral("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
    xml += QStringLiteral("<cellXfs count=\"%1\">").arg(m_lstStyles.size());
    for (const KXlsxFormat &f : m_lstStyles) {
        const int font = f.m_pFont && f.m_pFont->bold() ? 1 : 0;
        const int fill = f.m_bFill ? fills.indexOf(f.m_nFill) + 2 : 0;
        const int border = f.m_bDiagonal ? 2 : (f.m_bBorder ? 1 : 0);
        xml += QStringLiteral("<xf numFmtId=\"0\" fontId=\"%1\" fillId=\"%2\" borderId=\"%3\" xfId=\"0\"").arg(font).arg(fill).arg(border);
        if (font)
            xml += QStringLiteral(" applyFont=\"1\"");
        if (fill)
            xml += QStringLiteral(" applyFill=\"1\"");
        if (border)
            xml += QStringLiteral(" applyBorder=\"1\"");
        const bool aligned = f.m_hAlign != KXlsxFormat::AlignGeneral || f.m_vAlign != KXlsxFormat::VAlignBottom
                             || f.m_bWrap || f.m_nIndent > 0;
        if (!aligned) {
            xml += QStringLiteral("/>");
            continue;
        }
        xml += QStringLiteral(" applyAlignment=\"1\"><alignment");
        if (kHAlign[f.m_hAlign])
            xml += QStringLiteral(" horizontal=\"%1\"").arg(QLatin1String(kHAlign[f.m_hAlign]));
        if (kVAlign[f.m_vAlign])
            xml += QStringLiteral(" vertical=\"%1\"").arg(QLatin1String(kVAlign[f.m_vAlign]));
        if (f.m_bWrap)
            xml += QStringLiteral(" wrapText=\"1\"");
        if (f.m_nIndent > 0)
            xml += QStringLiteral(" indent=\"%1\"").arg(f.m_nIndent);
        xml += QStringLiteral("/></xf>");
    }
    xml += QStringLiteral("</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                          "</styleSheet>");
    return xml.toUtf8();
}

QByteArray KXlsxBook::sheetXml(const KXlsxSheet &sheet) const
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    xml += QStringLiteral("<sheetViews><sheetView workbookViewId=\"0\" showGridLines=\"%1\"/></sheetViews>")
               .arg(sheet.m_bGrid ? 1 : 0);
    xml += QStringLiteral("<sheetFormatPr defaultRowHeight=\"15\"/>");
    if (!sheet.m_widths.isEmpty()) {
        xml += QStringLiteral("<cols>");
        for (auto it = sheet.m_widths.cbegin(); it != sheet.m_widths.cend(); ++it)
            xml += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>").arg(it.key() + 1).arg(it.value());
        xml += QStringLiteral("</cols>");
    }
    xml += QStringLiteral("<sheetData>");
    QList<int> rows = sheet.m_cells.keys();
    for (int r : sheet.m_heights.keys())
        if (!rows.contains(r))
            rows << r;
    std::sort(rows.begin(), rows.end());
    for (int r : qAsConst(rows)) {
        xml += QStringLiteral("<row r=\"%1\"").arg(r + 1);
        if (sheet.m_heights.contains(r))
            xml += QStringLiteral(" ht=\"%1\" customHeight=\"1\"").arg(sheet.m_heights.value(r));
        xml += QLatin1Char('>');
        const QMap<int, KXlsxSheet::Cell> cells = sheet.m_cells.value(r);
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const QString ref = columnName(it.key()) + QString::number(r + 1);
            const QString style = it->style ? QStringLiteral(" s=\"%1\"").arg(it->style) : QString();
            if (it->text.isEmpty())
                xml += QStringLiteral("<c r=\"%1\"%2/>").arg(ref, style);
            else
                xml += QStringLiteral("<c r=\"%1\"%2 t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                           .arg(ref, style, escaped(it->text));
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData>");
    if (sheet.m_bCentered)
        xml += QStringLiteral("<printOptions horizontalCentered=\"1\" verticalCentered=\"1\"/>");
    xml += QStringLiteral("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                          "</worksheet>");
    return xml.toUtf8();
}

bool KXlsxBook::save()
{
    if (m_bSaved)
        return true;
    m_bSaved = true;
    QList<QPair<QString, QByteArray>> parts;
    QString types = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                                   "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
    QString book = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>");
    QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    // A workbook needs at least one sheet.
    if (m_lstSheets.isEmpty())
        addSheet(QStringLiteral("Sheet1"));
    for (int i = 0; i < m_lstSheets.size(); ++i) {
        const QString n = QString::number(i + 1);
        types += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                     .arg(n);
        book += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(escaped(m_lstSheets.at(i)->m_strName), n);
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                               "Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(n);
        parts << qMakePair(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), sheetXml(*m_lstSheets.at(i)));
    }
    rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                           "Target=\"styles.xml\"/></Relationships>")
                .arg(m_lstSheets.size() + 1);
    types += QStringLiteral("</Types>");
    book += QStringLiteral("</sheets></workbook>");
    parts.prepend(qMakePair(QStringLiteral("xl/styles.xml"), stylesXml()));
    parts.prepend(qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8()));
    parts.prepend(qMakePair(QStringLiteral("xl/workbook.xml"), book.toUtf8()));
    parts.prepend(qMakePair(
        QStringLiteral("_rels/.rels"),
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"xl/workbook.xml\"/></Relationships>")));
    parts.prepend(qMakePair(QStringLiteral("[Content_Types].xml"), types.toUtf8()));

    QuaZip zip(m_strPath);
    bool ok = zip.open(QuaZip::mdCreate);
    for (const auto &part : qAsConst(parts)) {
        if (!ok)
            break;
        QuaZipFile file(&zip);
        ok = file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first)) && file.write(part.second) == part.second.size();
        file.close();
        ok = ok && file.getZipError() == 0;
    }
    if (zip.isOpen())
        zip.close();
    ok = ok && zip.getZipError() == 0;
    if (!ok) {
        m_strError = QStringLiteral("the workbook could not be written (error %1)").arg(zip.getZipError());
        QFile::remove(m_strPath);
    }
    return ok;
}
