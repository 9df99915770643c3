/*
 * Converts a report cell's content to compact JSON and back, using the same four keys in both
 * directions.
 */
#include "reportitemdata.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace {

// Integers of the item from JSON numbers; anything else, and numbers out of an int's range or
// not finite, read as 0 rather than an undefined conversion.
int itemInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Numbers within range lose their fraction: 3.7 gives 3, while 1e10 gives 0.
    if (!std::isfinite(d) || d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

} // namespace

QString ReportItemData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("eType"), eType);
    object.insert(QStringLiteral("strText"), strText);
    object.insert(QStringLiteral("nAlign"), nAlign);
    object.insert(QStringLiteral("strFormat"), strFormat);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void ReportItemData::fromJson(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject() && !document.isArray())
        return;
    // An array passes the test above but is read as an empty object, so "[]" resets all four
    // members while "abc" leaves them untouched.
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    eType = itemInteger(object.value(QLatin1String("eType")));
    strText = object.value(QLatin1String("strText")).toString();
    nAlign = itemInteger(object.value(QLatin1String("nAlign")));
    strFormat = object.value(QLatin1String("strFormat")).toString();
}

void ReportItemData::clear()
{
    eType = 0;
    strText.clear();
    nAlign = 0;
    strFormat.clear();
}
