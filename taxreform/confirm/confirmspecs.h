#pragma once
// The tables of the confirmation pages, and the province rules that fill their lists and rates.
#include "confirmframe.h"

namespace ygzconfirm {

PageSpec commonSpec();
PageSpec shanxiSpec();
PageSpec heilongjiangSpec();
PageSpec gansuSpec();
PageSpec hubeiSpec();
PageSpec xinjiangSpec();
PageSpec chongqingSpec();
PageSpec beijingSpec();
// The pages whose options are entries of the ratio catalogue.
PageSpec guangdongSpec();
PageSpec hebeiSpec();
PageSpec liaoningSpec();
PageSpec yunnanSpec();
PageSpec shandongSpec();
// The vertical scroll bar of the Beijing and Chongqing pages.
QString scrollBarSheet();

// The project categories the trades allow, in the fixed order of the category names.
QStringList gansuCategories(const QList<int> &trades);
QStringList xinjiangCategories(const QList<int> &trades);

// The calculation-method flag of a place of the Hubei list.
int hubeiJsfs(const QString &place);

// The rate items of a trade in the Xinjiang rate file: the children of the trade's top record,
// or of its child named by the category.
QList<int> xinjiangRateItemIds(const KTBModel &rateModel, int trade, const QString &category);
// One "ProjectRate" row per rate item of each trade node's trade; the count appended.
int xinjiangProjectRates(const KTBModel &rateModel, const KTBModel &ygzModel, const KTBTable &projectRate,
                         const QString &category);
// One "TradeRate" row per leaf of the category (without one, of the trades 5002 and 1065) of the
// regional tree; the count appended.
int xinjiangTradeRates(const KTBModel &regionalModel, const QString &category);

extern const char *const kRateFileQuery;     // all leaves, by the parent's trade number
extern const char *const kXinjiangCategoryQuery;
extern const char *const kXinjiangPlainQuery;

} // namespace ygzconfirm
