#pragma once
// Areas as the pages and the service read them back: at most three decimals, never an exponent,
// no trailing zeros (1234.5, 1234567.89, 12). Six significant digits turned 1234567.89 into
// "1.23457e+06", which reads back as another area.
#include "kvncommon/kvnfiguretext.h"

#include <QString>

#include <cmath>

namespace kflows {
inline QString areaText(double area)
{
    if (!std::isfinite(area))
        return QStringLiteral("0");
    QString text = figureText(area, 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}
} // namespace kflows
