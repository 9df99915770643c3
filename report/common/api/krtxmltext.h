#pragma once
// Files this system writes are read with one pass of Qt's stream reader; other text goes through
// the document parser. This tells the two apart.
#include "krtcommonexport.h"
#include <QByteArray>
#include <QString>
#include <initializer_list>

namespace krt {

// True when the text keeps to what the stream reader and the document parser read alike: no
// control character but tab and line breaks, tags of plain ASCII names (the document parser
// refuses some names the stream reader takes), attribute values without a raw tab, line break or
// "<" (the document parser keeps breaks the stream reader turns into spaces), and no
// declarations.
KRTCOMMON_EXPORT bool xmlReadsAlikeInBothParsers(const QByteArray &text);

// Why a reader refuses the text, in the words of its messages: elements nested deeper than
// maxDepth (and the line), a text cut short (the line), not well-formed (line, column and the
// parser's words), no document element, or a document element not among roots (its name). Empty
// when none of these holds. One pass of the stream reader, for the failure path only. A document
// parser's error (message, line, column) stands for what the stream reader takes.
KRTCOMMON_EXPORT QString xmlFaultReason(const QByteArray &text, std::initializer_list<const char *> roots,
                                        const QString &parserError = QString(), int line = 0, int column = 0);

// True when the text ends inside its document element (or inside markup after it began): a file
// cut short, which both parsers refuse. One pass of the stream reader that builds nothing, so a
// reader can refuse such a file before a document parser builds the whole of it; the line and
// column where the text ends go to line and column.
KRTCOMMON_EXPORT bool xmlCutShort(const QByteArray &text, qint64 *line = nullptr, qint64 *column = nullptr);

} // namespace krt
