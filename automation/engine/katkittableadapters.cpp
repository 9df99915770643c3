/*
 * Lets scripts read, select, edit and click a KorvanTableView, and lets a locator find the table,
 * its cells and the widgets inside it. The control adapter fetches the table through view() and
 * turns column and row into a model index with cellIndex(); screen positions first go through
 * logicalIndex() where sections may have been moved. Mouse commands scroll first, then work out a
 * global point with cellPoint() or headerPoint(), and send a simulated click there. That order
 * matters, since scrolling makes earlier points stale. The find adapters at the end keep no state
 * and cast their object again at each call.
 */
#include "katkittableadapters.h"

#include "katexceptions.h"
#include "katinput.h"
#include "katkitsupport.h"
#include "katregistry.h"
#include "katreplytexts.h"
#include "katsupport.h"

#include "kvntableview/korvanitemdelegate.h"
#include "kvntableview/korvantableview.h"
#include "kvntableview/korvantreemodel.h"

#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <memory>

namespace {

const char kKorvanNotSupported[] = "Control not support this method";

QString korvanButtonText(bool right) { return right ? QStringLiteral("r") : QStringLiteral("l"); }

// Compares the stored type instead of testing whether the value converts: a string such as "12"
// also converts to double and would then be reformatted by cellText().
bool korvanIsFloatType(const QVariant &value)
{
    const int type = value.userType();
    return type == QMetaType::Double || type == QMetaType::Float;
}

} // namespace

// The cast is done afresh at each call. Callers use the result without a null check, which relies
// on the exception leaving the function first.
KorvanTableView *KATKorvanTableViewAdapter::view()
{
    auto *table = qobject_cast<KorvanTableView *>(object());
    if (!table)
        throwAdapterException(QString::fromUtf8(kKorvanNotSupported));
    return table;
}

// Takes the column first, while QAbstractItemModel::index() takes the row first. Both are model
// numbers, not screen positions. Without a model the index is invalid, and reading data from it
// gives an empty variant.
QModelIndex KATKorvanTableViewAdapter::cellIndex(int column, int row)
{
    QAbstractItemModel *model = view()->model();
    return model ? model->index(row, column) : QModelIndex();
}

int KATKorvanTableViewAdapter::rowCount()
{
    QAbstractItemModel *model = view()->model();
    return model ? model->rowCount() : 0;
}

int KATKorvanTableViewAdapter::columnCount()
{
    QAbstractItemModel *model = view()->model();
    return model ? model->columnCount() : 0;
}

// A header squeezed to zero height counts as absent, just like a hidden one. A header with several
// levels gives their number, a plain one gives 1.
int KATKorvanTableViewAdapter::headerRowCount()
{
    QHeaderView *header = view()->horizontalHeader();
    if (header->isHidden() || header->height() == 0)
        return 0;
    if (auto *multi = qobject_cast<KorvanMultiHeaderView *>(header))
        return multi->rowCount();
    return 1;
}

int KATKorvanTableViewAdapter::headerColumnCount()
{
    QHeaderView *header = view()->verticalHeader();
    if (header->isHidden() || header->width() == 0)
        return 0;
    if (auto *multi = qobject_cast<KorvanMultiHeaderView *>(header))
        return multi->colCount();
    return 1;
}

bool KATKorvanTableViewAdapter::isColumnHeaderShown(int index)
{
    QHeaderView *header = view()->horizontalHeader();
    return !header->isHidden() && !header->isSectionHidden(index);
}

bool KATKorvanTableViewAdapter::isRowHeaderShown(int index) { return !view()->verticalHeader()->isSectionHidden(index); }

// The second argument is ignored, so in a header of several levels each level gives the one text
// the model holds for the column.
QString KATKorvanTableViewAdapter::columnHeaderText(int column, int)
{
    QAbstractItemModel *model = view()->model();
    return model ? kat::collapseRepeatedText(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) : QString();
}

