#pragma once
// The content of one report cell (what a result tab puts into it) with its JSON text form, the
// form the cells of a report definition store.
#include <QString>

struct ReportItemData {
    // 0 expression, 1 VAT cost code, 2 business-tax cost code, 3 the invalid mark "----",
    // 4 fixed text.
    int eType = 0;
    QString strText;
    int nAlign = 0; // 0 left, 1 right
    QString strFormat;

    // Compact JSON, members in alphabetical order.
    QString toJson() const;
    // Text that is no JSON object or array leaves the item as it was; a missing member or one of
    // the wrong kind reads as 0 or the empty text.
    void fromJson(const QString &text);
    void clear();
};
