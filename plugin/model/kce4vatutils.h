#pragma once
// Whether a pricing model is priced under the value-added-tax method; the regional functions ask
// it before they apply their VAT rules.
#include <QString>

struct IKTBModel;

class TKCE4VATUtils {
public:
    TKCE4VATUtils() = delete;
    // The "Option" property table of the database holds TaxMethod 1.
    static bool IsVATTaxMethod(IKTBModel *model, const QString &databaseName);
};
