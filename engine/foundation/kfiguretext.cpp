#include "kfiguretext.h"
#include "knumeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString figureText(double value, int decimals)
{
    return QString::fromStdString(roundShortestDecimalText(value, decimals));
}

QString plainFigureText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // As many decimals as leave 15 significant digits, none for a figure of 15 digits or more
    // (its shortest text decides); the smallest doubles need about 340. The logarithm of a
    // figure just below a power of ten may round up to it: 99999999999999.9 has 14 integer digits.
    const double a = std::fabs(value);
    int exponent = int(std::floor(std::log10(a)));
    if (std::pow(10.0, exponent) > a)
        --exponent;
    std::string text = roundShortestDecimalText(value, std::min(std::max(0, 14 - exponent), 400));
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return QString::fromStdString(text);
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
