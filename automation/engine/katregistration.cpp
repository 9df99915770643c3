// The built-in adapter registrations, one row per adapter class, in the order that decides
// ties between equal distances. Rows are added here as the adapters are built.
#include "katbuttonadapters.h"
#include "katfindadapters.h"
#include "katregistry.h"
#include "katvirtual.h"
#include "katwidgetadapters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>

namespace kat {

void registerBuiltInAdapters()
{
    struct Row {
        const QMetaObject &adapter;
        Matcher matcher;
    };
    const Row findRows[] = {
        {KATQtVirtualControlFindAdapter::staticMetaObject, matchClass<KATQtVirtualControl>()},
        {KATQWidgetFindAdapter::staticMetaObject, matchClass<QWidget>()},
        {KATQAbstractItemViewFindAdapter::staticMetaObject, matchClass<QAbstractItemView>()},
        {KATQHeaderViewFindAdapter::staticMetaObject, matchClass<QHeaderView>()},
        {KATQTableViewFindAdapter::staticMetaObject, matchClass<QTableView>()},
        {KATQTableWidgetFindAdapter::staticMetaObject, matchClass<QTableWidget>()},
        {KATQGridLayoutFindAdapter::staticMetaObject, matchClass<QGridLayout>()},
        {KATQListViewFindAdapter::staticMetaObject, matchClass<QListView>()},
        {KATQListWidgetFindAdapter::staticMetaObject, matchClass<QListWidget>()},
        {KATQTreeViewFindAdapter::staticMetaObject, matchClass<QTreeView>()},
        {KATQCellFindAdapter::staticMetaObject, matchClass<KATQTableViewCell>()},
        {KATQAppFindAdapter::staticMetaObject, matchClass<QApplication>()},
        {KATQCalendarWidgetFindAdapter::staticMetaObject, matchClass<QCalendarWidget>()},
        {KATQGraphicsViewFindAdapter::staticMetaObject, matchClass<QGraphicsView>()},
        {KATKHBBarPainterWidgetFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBBarPainterWidget"))},
        {KATKWBDynLineEditFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBDynLineEdit"))},
    };
    for (const Row &row : findRows)
        registerFindAdapter(row.adapter, row.matcher);

    const Row controlRows[] = {
        {KATQGroupBoxAdapter::staticMetaObject, matchClass<QGroupBox>()},
        {KATQAbstractButtonAdapter::staticMetaObject, matchClass<QAbstractButton>()},
    };
    for (const Row &row : controlRows)
        registerControlAdapter(row.adapter, row.matcher);
}

} // namespace kat
