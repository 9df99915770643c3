#include "kfiguretext.h"
#include "knumeric.h"

#include <charconv>
#include <cmath>

QString figureText(double value, int decimals)
{
    return QString::fromStdString(roundShortestDecimalText(value, decimals));
}

QString figureText(float value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    return figureText(figureOf(value), decimals);
}

double figureOf(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    double figure = 0.0;
    std::from_chars(text, written.ptr, figure);
    return figure;
}
