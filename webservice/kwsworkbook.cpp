#include "kwsworkbook.h"

#include <zlib.h>

namespace {

QString xmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '&')
            out += QLatin1String("&amp;");
        else if (u == '<')
            out += QLatin1String("&lt;");
        else if (u == '>')
            out += QLatin1String("&gt;");
        else if (u == '"')
            out += QLatin1String("&quot;");
        else if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue;   // not allowed in XML 1.0
        else
            out += c;
    }
    return out;
}

QString columnName(int col)
{
    QString name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A zip archive of stored entries.
QByteArray zipStored(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray out, central;
    for (const auto &e : entries) {
        const QByteArray name = e.first.toUtf8();
        const quint32 crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(e.second.constData()), uInt(e.second.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);         // names in UTF-8
        put16(out, 0);              // stored
        put16(out, 0);
        put16(out, 0x21);           // 1980-01-01
        put32(out, crc);
        put32(out, quint32(e.second.size()));
        put32(out, quint32(e.second.size()));
        put16(out, quint32(name.size()));
        put16(out, 0);
        out += name;
        out += e.second;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(e.second.size()));
        put32(central, quint32(e.second.size()));
        put16(central, quint32(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    const quint32 at = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

} // namespace

KWsWorkbook::KWsWorkbook(const QString &sheetName) : m_sheetName(sheetName) {}

void KWsWorkbook::writeString(int row, int col, const QString &text, Style style)
{
    Cell c;
    c.text = text;
    c.styleIndex = style == Style::Bold ? 1 : style == Style::Heading ? 2 : 0;
    m_rows[row][col] = c;
}

int KWsWorkbook::formatStyle(const QString &numberFormat)
{
    if (numberFormat.isEmpty())
        return 0;
    int k = m_numberFormats.indexOf(numberFormat);
    if (k < 0) {
        m_numberFormats << numberFormat;
        k = m_numberFormats.size() - 1;
    }
    return 3 + k;
}

void KWsWorkbook::writeNumber(int row, int col, double value, const QString &numberFormat)
{
    Cell c;
    c.isNumber = true;
    c.value = value;
    c.styleIndex = formatStyle(numberFormat);
    m_rows[row][col] = c;
}

void KWsWorkbook::setColumnWidth(int col, double characters) { m_widths[col] = characters; }

QByteArray KWsWorkbook::xlsx() const
{
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/");
    QString sheet = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                   "<worksheet xmlns=\"%1spreadsheetml/2006/main\">").arg(ns);
    if (!m_widths.isEmpty()) {
        sheet += QStringLiteral("<cols>");
        for (auto it = m_widths.begin(); it != m_widths.end(); ++it)
            sheet += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>").arg(it.key() + 1).arg(it.value());
        sheet += QStringLiteral("</cols>");
    }
    sheet += QStringLiteral("<sheetData>");
    for (auto r = m_rows.begin(); r != m_rows.end(); ++r) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r.key() + 1);
        for (auto c = r.value().begin(); c != r.value().end(); ++c) {
            const QString ref = columnName(c.key()) + QString::number(r.key() + 1);
            const QString style = c.value().styleIndex ? QStringLiteral(" s=\"%1\"").arg(c.value().styleIndex) : QString();
            if (c.value().isNumber)
                sheet += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>").arg(ref, style, QString::number(c.value().value, 'g', 17));
            else
                sheet += QStringLiteral("<c r=\"%1\"%2 t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                             .arg(ref, style, xmlText(c.value().text));
        }
        sheet += QStringLiteral("</row>");
    }
    sheet += QStringLiteral("</sheetData></worksheet>");

    QString formats;
    for (int k = 0; k < m_numberFormats.size(); ++k)
        formats += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(164 + k).arg(xmlText(m_numberFormats[k]));
    QString xfs = QStringLiteral("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                                 "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
                                 "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\"/>");
    for (int k = 0; k < m_numberFormats.size(); ++k)
        xfs += QStringLiteral("<xf numFmtId=\"%1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>").arg(164 + k);
    const QString styles =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><styleSheet xmlns=\"%1spreadsheetml/2006/main\">").arg(ns) +
        (formats.isEmpty() ? QString() : QStringLiteral("<numFmts count=\"%1\">%2</numFmts>").arg(m_numberFormats.size()).arg(formats)) +
        QStringLiteral("<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"宋体\"/></font><font><b/><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
                       "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
                       "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFF2F2F2\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
                       "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>") +
        QStringLiteral("<cellXfs count=\"%1\">%2</cellXfs>").arg(3 + m_numberFormats.size()).arg(xfs) +
        QStringLiteral("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");

    const QString types =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<Types xmlns=\"%1package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                       "</Types>")
            .arg(ns);
    const QString rootRels =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<Relationships xmlns=\"%1package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"%1officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>")
            .arg(ns);
    const QString book =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<workbook xmlns=\"%1spreadsheetml/2006/main\" xmlns:r=\"%1officeDocument/2006/relationships\">"
                       "<sheets><sheet name=\"%2\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
            .arg(ns, xmlText(m_sheetName.left(31)));
    const QString bookRels =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<Relationships xmlns=\"%1package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"%1officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"%1officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                       "</Relationships>")
            .arg(ns);
    return zipStored({{QStringLiteral("[Content_Types].xml"), types.toUtf8()},
                      {QStringLiteral("_rels/.rels"), rootRels.toUtf8()},
                      {QStringLiteral("xl/workbook.xml"), book.toUtf8()},
                      {QStringLiteral("xl/_rels/workbook.xml.rels"), bookRels.toUtf8()},
                      {QStringLiteral("xl/styles.xml"), styles.toUtf8()},
                      {QStringLiteral("xl/worksheets/sheet1.xml"), sheet.toUtf8()}});
}
