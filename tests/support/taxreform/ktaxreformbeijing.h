#pragma once
// A two-unit Beijing conversion as the result and tool windows' tests run it: the province
// folder's fee files and scripts and the pricing file "bj2.KCE5" (units 31 and 32 of the kit's
// bid model with resources of their own), and the rows the confirmation page writes.
#include "ktb/ktb.h"
#include <QString>
#include <QVariantMap>

namespace ktaxreform {

// The fixture description of the province folder and "bj2.KCE5" (ApplicationFolder::write).
QString beijingConversionFolders();

KTBTable dbTable(const KTBModel &model, const char *name);
KTBRecord addRow(const KTBModel &model, const char *table, const QVariantMap &values);

// What the Beijing confirmation page writes before the calculation.
void confirmBeijing(const KTBModel &model);

} // namespace ktaxreform
