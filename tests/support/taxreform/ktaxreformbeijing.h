#pragma once
// A two-unit Beijing conversion as the result and tool windows' tests run it: the province
// folder's fee files and scripts and the pricing file "bj2.KCE5" (units 31 and 32 of the kit's
// bid model with resources of their own), and the rows the confirmation page writes.
#include "ktb/ktb.h"
#include <QString>
#include <QVariantMap>

namespace ktaxreform {

// The fixture description of the province folder, the Chongqing fee files of the application's
// "Chongqing" folder and "bj2.KCE5" (ApplicationFolder::write).
QString beijingConversionFolders();

KTBTable dbTable(const KTBModel &model, const char *name);
KTBRecord addRow(const KTBModel &model, const char *table, const QVariantMap &values);

// What the Beijing confirmation page writes before the calculation.
void confirmBeijing(const KTBModel &model);
// What the Chongqing page (一类, 市、区) and the template's Chongqing rows give a conversion on the
// bare template.
void confirmChongqing(const KTBModel &model);

// The kit's template with the rows a conversion of "bj2.KCE5" meets on the real Beijing page
// (ApplicationFolder::write over the kit's own): the places 城区 and 郊区; the trade groups
// 建筑工程 (trade 1: 单层厂房, 住宅) and 装饰工程 (trade 2: 普通装修, 精装修); for trade 1 an
// overhead rate of 8 for 住宅 and a safety rate by place (城区 2.5, 郊区 3); for trade 2 a safety
// rate of 2 and an overhead rate of 6 whatever the place and category;
// the fee-code dictionary and the deductible materials that confirmBeijing adds by hand. For
// 重庆: the fee files of trades 10 and 20 (TemplateType 1) and the ratio catalogue of the page's
// overhead rates (一类: 建筑工程 8 in 市、区 and 7 in 县城、镇, 装饰工程 6 and 5).
QString beijingTemplate();

} // namespace ktaxreform
