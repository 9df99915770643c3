/*
 * Translates cell-format values into Qt settings without keeping any state. Font flags overwrite
 * four properties of the caller's font, and an alignment value without a mapping yields an empty
 * alignment.
 */
#include "krtformathelpers.h"
#include <QFont>

namespace krt {

void setFontStyles(QFont &font, uint32_t styles)
{
    // 75 and 50 are QFont's bold and normal weights; a cleared bit resets the property.
    font.setWeight((styles & 2u) ? 75 : 50);
    font.setStyle((styles & 4u) ? QFont::StyleItalic : QFont::StyleNormal);
    font.setUnderline((styles & 16u) != 0);
    font.setStrikeOut((styles & 256u) != 0);
}

Qt::Alignment vertAlignmentToQtAlignment(KRTVertAlignment alignment)
{
    switch (static_cast<int>(alignment)) {
    case 0:
    case 3: return Qt::AlignVCenter;
    case 1: return Qt::AlignTop;
    case 2: return Qt::AlignBottom;
    default: return Qt::Alignment();
    }
}

Qt::Alignment horzAlignmentToQtAlignment(KRTHorzAlignment alignment)
{
    switch (static_cast<int>(alignment)) {
    case 1: return Qt::AlignLeft;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignHCenter;
    default: return Qt::Alignment();
    }
}

} // namespace krt
