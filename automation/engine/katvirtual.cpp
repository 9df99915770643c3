#include "katvirtual.h"
#include "katinput.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QWidget>

#include <climits>

KATQtVirtualControl::KATQtVirtualControl(QWidget *widget) : m_widget(widget) {}

bool KATQtVirtualControl::isEnabled()
{
    return m_widget && m_widget->isEnabled();
}

bool KATQtVirtualControl::isVisible()
{
    return m_widget && m_widget->testAttribute(Qt::WA_WState_Visible);
}

QRect KATQtVirtualControl::invalidRect()
{
    return QRect(QPoint(-INT_MAX, INT_MAX), QPoint(INT_MAX, -INT_MAX));
}

QRect KATQtVirtualControl::rect()
{
    return invalidRect();
}

QString KATQtVirtualControl::text()
{
    return QString();
}

KATQVirtualCell::KATQVirtualCell(QWidget *view, int row, int column)
    : KATQtVirtualControl(view), m_row(row), m_column(column)
{
}

bool KATQVirtualCell::isVisible()
{
    return false;
}

QRect KATQVirtualCell::rect()
{
    return QRect(QPoint(-1, -1), QPoint(-3, -3));
}

QString KATQVirtualCell::text()
{
    return QString();
}

QRect KATQVirtualCell::viewRect()
{
    return QRect();
}

KATQTableViewCell::KATQTableViewCell(QWidget *view, int row, int column)
    : KATQVirtualCell(view, row, column)
{
}

namespace {

QTableView *tableOf(QWidget *widget)
{
    return qobject_cast<QTableView *>(widget);
}

// The cell's top-left corner in the view's own coordinates (the headers lie before the viewport).
QPoint cellCorner(QTableView *view, int row, int column)
{
    return QPoint(view->verticalHeader()->geometry().width() + view->columnViewportPosition(column),
                  view->horizontalHeader()->geometry().height() + view->rowViewportPosition(row));
}

} // namespace

QRect KATQTableViewCell::viewRect()
{
    QTableView *view = tableOf(widget());
    if (!view)
        return KATQVirtualCell::viewRect();
    const QPoint corner = cellCorner(view, row(), column());
    return QRect(corner, QPoint(corner.x() + view->columnWidth(column()), corner.y() + view->rowHeight(row())));
}

QRect KATQTableViewCell::rect()
{
    QTableView *view = tableOf(widget());
    if (!view)
        return invalidRect();
    const QPoint corner = view->mapToGlobal(cellCorner(view, row(), column()));
    const QRect r(corner, QPoint(corner.x() + view->columnWidth(column()), corner.y() + view->rowHeight(row())));
    if (r.left() > r.right() || r.top() > r.bottom())
        return invalidRect();
    return r;
}

bool KATQTableViewCell::isVisible()
{
    QTableView *view = tableOf(widget());
    if (!view)
        return false;
    const QRect v = viewRect();
    const QPoint centre((v.left() + v.right()) / 2, (v.top() + v.bottom()) / 2);
    return view->geometry().contains(centre) && !view->isColumnHidden(column()) && !view->isRowHidden(row());
}

QString KATQTableViewCell::text()
{
    QTableView *view = tableOf(widget());
    if (!view || !view->model())
        return QString();
    return view->model()->index(row(), column()).data(Qt::DisplayRole).toString();
}

KATDropdownButton::KATDropdownButton(QWidget *button) : KATQtVirtualControl(button), m_button(button) {}

QRect KATDropdownButton::rect()
{
    QRect r = kat::controlRect(m_button);
    r.setLeft(r.right() - 10);
    return r;
}

bool KATDropdownButton::clickArrow()
{
    if (!m_button)
        return false;
    const QRect local = m_button->rect();
    QPoint global = m_button->mapToGlobal(QPoint(local.right() - 5, (local.top() + local.bottom()) / 2));
    global.ry() += 6;
    kat::simulateMouseClick(m_button, global, QStringLiteral("l"));
    return true;
}
