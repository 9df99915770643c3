#pragma once
// Files this system writes are read with one pass of Qt's stream reader; other text goes through
// the document parser. This tells the two apart.
#include "krtcommonexport.h"
#include <QByteArray>

namespace krt {

// True when the text keeps to what the stream reader and the document parser read alike: no
// control character but tab and line breaks, tags of plain ASCII names (the document parser
// refuses some names the stream reader takes), attribute values without a raw tab, line break or
// "<" (the document parser keeps breaks the stream reader turns into spaces), and no
// declarations.
KRTCOMMON_EXPORT bool xmlReadsAlikeInBothParsers(const QByteArray &text);

} // namespace krt