QString KATKorvanTableViewAdapter::rowHeaderText(int, int row)
{
    QAbstractItemModel *model = view()->model();
    return model ? kat::collapseRepeatedText(model->headerData(row, Qt::Vertical, Qt::DisplayRole).toString()) : QString();
}

// Turns a position on screen into the model's number; the two differ once sections have been
// moved. With columns 0, 1, 2 and the last one dragged to the front, position 0 gives 2.
// Orientation 1 means the column header, any other value the row header; the calls here pass 2 for
// rows. A position outside the header gives -1.
int KATKorvanTableViewAdapter::logicalIndex(int position, int orientation)
{
    QHeaderView *header = orientation == 1 ? view()->horizontalHeader() : view()->verticalHeader();
    return header->logicalIndex(position);
}

void KATKorvanTableViewAdapter::selectRow(int row) { view()->selectRow(row); }

void KATKorvanTableViewAdapter::selectRows(int firstRow, int lastRow, bool newSelection)
{
    KorvanTableView *table = view();
    firstRow = logicalIndex(firstRow, 2);
    lastRow = logicalIndex(lastRow, 2);
    const int columns = columnCount();
    int first = -1;
    for (int c = 0; c < columns && first < 0; ++c)
        if (!table->isColumnHidden(c))
            first = c;
    // Also reached without a model: columnCount() is then 0 and the loop leaves first at -1.
    if (first < 0)
        throwAdapterException(QStringLiteral("无可见行或列"));
    // ClearAndSelect drops the earlier selection, while Select adds to it, so a caller can gather
    // separate blocks of rows over several calls.
    if (QItemSelectionModel *selection = table->selectionModel())
        selection->select(QItemSelection(cellIndex(first, firstRow), cellIndex(columns - 1, lastRow)),
                          newSelection ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
}

void KATKorvanTableViewAdapter::selectHeaderRow(int level)
{
    throwAdapterException(QStringLiteral("Can not Select Header row: %1").arg(level));
}

bool KATKorvanTableViewAdapter::isCellReadOnly(int column, int row)
{
    KorvanTableView *table = view();
    if (table->editTriggers() == QAbstractItemView::NoEditTriggers)
        return true;
    QModelIndex index;
    // A cell covered by a span is judged by the span's top-left cell. With a span starting at
    // column 2, row 3, a question about column 3, row 4 is answered for column 2, row 3.
    if (const KSpan *span = table->spanAt(column, row))
        index = cellIndex(span->left, span->top);
    if (!index.isValid())
        index = cellIndex(column, row);
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return true;
    QAbstractItemDelegate *delegate = table->itemDelegate(index);
    if (!delegate)
        return true;
    // The Korvan delegate is asked with the index from dataIndex(), and the style esNone means
    // read-only. If editable() says no, or the delegate is of another class, the decision falls to
    // the display value below.
    if (auto *korvan = qobject_cast<KorvanDefaultItemDelegate *>(delegate)) {
        const QModelIndex data = table->dataIndex(index);
        if (korvan->editable(data)) {
            bool flag = false;
            return korvan->editStyle(data, flag) == esNone;
        }
    }
    const QVariant display = index.data(Qt::DisplayRole);
    if (display.isValid() && qstrcmp(display.typeName(), "bool") == 0)
        return display.toBool();
    return true;
}

// Gives -1 when the table has no current cell, as does currentRow().
int KATKorvanTableViewAdapter::currentColumn() { return view()->currentIndex().column(); }

int KATKorvanTableViewAdapter::currentRow() { return view()->currentIndex().row(); }

void KATKorvanTableViewAdapter::setCurrentCell(int column, int row) { view()->setCurrentIndex(cellIndex(column, row)); }

void KATKorvanTableViewAdapter::selectCellRegion(int column1, int row1, int column2, int row2)
{
    KorvanTableView *table = view();
    const QModelIndex start = cellIndex(column1, row1);
    const QItemSelection range(start, cellIndex(column2, row2));
    // Set before the block is selected, because setCurrentIndex() can change the selection too. In
    // the other order the block could be lost.
    table->setCurrentIndex(start);
    if (QItemSelectionModel *selection = table->selectionModel())
        selection->select(range, QItemSelectionModel::ClearAndSelect);
}

QString KATKorvanTableViewAdapter::cellData(int column, int row, int role)
{
    return cellIndex(column, row).data(role).toString();
}

// Tries the sources in a fixed order: the owner of a span, image, number, other display value,
// check state, background. A cell with both text and a check box therefore gives its text.
QString KATKorvanTableViewAdapter::cellText(int column, int row)
{
    KorvanTableView *table = view();
    if (table->columnSpan(row, column) > 1 || table->rowSpan(row, column) > 1) {
        // The owner of a span is found by asking which cell lies at the middle of the drawn
        // rectangle, so a covered cell gives the text shown across the span.
        const QModelIndex owner = table->indexAt(table->visualRect(cellIndex(column, row)).center());
        return owner.isValid() ? owner.data(Qt::DisplayRole).toString() : QString();
    }
    const QModelIndex index = cellIndex(column, row);
    const QVariant display = index.data(Qt::DisplayRole);
    if (display.userType() == QMetaType::QImage) {
        // An image is represented by the text stored in it under the key "Image", or by that word
        // when there is none. Colons become two dots: "a:b" is returned as "a..b".
        const QString text = display.value<QImage>().text(QStringLiteral("Image"));
        if (text.isEmpty())
            return QStringLiteral("Image");
        return QString(text).replace(QLatin1Char(':'), QStringLiteral(".."));
    }
    // With 15 digits the sum 0.1 + 0.2 reads 0.3, and 1234567.5 stays whole, where the default of
    // six digits would give 1.23457e+06.
    if (!display.isNull() && korvanIsFloatType(display))
        return QString::number(display.toDouble(), 'g', 15); // no figure rounded: a cell's value, 15 digits
    if (!display.isNull())
        return display.toString();
    // With the usual integer states, 0 gives FALSE, while 1 (partially checked) and 2 (checked)
    // both give TRUE.
    const QVariant check = index.data(Qt::CheckStateRole);
    if (!check.isNull())
        return check.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Meant for a model that keeps a plain word in this role. A colour converts to text such as
    // #ff0000, which the # test rejects, and a brush converts to an empty string.
    const QVariant back = index.data(Qt::BackgroundRole);
    if (!back.isNull()) {
        const QString text = back.toString();
        if (!text.isEmpty() && !text.contains(QLatin1Char('#')))
            return text;
    }
    return QString();
}

// Without a widget in the cell the value goes straight to the model. With one, the value is put
// into the widget, and the table is then made to take it over and close the editor, much as after
// typing.
void KATKorvanTableViewAdapter::setCellText(int column, int row, QString value)
{
    if (isCellReadOnly(column, row))
        kat::throwEngineError(QStringLiteral("the cell is readonly"), kat::EngineError);
    KorvanTableView *table = view();
    const QModelIndex index = cellIndex(column, row);
    QWidget *widget = table->indexWidget(index);
    if (!widget) {
        if (QAbstractItemModel *model = table->model())
            model->setData(index, value, Qt::EditRole);
        return;
    }
    std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(widget));
    if (adapter) {
        // The interface name decides which static_cast is valid. An interface other than these two
        // leaves the widget's value alone, but the commit below still runs.
        const char *kind = adapter->interfaceMetaObject().className();
        if (qstrcmp(kind, IEdit::staticMetaObject.className()) == 0) {
            auto *edit = static_cast<IEdit *>(adapter.get());
            if (!edit->readOnly())
                edit->setText(value, false);
        } else if (qstrcmp(kind, IComboBox::staticMetaObject.className()) == 0) {
            auto *box = static_cast<IComboBox *>(adapter.get());
            if (!box->readOnly())
                box->setText(value);
        }
    }
    // Made for this call only: a connection left from an earlier call would send twice.
    const auto commit = connect(this, &KATKorvanTableViewAdapter::commitDataSignal, table, [table](QWidget *editor) {
        // commitData and closeEditor are protected slots of QAbstractItemView, so they are invoked
        // by name. The direct connection makes each finish before the next step starts.
        QMetaObject::invokeMethod(table, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    });
    const auto close = connect(this, &KATKorvanTableViewAdapter::closeEditorSignal, table,
                               [table](QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
                                   QMetaObject::invokeMethod(table, "closeEditor", Qt::DirectConnection,
                                                             Q_ARG(QWidget *, editor),
                                                             Q_ARG(QAbstractItemDelegate::EndEditHint, hint));
                               });
    // Commit comes before close, because the table has to read the value from the editor while it
    // is still there.
    Q_EMIT commitDataSignal(widget);
    Q_EMIT closeEditorSignal(widget, QAbstractItemDelegate::NoHint);
    disconnect(commit);
    disconnect(close);
    kat::simulateKeyClick(widget, QStringLiteral("enter"));
}

// Returns a point in global coordinates and may scroll the table on the way. Percentages run from
// the cell's left and top: with left 100 and width 80, 25 percent gives x = 100 + 25 * 80 / 100 =
// 120.
QPoint KATKorvanTableViewAdapter::cellPoint(int column, int row, int xPercent, int yPercent)
{
    KorvanTableView *table = view();
    const QModelIndex index = cellIndex(column, row);
    QRect r = table->visualRect(index);
    QRect area = table->visibleRegion().boundingRect();
    const int vbar = table->verticalScrollBar()->isVisible() ? table->verticalScrollBar()->width() : 0;
    const int hbar = table->horizontalScrollBar()->isVisible() ? table->horizontalScrollBar()->height() : 0;
    area.adjust(0, 0, -vbar, -hbar);
    const int vw = table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
    const int hh = table->horizontalHeader()->isVisible() ? table->horizontalHeader()->height() : 0;
    // It is enough that the cell's centre is visible. The rectangle counts from the viewport, so
    // the header sizes are added to compare it with the table's area: centre (100, 60) with
    // headers 40 wide and 25 high becomes (140, 85).
    if (!area.contains(r.center() + QPoint(vw, hh))) {
        table->scrollTo(index, QAbstractItemView::EnsureVisible);
        // Scrolling has moved the cell, so the rectangle read before no longer holds.
        r = table->visualRect(index);
    }
    QPoint point;
    if (xPercent == 50 && yPercent == 50)
        point = r.center();
    else
        point = QPoint(r.left() + xPercent * r.width() / 100, r.top() + yPercent * r.height() / 100);
    // The visual rectangle is in the viewport, which lies after the headers and the frame.
    return table->viewport()->mapToGlobal(point);
}

QPoint KATKorvanTableViewAdapter::headerPoint(int column, int row, int orientation)
{
    KorvanTableView *table = view();
    QHeaderView *header = orientation == 1 ? table->horizontalHeader() : table->verticalHeader();
    // In a header of several levels, row and column together pick a merged block, and the click
    // goes to its middle. An invalid span falls through to the single-section arithmetic below.
    if (auto *multi = qobject_cast<KorvanMultiHeaderView *>(header)) {
        const KHeaderSpan span = multi->headerData().spanAt(row, column);
        if (span.isValid())
            return header->viewport()->mapToGlobal(multi->headerSpanRect(span).center());
    }
    if (orientation == 1) {
        const int x = header->sectionViewportPosition(column) + table->columnWidth(header->visualIndex(column)) / 2;
        return header->viewport()->mapToGlobal(QPoint(x, header->height() / 2));
    }
    const int y = header->sectionViewportPosition(row) + table->rowHeight(header->visualIndex(row)) / 2;
    return header->viewport()->mapToGlobal(QPoint(header->width() / 2, y));
}

// The corner is the area where both headers meet, so half of each header's size is its middle:
// headers 40 wide and 24 high give (20, 12).
QPoint KATKorvanTableViewAdapter::cornerPoint()
{
    KorvanTableView *table = view();
    return table->mapToGlobal(QPoint(table->verticalHeader()->width() / 2, table->horizontalHeader()->height() / 2));
}

void KATKorvanTableViewAdapter::scrollToSection(int column, int row, int orientation)
{
    KorvanTableView *table = view();
    // A negative number counts as 0. The other coordinate is fixed at 0, so bringing a far column
    // into view can also scroll back to the first row. An empty table has no valid index and is
    // not scrolled.
    const QModelIndex index = orientation == 1 ? cellIndex(column < 0 ? 0 : column, 0) : cellIndex(0, row < 0 ? 0 : row);
    if (index.isValid())
        table->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void KATKorvanTableViewAdapter::clickCorner(int, int) { kat::simulateMouseClick(view(), cornerPoint(), QStringLiteral("l")); }

void KATKorvanTableViewAdapter::clickHeaderCell(int column, int row, int orientation, bool rightButton)
{
    // Has to come before headerPoint(), whose section positions depend on the current scroll
    // offset.
    scrollToSection(column, row, orientation);
    kat::simulateMouseClick(view(), headerPoint(column, row, orientation), korvanButtonText(rightButton));
}

void KATKorvanTableViewAdapter::clickCellAt(int column, int row, int xPercent, int yPercent, bool rightButton)
{
    KorvanTableView *table = view();
    // Called for its scrolling; the point is dropped. The two scrolls that follow can move the
    // table again, so the point for the click is worked out afresh in the last line.
    cellPoint(column, row, xPercent, yPercent);
    table->scrollTo(cellIndex(0, row));
    table->scrollTo(cellIndex(column, 0));
    kat::simulateMouseClick(table, cellPoint(column, row, xPercent, yPercent), korvanButtonText(rightButton));
}

void KATKorvanTableViewAdapter::doubleClickCorner(int, int) { kat::simulateMouseDoubleClick(view(), cornerPoint()); }

void KATKorvanTableViewAdapter::doubleClickHeaderCell(int column, int row, int orientation)
{
    scrollToSection(column, row, orientation);
    kat::simulateMouseDoubleClick(view(), headerPoint(column, row, orientation));
}

void KATKorvanTableViewAdapter::doubleClickCellAt(int column, int row, int xPercent, int yPercent)
{
    kat::simulateMouseDoubleClick(view(), cellPoint(column, row, xPercent, yPercent));
}

// Column 0 matters only to a row header with several levels, where it picks the first of them.
void KATKorvanTableViewAdapter::doubleClickRowHeader(int row) { doubleClickHeaderCell(0, row, 2); }

void KATKorvanTableViewAdapter::clickCellButton(int column, int row)
{
    KorvanTableView *table = view();
    // A negative row means the button is in the column header. That branch does not scroll, while
    // cellPoint() brings the cell into view itself.
    QPoint point = row < 0 ? headerPoint(column, row, 1) : cellPoint(column, row, 50, 50);
    // Moves from the middle to the right edge, where the button is expected: a centre at x = 139
    // in a column 80 wide gives 179.
    point.rx() += table->columnWidth(column) / 2;
    kat::simulateMouseClick(table, point, QStringLiteral("l"));
}

bool KATKorvanTableViewAdapter::isColumnShown(int position)
{
    // The width and the hidden flag are both asked of the column at that position.
    KorvanTableView *table = view();
    // Gives -1 for a position outside the header, which the test below reports as not shown.
    const int column = table->horizontalHeader()->logicalIndex(position);
    return column >= 0 && table->columnWidth(column) != 0 && !table->isColumnHidden(column);
}

bool KATKorvanTableViewAdapter::isRowShown(int position)
{
    KorvanTableView *table = view();
    const int row = table->verticalHeader()->logicalIndex(position);
    return row >= 0 && !table->isRowHidden(row);
}

QString KATKorvanTableViewAdapter::cellDropdownList(int column, int row)
{
    // The cell is made current and clicked first, so that a combo box opened by the click exists
    // when indexWidget() is asked. If the cell's widget is no QComboBox, the result is empty.
    setCurrentCell(column, row);
    clickCellAt(column, row, 50, 50, false);
    auto *box = qobject_cast<QComboBox *>(view()->indexWidget(cellIndex(column, row)));
    if (!box)
        return QString();
    // Read from the items: stepping the current index would tell the program of each choice.
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return kat::yamlListText(items);
}

QString KATKorvanTableViewAdapter::cellAttribute(int column, int row, QString attribute)
{
    // The attribute name is compared without regard to case; "backcolor" is the one known here,
    // and any other gives an empty string.
    if (attribute.toLower() != QLatin1String("backcolor"))
        return QString();
    const QVariant back = cellIndex(column, row).data(Qt::BackgroundRole);
    return back.isNull() ? QStringLiteral("#FFFFFF") : back.toString();
}

void KATKorvanTableViewAdapter::setRowExpanded(int row, bool expanded)
{
    // The row is a screen position, as in isRowExpanded(), so both speak of the same row after
    // rows have been moved.
    const int r = logicalIndex(row, 2);
    if (expanded)
        view()->expand(r, true);
    else
        view()->collapse(r, true);
}

int KATKorvanTableViewAdapter::rowLevel(int row)
{
    // Only a tree model has levels; any other model, and a row past its items, is flat.
    auto *tree = qobject_cast<KorvanTreeModel *>(view()->model());
    if (!tree)
        return 0;
    const QVector<KTreeViewItem> &items = tree->drawInfo().viewItems;
    return row >= 0 && row < items.size() ? int(items.at(row).level) : 0;
}

bool KATKorvanTableViewAdapter::isRowExpanded(int row) { return view()->isRowExpanded(logicalIndex(row, 2)); }

// ---- find adapters

namespace {

// Returns null where view() raises an error, so that a search can pass over an unsuitable object
// and go on.
KorvanTableView *korvanViewOf(QObject *object) { return qobject_cast<KorvanTableView *>(object); }

// Compares the run-time class name, so a subclass with its own Q_OBJECT does not match, as a
// qobject_cast would.
bool korvanExactClass(const QObject *object, const char *name) { return qstrcmp(object->metaObject()->className(), name) == 0; }

} // namespace

QString KATKorvanTableViewFindAdapter::headerText(int column)
{
    KorvanTableView *view = korvanViewOf(object());
    return view && view->model() ? view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

int KATKorvanTableViewFindAdapter::columnCount()
{
    KorvanTableView *view = korvanViewOf(object());
    return view ? view->horizontalHeader()->count() : 0;
}

// Reports screen positions, not model numbers; logicalIndex() turns them into the latter. The
// values stay at -1 when the object is no KorvanTableView.
void KATKorvanTableViewFindAdapter::visibleRange(int &firstColumn, int &firstRow, int &lastColumn, int &lastRow)
{
    firstColumn = firstRow = lastColumn = lastRow = -1;
    KorvanTableView *view = korvanViewOf(object());
    if (!view)
        return;
    if (QHeaderView *header = view->verticalHeader()) {
        firstRow = header->visualIndexAt(1);
        lastRow = header->visualIndexAt(header->height() - 1);
        // Nothing lies at the far edge when the sections end before it. Five rows of 20 pixels in
        // a header 200 high leave pixel 199 empty, so the last row becomes 4.
        if (lastRow == -1)
            lastRow = header->count() - 1;
    }
    if (QHeaderView *header = view->horizontalHeader()) {
        firstColumn = header->visualIndexAt(1);
        lastColumn = header->visualIndexAt(header->width() - 1);
        if (lastColumn == -1)
            lastColumn = header->count() - 1;
    }
}

QObject *KATKorvanTableViewFindAdapter::makeCell(int column, int row)
{
    KorvanTableView *view = korvanViewOf(object());
    // The cell object takes the row first, the reverse of this function's own arguments.
    return view ? new KATKorvanTableViewCell(view, row, column) : nullptr;
}

bool KATKorvanTableViewFindAdapter::isColumnShown(int column)
{
    KorvanTableView *view = korvanViewOf(object());
    return view && !view->isColumnHidden(column);
}

bool KATKorvanTableViewFindAdapter::isRowShown(int row)
{
    KorvanTableView *view = korvanViewOf(object());
    return view && !view->isRowHidden(row);
}

int KATKorvanTableViewFindAdapter::logicalIndex(int position, int orientation)
{
    KorvanTableView *view = korvanViewOf(object());
    if (!view)
        return -1;
    return (orientation == 1 ? view->horizontalHeader() : view->verticalHeader())->logicalIndex(position);
}

// Lists the widgets laid over the table first, then leaves the cells to the virtual grid base.
// Comment frames are looked for one level deeper, inside the table's direct children.
int KATKorvanTableViewFindAdapter::children(ILocator *list)
{
    KorvanTableView *view = korvanViewOf(object());
    if (!view)
        return list->count();
    const QObjectList kids = view->children();
    for (QObject *child : kids) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || !widget->isVisibleTo(view) || widget->isHidden())
            continue;
        for (QObject *inner : widget->children()) {
            auto *frame = qobject_cast<QWidget *>(inner);
            if (!frame || frame->isHidden() || !korvanExactClass(frame, "KCustomCommentFrame"))
                continue;
            IFindAdapter *adapter = kat::tryCreateFindAdapter(frame);
            // An adapter the list refuses still belongs to this function and is deleted here;
            // deleting null is harmless, so one branch covers both failures.
            if (adapter && list->add(adapter) >= 0)
                adapter->children(list);
            else
                delete adapter;
        }
        if (korvanExactClass(widget, "KorvanPushButton")) {
            IFindAdapter *adapter = kat::tryCreateFindAdapter(widget);
            if (adapter) {
                // A button showing ">>" or "<<" is renamed so that it can be found by one name in
                // both states. The name is set before the adapter enters the list.
                const QString caption = adapter->caption();
                if (caption == QLatin1String(">>") || caption == QLatin1String("<<"))
                    adapter->setName(QStringLiteral("foldButton"));
                if (list->add(adapter) < 0)
                    delete adapter;
            }
        } else if (korvanExactClass(widget, "QLabel")) {
            IFindAdapter *adapter = kat::tryCreateFindAdapter(widget);
            if (adapter && list->add(adapter) < 0)
                delete adapter;
        }
    }
    return KATQVirtualGridFindAdapter::children(list);
}

QString KATKorvanTableViewCellFindAdapter::name()
{
    auto *cell = qobject_cast<KATKorvanTableViewCell *>(object());
    KorvanTableView *view = cell ? korvanViewOf(cell->widget()) : nullptr;
    if (!view || !view->model())
        return QString();
    QAbstractItemModel *model = view->model();
    // Joins column and row header, for example "Price,3". Passing both texts to a single arg()
    // call matters: a header that itself contains "%2" would be filled in by a second, chained
    // call.
    return QStringLiteral("%1,%2")
        .arg(model->headerData(cell->column(), Qt::Horizontal, Qt::DisplayRole).toString(),
             model->headerData(cell->row(), Qt::Vertical, Qt::DisplayRole).toString());
}

// Lists the widget placed in the cell, if there is one. A missing table, model, widget or adapter
// leaves the list unchanged and returns its count.
int KATKorvanTableViewCellFindAdapter::children(ILocator *list)
{
    auto *cell = qobject_cast<KATKorvanTableViewCell *>(object());
    KorvanTableView *view = cell ? korvanViewOf(cell->widget()) : nullptr;
    if (!view || !view->model() || cell->row() < 0 || cell->column() < 0)
        return list->count();
    const QModelIndex index = view->model()->index(cell->row(), cell->column());
    QWidget *inCell = index.isValid() ? view->indexWidget(index) : nullptr;
    if (!inCell)
        return list->count();
    IFindAdapter *adapter = kat::tryCreateFindAdapter(inCell);
    if (!adapter)
        return list->count();
    // The widget goes by its cell's name, so a script can address it by column and row header.
    adapter->setName(name());
    if (list->add(adapter) < 0) {
        delete adapter;
        return list->count();
    }
    adapter->children(list);
    return list->count();
}
