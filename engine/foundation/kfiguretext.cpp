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
    // The float's shortest text read as a double: the figure as it was written.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    double figure = 0.0;
    std::from_chars(text, written.ptr, figure);
    return figureText(figure, decimals);
}
