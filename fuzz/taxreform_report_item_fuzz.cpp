// Report cells as a report definition stores them: the input is the JSON text of one item. The
// reader never crashes, leaves the item alone for anything but an object or an array, and what
// it reads writes back as compact JSON that reads again as the same item.
#include "result/reportitemdata.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    ReportItemData item{7, QStringLiteral("kept"), 5, QStringLiteral("fmt")};
    const QString before = item.toJson();
    item.fromJson(text);
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject() && !document.isArray() && item.toJson() != before)
        abort();
    const QString written = item.toJson();
    if (written.contains(QLatin1Char('\n')))
        abort();
    ReportItemData again;
    again.fromJson(written);
    if (again.eType != item.eType || again.nAlign != item.nAlign || again.strText != item.strText ||
        again.strFormat != item.strFormat)
        abort();
    return 0;
}
