#pragma once
// Design-grid cells a reader kept as text, so that a grid reads them one cell at a time instead
// of from a document model of them all: the template file reader and the bundle reader keep them,
// the engine's design grids read them.
#include "krtcommonexport.h"
#include <QByteArray>
#include <QDomElement>
#include <utility>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

// A table is current on its thread while it lives; the grids of the document being read find
// their text by their (empty) "Cells" element.
class KRTCOMMON_EXPORT KRTDeferredCells {
public:
    KRTDeferredCells();
    ~KRTDeferredCells();
    KRTDeferredCells(const KRTDeferredCells &) = delete;
    KRTDeferredCells &operator=(const KRTDeferredCells &) = delete;
    void add(const QDomElement &cells, const QByteArray &text);
    void clear() { m_items.clear(); }
    // The text kept for a "Cells" element of the current table, or null.
    static const QByteArray *textOf(const QDomElement &cells);

private:
    std::vector<std::pair<QDomElement, QByteArray>> m_items;
    KRTDeferredCells *m_previous;
};

namespace krt {

// Keeps "Cells" elements of the text a stream reader reads. A UTF-8 text gives its cells as the
// file spells them, sliced out of its bytes; another gives them written again.
class KRTCOMMON_EXPORT KeptCellsSlicer {
public:
    explicit KeptCellsSlicer(const QByteArray &bytes);
    // As writeKeptCellsText, for the element the reader of the given bytes stands on.
    bool keep(QXmlStreamReader &r, QByteArray &out);

private:
    // The byte at a character offset of the reader; offsets are asked in rising order.
    qint64 byteAt(qint64 units);
    const QByteArray &m_bytes;
    bool m_sliced = false;
    qint64 m_units = 0;
    qint64 m_byte = 0;
};

// The content of the "Cells" element the reader stands on, written again as a "Cells" document
// of its own; the reader ends on the element's end tag. False for what the writer would spell
// otherwise than the document parser reads it.
KRTCOMMON_EXPORT bool writeKeptCellsText(QXmlStreamReader &r, QByteArray &out);

// The rest of the element whose start tag the reader stands on, through its end tag, to a writer
// that has written the start tag: text joined as the document parser keeps it (a run of
// whitespace alone is dropped). False for what the writer would spell otherwise than the
// document parser reads it: a carriage return in text, a tab or line break in an attribute
// value, anything but elements, text, CDATA and comments.
KRTCOMMON_EXPORT bool copyElementContent(QXmlStreamReader &r, QXmlStreamWriter &w);

} // namespace krt
