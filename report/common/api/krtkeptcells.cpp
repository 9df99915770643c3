#include "krtkeptcells.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

thread_local KRTDeferredCells *t_currentDeferredCells = nullptr;

bool kcIsSpace(QStringRef text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

} // namespace

KRTDeferredCells::KRTDeferredCells() : m_previous(t_currentDeferredCells) { t_currentDeferredCells = this; }
KRTDeferredCells::~KRTDeferredCells() { t_currentDeferredCells = m_previous; }

void KRTDeferredCells::add(const QDomElement &cells, const QByteArray &text) { m_items.emplace_back(cells, text); }

const QByteArray *KRTDeferredCells::textOf(const QDomElement &cells)
{
    if (cells.isNull() || !t_currentDeferredCells)
        return nullptr;
    for (const auto &item : t_currentDeferredCells->m_items)
        if (item.first == cells)
            return &item.second;
    return nullptr;
}

namespace krt {

bool writeKeptCellsText(QXmlStreamReader &r, QByteArray &out)
{
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("Cells"));
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty() && !kcIsSpace(QStringRef(&text)))
            w.writeCharacters(text);
        text.clear();
    };
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::Characters && !r.isCDATA()) {
            if (r.text().contains(QLatin1Char('\r')))
                return false;
            text.append(r.text());
            continue;
        }
        flush();
        switch (token) {
        case QXmlStreamReader::StartElement:
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : r.attributes()) {
                for (const QChar c : a.value())
                    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                        return false;
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            w.writeCDATA(r.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(r.text().toString());
            break;
        default:
            return false;
        }
    }
    return !w.hasError();
}

} // namespace krt
