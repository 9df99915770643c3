#pragma once
// Cell-format values turned into Qt font and alignment settings, as painting needs them.
#include "krtcommonexport.h"
#include "krtenums.h"
#include <QtGlobal>
#include <qnamespace.h>

class QFont;

namespace krt {

// Flags: 2 bold, 4 italic, 16 underline, 256 strike-out; all four are set from them.
KRTCOMMON_EXPORT void setFontStyles(QFont &font, uint32_t styles);
KRTCOMMON_EXPORT Qt::Alignment vertAlignmentToQtAlignment(KRTVertAlignment alignment);
KRTCOMMON_EXPORT Qt::Alignment horzAlignmentToQtAlignment(KRTHorzAlignment alignment);

} // namespace krt
