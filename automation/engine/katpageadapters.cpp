#include "katpageadapters.h"
#include "katinput.h"
#include "katsupport.h"

#include <QCursor>
#include <QListView>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

namespace {

QPoint centreOf(const QRect &r)
{
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

} // namespace

// ---- tab widgets and tab bars

QTabWidget *KATQTabWidgetAdapter::tabs() const
{
    return qobject_cast<QTabWidget *>(object());
}

int KATQTabWidgetAdapter::pageCount()
{
    return tabs() ? tabs()->count() : 0;
}

QString KATQTabWidgetAdapter::pageText(int index)
{
    return tabs() ? tabs()->tabText(index) : QString();
}

int KATQTabWidgetAdapter::currentPage()
{
    return tabs() ? tabs()->currentIndex() : -1;
}

void KATQTabWidgetAdapter::setCurrentPage(int index)
{
    if (tabs())
        tabs()->setCurrentIndex(index);
}

void KATQTabWidgetAdapter::removePage(int index)
{
    if (tabs())
        tabs()->removeTab(index);
}

void KATQTabWidgetAdapter::rightClick()
{
    QTabWidget *widget = tabs();
    // Without a page there is no page corner to start from.
    if (!widget || !widget->currentWidget())
        notImplemented();
    const QPoint corner = widget->currentWidget()->rect().topLeft();
    kat::systemClick(widget, widget->mapToGlobal(corner), QStringLiteral("R"));
}

QTabBar *KATQTabBarAdapter::bar() const
{
    return qobject_cast<QTabBar *>(object());
}

int KATQTabBarAdapter::pageCount()
{
    return bar() ? bar()->count() : 0;
}

QString KATQTabBarAdapter::pageText(int index)
{
    return bar() ? bar()->tabText(index) : QString();
}

int KATQTabBarAdapter::currentPage()
{
    return bar() ? bar()->currentIndex() : -1;
}

void KATQTabBarAdapter::setCurrentPage(int index)
{
    QTabBar *tabBar = bar();
    if (!tabBar)
        return;
    QCursor::setPos(tabBar->mapToGlobal(centreOf(tabBar->rect())));
    tabBar->setCurrentIndex(index);
}

void KATQTabBarAdapter::removePage(int index)
{
    if (bar())
        bar()->removeTab(index);
}

// ---- list views

QListView *KATQListViewAdapter::view() const
{
    return qobject_cast<QListView *>(object());
}

QModelIndex KATQListViewAdapter::indexAt(int row) const
{
    QListView *v = view();
    if (!v || !v->model())
        return QModelIndex();
    return v->model()->index(row, 0, v->rootIndex());
}

QPoint KATQListViewAdapter::rowCentre(int row) const
{
    return view()->mapToGlobal(centreOf(view()->visualRect(indexAt(row))));
}

QPoint KATQListViewAdapter::checkPoint(int row) const
{
    const QRect r = view()->visualRect(indexAt(row));
    return view()->mapToGlobal(QPoint(r.left() + 10, r.top() + (r.bottom() - r.top() + 1) / 2));
}

int KATQListViewAdapter::itemCount()
{
    QListView *v = view();
    return v && v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
}

void KATQListViewAdapter::selectListItem(int index)
{
    if (QListView *v = view())
        v->setCurrentIndex(indexAt(index));
}

QString KATQListViewAdapter::itemText(int index)
{
    return indexAt(index).data(Qt::DisplayRole).toString();
}

int KATQListViewAdapter::currentItem()
{
    QListView *v = view();
    return v ? v->currentIndex().row() : -1;
}

bool KATQListViewAdapter::isItemShown(int index)
{
    QListView *v = view();
    return v && !v->isRowHidden(index);
}

bool KATQListViewAdapter::isItemChecked(int index)
{
    // Partly checked counts as checked.
    return indexAt(index).data(Qt::CheckStateRole).toBool();
}

void KATQListViewAdapter::setItemChecked(int index, bool checked)
{
    if (!view() || isItemChecked(index) == checked)
        return;
    kat::simulateMouseClick(view(), checkPoint(index), QStringLiteral("l"));
}

void KATQListViewAdapter::clickItem(int index)
{
    if (!view())
        return;
    kat::ensureIndexVisible(view(), indexAt(index));
    kat::simulateMouseClick(view(), rowCentre(index), QStringLiteral("l"));
}

void KATQListViewAdapter::clickItemAt(int index, double x, double y)
{
    if (!view())
        return;
    kat::ensureIndexVisible(view(), indexAt(index));
    // Truncated towards zero, and kept within what a screen coordinate can be.
    const auto coordinate = [](double v) {
        if (!std::isfinite(v))
            return 0;
        return int(std::trunc(qBound(-1.0e9, v, 1.0e9)));
    };
    kat::simulateMouseClick(view(), QPoint(coordinate(x), coordinate(y)), QStringLiteral("l"));
}

void KATQListViewAdapter::doubleClickItem(int index)
{
    if (!view())
        return;
    kat::ensureIndexVisible(view(), indexAt(index));
    kat::simulateDoubleClick(view(), rowCentre(index));
}

void KATQListViewAdapter::activateView()
{
    if (QListView *v = view())
        v->setFocus(Qt::OtherFocusReason);
}

void KATQListViewAdapter::rightClick()
{
    QListView *v = view();
    if (!v)
        return;
    kat::simulateMouseClick(v, v->mapToGlobal(centreOf(v->visualRect(v->currentIndex()))), QStringLiteral("r"));
}

void KATQListViewAdapter::dbClick()
{
    QListView *v = view();
    if (!v)
        return;
    kat::simulateDoubleClick(v, v->mapToGlobal(centreOf(v->visualRect(v->currentIndex()))));
}

// ---- list widgets

QListWidget *KATQListWidgetAdapter::list() const
{
    return qobject_cast<QListWidget *>(object());
}

int KATQListWidgetAdapter::itemCount()
{
    return list() ? list()->count() : 0;
}

void KATQListWidgetAdapter::selectListItem(int index)
{
    if (list())
        list()->setCurrentItem(list()->item(index));
}

QString KATQListWidgetAdapter::itemText(int index)
{
    QListWidgetItem *item = list() ? list()->item(index) : nullptr;
    return item ? item->text() : QString();
}

bool KATQListWidgetAdapter::isItemShown(int index)
{
    QListWidgetItem *item = list() ? list()->item(index) : nullptr;
    if (!item)
        return false;
    return !item->isHidden();
}

bool KATQListWidgetAdapter::isItemChecked(int index)
{
    QListWidgetItem *item = list() ? list()->item(index) : nullptr;
    return item && item->checkState() == Qt::Checked;
}

void KATQListWidgetAdapter::setItemChecked(int index, bool checked)
{
    QListWidgetItem *item = list() ? list()->item(index) : nullptr;
    if (!item || item->checkState() == (checked ? Qt::Checked : Qt::Unchecked))
        return;
    kat::simulateMouseClick(view(), checkPoint(index), QStringLiteral("l"));
}

QString KATQListWidgetAdapter::selected()
{
    // No current item reads as no text.
    QListWidgetItem *item = list() ? list()->currentItem() : nullptr;
    return item ? item->text() : QString();
}

void KATQListWidgetAdapter::rightClick()
{
    QListWidget *widget = list();
    if (!widget)
        return;
    const QRect r = widget->visualItemRect(widget->currentItem());
    kat::simulateMouseClick(widget, widget->mapToGlobal(centreOf(r)), QStringLiteral("r"));
}
