#include "ktbquery.h"
#include "ktbexceptions.h"
#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace {
bool isNumber(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString numberText(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throw KTBException(QCoreApplication::translate("KTB", "The number %1 has no literal in a statement")
                                   .arg(QString::number(d)));
        // The shortest text that reads back as the same double, always with "." and no
        // digit grouping.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    default:
        return QString::number(value.toLongLong());
    }
}

// The value's text as it stands between quotes, before the quotes are doubled.
QString plainText(const QVariant &value)
{
    if (value.isNull() && value.type() != QVariant::String)
        return QString();
    if (value.type() == QVariant::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isNumber(value))
        return numberText(value);
    return value.toString();
}

QString doubledQuotes(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}
} // namespace

QString ktbQuoted(const QVariant &value)
{
    if (!value.isValid() || (value.isNull() && value.type() != QVariant::String))
        return QStringLiteral("Null");
    if (value.type() == QVariant::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isNumber(value))
        return numberText(value);
    return QLatin1Char('\'') + doubledQuotes(value.toString()) + QLatin1Char('\'');
}

QString ktbStatement(const QString &pattern, const QVariantList &values)
{
    QString out;
    out.reserve(pattern.size() + 16 * values.size());
    bool inLiteral = false;
    const int n = pattern.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote inside a literal closes and reopens it: toggling stays right.
            inLiteral = !inLiteral;
            out += c;
            continue;
        }
        if (c != QLatin1Char('%') || i + 1 >= n || !pattern.at(i + 1).isDigit() || pattern.at(i + 1) == QLatin1Char('0')) {
            out += c;
            continue;
        }
        int number = pattern.at(i + 1).digitValue();
        int length = 2;
        if (i + 2 < n && pattern.at(i + 2).isDigit()) {
            number = number * 10 + pattern.at(i + 2).digitValue();
            length = 3;
        }
        if (number > values.size())
            throw KTBException(QCoreApplication::translate("KTB", "The statement has no value for %%1: %2")
                                   .arg(number)
                                   .arg(pattern));
        const QVariant &value = values.at(number - 1);
        out += inLiteral ? doubledQuotes(plainText(value)) : ktbQuoted(value);
        i += length - 1;
    }
    return out;
}
