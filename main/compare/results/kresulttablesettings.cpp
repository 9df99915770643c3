/*
 * Keeps pairs of table views in step through signals. The first class copies column widths and
 * sideways scrolling from a data table to its header table. The second lays a child table over the
 * left edge of a view, sharing its model and selection, and mirrors row heights, column widths and
 * vertical scrolling. The overlay is bound once by setTableView; the model reset slots do nothing,
 * so refresh has to be called after a reload.
 */
#include "kresulttablesettings.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

KMultiHeaderSetting::KMultiHeaderSetting(QObject *parent)
    : QObject(parent)
{
}

// With either view null the pointers are stored but nothing is set up. Each full call adds
// connections, so one call per setting is enough.
void KMultiHeaderSetting::setTables(QTableView *table, QTableView *header)
{
    m_table = table;
    m_header = header;
    if (!m_table || !m_header)
        return;
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_header->verticalHeader()->hide();
    m_header->horizontalHeader()->hide();
    // A hidden header still keeps section sizes and reports changes to them. Only later changes
    // are passed on, so column widths should be set after this call.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, &KMultiHeaderSetting::slot_onSectionResized);
    // The header follows the table, never the other way round.
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_header->horizontalScrollBar(), &QScrollBar::setValue);
}

void KMultiHeaderSetting::slot_onSectionResized(int logicalIndex, int, int newSize)
{
    // The header table may have been destroyed since the connection was made; the QPointer is null
    // then.
    if (m_header)
        m_header->horizontalHeader()->resizeSection(logicalIndex, newSize);
}

void KMultiHeaderSetting::slot_onModelReset() {}

KFrozenTableSetting::KFrozenTableSetting(QObject *parent)
    : QObject(parent)
{
}

KFrozenTableSetting::~KFrozenTableSetting()
{
    // The overlay is a child of the view, so it goes with the view if that is destroyed first. The
    // QPointer is null in that case and the delete does nothing.
    delete m_frozen.data();
    if (m_view)
        m_view->removeEventFilter(this);
}

void KFrozenTableSetting::setTableView(QTableView *view, int frozenColumns)
{
    // A setting serves one view: a null view or a second call while the first view lives is
    // ignored.
    if (!view || m_view)
        return;
    m_columns = qMax(0, frozenColumns);
    m_view = view;
    m_view->installEventFilter(this);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The overlay gets the same mode below, because the scroll bars exchange raw values. Per
    // pixel, 90 means 90 pixels in both; per item it would mean row 90.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    m_frozen = new QTableView(m_view);
    m_frozen->setObjectName(QStringLiteral("frozenTableView"));
    m_frozen->setModel(m_view->model());
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->setSelectionMode(QAbstractItemView::SingleSelection);
    m_frozen->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen->setStyleSheet(QStringLiteral("QTableView { border: none;background-color: #FFFFFF;selection-background-color: #3399FF;}"));
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->horizontalHeader()->hide();

    // Viewport and overlay are siblings inside the view, so the overlay has to be raised above the
    // viewport to be seen.
    m_view->viewport()->stackUnder(m_frozen);
    // Comes after setModel, which gives the overlay a selection model of its own. Sharing the
    // view's makes a row selected in one table appear selected in both.
    m_frozen->setSelectionModel(m_view->selectionModel());

    const int columns = m_view->model() ? m_view->model()->columnCount() : 0;
    // With 2 frozen columns and 6 in the model, columns 0 and 1 take the view's widths and 2 to 5
    // are hidden.
    for (int c = 0; c < columns; ++c) {
        if (c < m_columns)
            m_frozen->setColumnWidth(c, m_view->columnWidth(c));
        else
            m_frozen->setColumnHidden(c, true);
    }
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->show();
    updateFrozenTableGeometry();

    if (m_view->model())
        connect(m_view->model(), &QAbstractItemModel::modelReset, this, &KFrozenTableSetting::slot_onModelReset);
    // Linked both ways, since the overlay can be scrolled by the wheel too. This does not loop,
    // because a scroll bar emits valueChanged only when its value really changes.
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, &KFrozenTableSetting::slot_updateSectionWidth);
    connect(m_view->verticalHeader(), &QHeaderView::sectionResized, this, &KFrozenTableSetting::slot_updateSectionHeight);
}

// Applies the column rule again, as a reload may change the column count: going from 6 to 8
// columns, 6 and 7 must be hidden here as well. Focus then returns to the view.
void KFrozenTableSetting::refresh()
{
    if (!m_view || !m_frozen)
        return;
    const int columns = m_view->model() ? m_view->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        if (c < m_columns) {
            m_frozen->setColumnHidden(c, false);
            m_frozen->setColumnWidth(c, m_view->columnWidth(c));
        } else {
            m_frozen->setColumnHidden(c, true);
        }
    }
    updateFrozenTableGeometry();
    m_view->setFocus(Qt::OtherFocusReason);
}

// No layout manages the overlay, so it is placed again when the view is resized or shown. The
// event itself still reaches the view.
bool KFrozenTableSetting::eventFilter(QObject *object, QEvent *event)
{
    // The type test comes first: a view being destroyed still sends events
    // here, and reading the QPointer then would downcast a dying object.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::ShowToParent) && object == m_view)
        updateFrozenTableGeometry();
    return QObject::eventFilter(object, event);
}

void KFrozenTableSetting::slot_onSectionResized(int, int, int) {}

void KFrozenTableSetting::slot_onModelReset() {}

void KFrozenTableSetting::slot_updateSectionWidth(int logicalIndex, int, int newSize)
{
    // Columns past the frozen ones are hidden in the overlay and do not count towards its width.
    if (!m_frozen || logicalIndex >= m_columns)
        return;
    m_frozen->setColumnWidth(logicalIndex, newSize);
    updateFrozenTableGeometry();
}

void KFrozenTableSetting::slot_updateSectionHeight(int logicalIndex, int, int newSize)
{
    // No index test here: the overlay shows the same rows as the view, so each height has to match
    // or the rows drift apart.
    if (m_frozen)
        m_frozen->setRowHeight(logicalIndex, newSize);
}

// Works in the view's coordinates, hence the frame offset. With frozen widths 60 and 200, a frame
// of 1, both headers hidden and a viewport 500 high, the overlay is placed at 1,1 with size 260 by
// 500.
void KFrozenTableSetting::updateFrozenTableGeometry()
{
    if (!m_view || !m_frozen)
        return;
    int width = 0;
    for (int c = 0; c < m_columns; ++c)
        width += m_view->columnWidth(c);
    const int frame = m_view->frameWidth();
    // A hidden header takes no room, whatever width it had before it was hidden.
    const int left = m_view->verticalHeader()->isHidden() ? 0 : m_view->verticalHeader()->width();
    const int top = m_view->horizontalHeader()->isHidden() ? 0 : m_view->horizontalHeader()->height();
    m_frozen->setGeometry(left + frame, frame, width, m_view->viewport()->height() + top);
    m_frozen->show();
}
