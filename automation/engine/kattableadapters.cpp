#include "kattableadapters.h"

#include "katexceptions.h"
#include "katinput.h"
#include "katregistry.h"
#include "katsupport.h"

#include <QBrush>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include <memory>

namespace {

const char kNotSupported[] = "Control not support this method";
const char kNoAdapterSuffix[] = ":没有找到当前格子中的控件的合适的适配器";

QString mouseButton(bool right) { return right ? QStringLiteral("r") : QStringLiteral("l"); }

// The cell under the view's root, for callers that hold the view already.
QModelIndex cellIndexIn(QTableView *table, int column, int row)
{
    QAbstractItemModel *model = table->model();
    return model ? model->index(row, column, table->rootIndex()) : QModelIndex();
}

} // namespace

QTableView *KATQTableViewAdapter::view()
{
    auto *table = qobject_cast<QTableView *>(object());
    if (!table)
        throwAdapterException(QString::fromUtf8(kNotSupported));
    return table;
}

QModelIndex KATQTableViewAdapter::rootIndex()
{
    const QModelIndex root = view()->rootIndex();
    return root.isValid() ? root : QModelIndex();
}

QModelIndex KATQTableViewAdapter::cellIndex(int column, int row)
{
    QAbstractItemModel *model = view()->model();
    return model ? model->index(row, column, rootIndex()) : QModelIndex();
}

int KATQTableViewAdapter::rowCount()
{
    QAbstractItemModel *model = view()->model();
    return model ? model->rowCount(rootIndex()) : 0;
}

int KATQTableViewAdapter::columnCount()
{
    QAbstractItemModel *model = view()->model();
    return model ? model->columnCount() : 0;
}

int KATQTableViewAdapter::headerRowCount() { return view()->horizontalHeader()->isVisible() ? 1 : 0; }

int KATQTableViewAdapter::headerColumnCount() { return view()->verticalHeader()->isVisible() ? 1 : 0; }

bool KATQTableViewAdapter::isColumnHeaderShown(int) { return view()->horizontalHeader()->isVisible(); }

bool KATQTableViewAdapter::isRowHeaderShown(int) { return view()->verticalHeader()->isVisible(); }

QString KATQTableViewAdapter::columnHeaderText(int column, int headerRow)
{
    QAbstractItemModel *model = view()->model();
    return model ? model->headerData(column, Qt::Horizontal, headerRow).toString() : QString();
}

QString KATQTableViewAdapter::rowHeaderText(int headerColumn, int row)
{
    QAbstractItemModel *model = view()->model();
    return model ? model->headerData(row, Qt::Vertical, headerColumn).toString() : QString();
}

int KATQTableViewAdapter::logicalIndex(int position, int orientation)
{
    QHeaderView *header = orientation == 1 ? view()->horizontalHeader() : view()->verticalHeader();
    return header->logicalIndex(position);
}

void KATQTableViewAdapter::selectRow(int row) { view()->selectRow(row); }

void KATQTableViewAdapter::selectRows(int firstRow, int lastRow, bool newSelection)
{
    QTableView *table = view();
    const int firstColumn = firstShownSection();
    QItemSelectionModel *selection = table->selectionModel();
    if (!selection)
        return;
    const QItemSelection range(cellIndex(firstColumn, firstRow), cellIndex(columnCount() - 1, lastRow));
    selection->select(range, newSelection ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
}

void KATQTableViewAdapter::selectHeaderRow(int headerRow)
{
    throwAdapterException(QStringLiteral("不支持选择表头") + QString::number(headerRow));
}

bool KATQTableViewAdapter::isCellReadOnly(int column, int row)
{
    QTableView *table = view();
    if (table->editTriggers() == QAbstractItemView::NoEditTriggers)
        return true;
    if (table->model() && table->model()->inherits("QStandardItemModel")) {
        auto *model = static_cast<QStandardItemModel *>(table->model());
        // A cell outside the model has no item and cannot be edited.
        QStandardItem *item = model->itemFromIndex(cellIndex(column, row));
        return !item || !item->isEditable();
    }
    return false;
}

int KATQTableViewAdapter::currentColumn() { return view()->currentIndex().column(); }

int KATQTableViewAdapter::currentRow() { return view()->currentIndex().row(); }

void KATQTableViewAdapter::setCurrentCell(int column, int row)
{
    if (column < 0 || row < 0)
        throwAdapterException(QStringLiteral("不支持选中表头"));
    if (QItemSelectionModel *selection = view()->selectionModel())
        selection->setCurrentIndex(cellIndex(column, row), QItemSelectionModel::SelectCurrent);
}

void KATQTableViewAdapter::selectCellRegion(int column1, int row1, int column2, int row2)
{
    if (column1 < 0 || row1 < 0 || column2 < 0 || row2 < 0)
        throwAdapterException(QStringLiteral("Can not select header"));
    QTableView *table = view();
    table->setCurrentIndex(cellIndex(column1, row1));
    if (QItemSelectionModel *selection = table->selectionModel())
        selection->select(QItemSelection(cellIndex(column1, row1), cellIndex(column2, row2)),
                          QItemSelectionModel::ClearAndSelect);
}

QString KATQTableViewAdapter::cellData(int, int, int) { return QString(); }

QString KATQTableViewAdapter::cellText(int column, int row)
{
    QTableView *table = view();
    if (table->rowSpan(row, column) > 1 || table->columnSpan(row, column) > 1) {
        // The span's owner sits at the top-left corner of the merged rectangle.
        const QModelIndex owner = table->indexAt(table->visualRect(cellIndexIn(table, column, row)).topLeft());
        if (owner.isValid())
            return owner.data(Qt::DisplayRole).toString();
    }
    const QModelIndex index = cellIndexIn(table, column, row);
    QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        const QVariant check = index.data(Qt::CheckStateRole);
        if (!check.isNull())
            text = check.toInt() != Qt::Unchecked ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    if (text.isEmpty() && index.isValid()) {
        if (QWidget *widget = table->indexWidget(index)) {
            try {
                std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(widget));
                if (finder)
                    text = finder->caption();
            } catch (const EKAT_NotFoundError &) {
                kat::popLastErrorMessage();
            }
        }
    }
    return text;
}

void KATQTableViewAdapter::setCellText(int column, int row, QString value)
{
    QTableView *table = view();
    QAbstractItemModel *model = table->model();
    const QModelIndex index = model ? model->index(row, column) : QModelIndex();
    QWidget *widget = table->indexWidget(index);
    if (!widget) {
        const QString upper = value.toUpper();
        if (index.data(Qt::CheckStateRole).isValid() && (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")))
            model->setData(index, upper == QLatin1String("TRUE") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        openCellEditor(column, row);
        widget = table->indexWidget(index);
        if (!widget)
            return;
    }
    try {
        std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(widget));
        if (adapter && qstrcmp(adapter->interfaceMetaObject().className(), IEdit::staticMetaObject.className()) == 0)
            static_cast<IEdit *>(adapter.get())->setText(value, false);
    } catch (const EKAT_NotFoundError &) {
        throwAdapterException(kat::popLastErrorMessage() + QString::fromUtf8(kNoAdapterSuffix));
    }
    if (!widget->inherits("QMyLineEdit"))
        commitEditor(widget);
}

void KATQTableViewAdapter::openCellEditor(int column, int row)
{
    if (isCellReadOnly(column, row))
        throwAdapterException(QStringLiteral("This cell can not be edited"));
    const QAbstractItemView::EditTriggers triggers = view()->editTriggers();
    if (triggers & QAbstractItemView::DoubleClicked) {
        doubleClickCellAt(column, row, 50, 50);
    } else if (triggers & QAbstractItemView::SelectedClicked) {
        setCurrentCell(column, row);
        clickCellAt(column, row, 50, 50, false);
    }
}

void KATQTableViewAdapter::commitEditor(QWidget *editor)
{
    QTableView *table = view();
    connect(this, SIGNAL(commitDataSignal(QWidget *)), table, SLOT(commitData(QWidget *)), Qt::DirectConnection);
    connect(this, SIGNAL(closeEditorSignal(QWidget *, QAbstractItemDelegate::EndEditHint)), table,
            SLOT(closeEditor(QWidget *, QAbstractItemDelegate::EndEditHint)), Qt::DirectConnection);
    Q_EMIT commitDataSignal(editor);
    Q_EMIT closeEditorSignal(editor, QAbstractItemDelegate::NoHint);
}

QPoint KATQTableViewAdapter::cellPoint(int column, int row, int xPercent, int yPercent)
{
    QTableView *table = view();
    const QModelIndex index = cellIndex(column, row);
    kat::ensureIndexVisible(table, index);
    const QRect r = table->visualRect(index);
    QPoint point;
    if (xPercent == 50 && yPercent == 50)
        point = QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    else
        point = QPoint(r.left() + xPercent * r.width() / 100, r.top() + yPercent * r.height() / 100);
    // Through the viewport, so that the frame as well as the headers are accounted for.
    return table->viewport()->mapToGlobal(point);
}

QPoint KATQTableViewAdapter::cornerPoint()
{
    QTableView *table = view();
    const int w = table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
    const int h = table->horizontalHeader()->isVisible() ? table->horizontalHeader()->height() : 0;
    return table->mapToGlobal(QPoint(w / 2, h / 2));
}

QPoint KATQTableViewAdapter::headerSectionPoint(int section, int orientation)
{
    QTableView *table = view();
    if (orientation == 1) {
        QHeaderView *header = table->horizontalHeader();
        const int x = header->sectionViewportPosition(section) + table->columnWidth(header->visualIndex(section)) / 2;
        return header->mapToGlobal(QPoint(x, header->height() / 2));
    }
    QHeaderView *header = table->verticalHeader();
    const int y = header->sectionViewportPosition(section) + table->rowHeight(header->visualIndex(section)) / 2;
    return header->mapToGlobal(QPoint(header->width() / 2, y));
}

void KATQTableViewAdapter::scrollHeaderSectionIntoView(int section, int orientation)
{
    QTableView *table = view();
    QHeaderView *header = orientation == 1 ? table->horizontalHeader() : table->verticalHeader();
    const QPoint local = header->mapFromGlobal(headerSectionPoint(section, orientation));
    if (header->rect().contains(local))
        return;
    const int hw = table->horizontalHeader()->width() / 2;
    const int vw = table->verticalHeader()->width() / 2;
    const int vh = table->verticalHeader()->height() / 2;
    const int hh = table->horizontalHeader()->height() / 2;
    const QPoint probe = orientation == 1 ? QPoint(local.x(), local.y() + vh + hh) : QPoint(local.x() + hw + vw, local.y());
    QModelIndex index = table->indexAt(probe);
    if (!index.isValid())
        index = orientation == 1 ? cellIndex(section, 0) : cellIndex(firstShownSection(), section);
    table->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void KATQTableViewAdapter::clickCorner(int, int) { kat::simulateMouseClick(view(), cornerPoint(), QStringLiteral("l")); }

void KATQTableViewAdapter::clickHeaderCell(int column, int row, int orientation, bool rightButton)
{
    const int section = orientation == 1 ? column : row;
    scrollHeaderSectionIntoView(section, orientation);
    kat::messageClick(view(), headerSectionPoint(section, orientation), mouseButton(rightButton), QString());
}

void KATQTableViewAdapter::clickCellAt(int column, int row, int xPercent, int yPercent, bool rightButton)
{
    kat::simulateMouseClick(view(), cellPoint(column, row, xPercent, yPercent), mouseButton(rightButton));
    setCurrentCell(column, row);
}

void KATQTableViewAdapter::doubleClickCorner(int, int) { kat::simulateDoubleClick(view(), cornerPoint()); }

void KATQTableViewAdapter::doubleClickHeaderCell(int column, int row, int orientation)
{
    const int section = orientation == 1 ? column : row;
    scrollHeaderSectionIntoView(section, orientation);
    kat::simulateDoubleClick(view(), headerSectionPoint(section, orientation));
}

void KATQTableViewAdapter::doubleClickCellAt(int column, int row, int xPercent, int yPercent)
{
    kat::simulateDoubleClick(view(), cellPoint(column, row, xPercent, yPercent));
}

void KATQTableViewAdapter::doubleClickRowHeader(int row) { kat::simulateDoubleClick(view(), headerSectionPoint(row, 2)); }

void KATQTableViewAdapter::clickCellButton(int column, int row)
{
    QTableView *table = view();
    QAbstractItemModel *model = table->model();
    QWidget *widget = model ? table->indexWidget(model->index(row, column)) : nullptr;
    if (!widget)
        return;
    try {
        std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(widget));
        if (adapter && qstrcmp(adapter->interfaceMetaObject().className(), IButton::staticMetaObject.className()) == 0)
            static_cast<IButton *>(adapter.get())->click(true);
    } catch (const EKAT_NotFoundError &) {
        throwAdapterException(kat::popLastErrorMessage() + QString::fromUtf8(kNoAdapterSuffix));
    }
}

bool KATQTableViewAdapter::isColumnShown(int position)
{
    QTableView *table = view();
    const int c = table->horizontalHeader()->logicalIndex(position);
    return table->columnWidth(c) > 0 && !table->isColumnHidden(c);
}

bool KATQTableViewAdapter::isRowShown(int position)
{
    QTableView *table = view();
    const int r = table->verticalHeader()->logicalIndex(position);
    return table->rowHeight(r) > 0 && !table->isRowHidden(r);
}

QString KATQTableViewAdapter::cellDropdownList(int, int) { throwAdapterException(QString::fromUtf8(kNotSupported)); }

QString KATQTableViewAdapter::cellAttribute(int column, int row, QString attribute)
{
    if (attribute.compare(QLatin1String("backcolor"), Qt::CaseInsensitive) != 0)
        return QString();
    const QVariant back = cellIndex(column, row).data(Qt::BackgroundRole);
    if (back.isNull())
        return QStringLiteral("#FFFFFF");
    // Brushes and colours have no text of their own.
    if (back.userType() == QMetaType::QBrush || back.userType() == QMetaType::QColor)
        return back.value<QBrush>().color().name().toUpper();
    return back.toString();
}

void KATQTableViewAdapter::setRowExpanded(int, bool) { throwAdapterException(QString::fromUtf8(kNotSupported)); }

int KATQTableViewAdapter::rowLevel(int) { throwAdapterException(QString::fromUtf8(kNotSupported)); }

bool KATQTableViewAdapter::isRowExpanded(int) { throwAdapterException(QString::fromUtf8(kNotSupported)); }

void KATQTableViewAdapter::clickLayoutItemAt(int, int) {}

void KATQTableViewAdapter::clickLayoutItemMagnifierButton(int, int) {}

int KATQTableViewAdapter::firstShownSection()
{
    QTableView *table = view();
    const int n = columnCount();
    for (int c = 0; c < n; ++c)
        if (!table->isColumnHidden(c))
            return c;
    throwAdapterException(QStringLiteral("无可见行或列"));
}

bool KATQTableWidgetAdapter::isCellReadOnly(int column, int row)
{
    auto *table = qobject_cast<QTableWidget *>(view());
    if (!table)
        return KATQTableViewAdapter::isCellReadOnly(column, row);
    if (table->editTriggers() != QAbstractItemView::NoEditTriggers) {
        QTableWidgetItem *item = table->item(row, column);
        return item && !(item->flags() & Qt::ItemIsEditable);
    }
    // The probe may only take away a widget that its own double click put there; a widget the
    // application placed in the cell before stays.
    QWidget *before = table->cellWidget(row, column);
    doubleClickCellAt(column, row, 50, 50);
    QWidget *after = table->cellWidget(row, column);
    if (!after)
        return true;
    if (after != before)
        table->setCellWidget(row, column, nullptr);
    return false;
}

QRect KATQGridLayoutAdapter::layoutCell(int column, int row)
{
    auto *layout = qobject_cast<QGridLayout *>(object());
    if (!layout)
        throwAdapterException(QString::fromUtf8(kNotSupported));
    if (column > layout->columnCount() || row > layout->rowCount())
        kat::throwEngineError(QStringLiteral("col should be between 1 and %1, row should be between 1 and %2")
                                  .arg(layout->columnCount())
                                  .arg(layout->rowCount()),
                              kat::NotFoundError);
    // Below 1 is outside the layout as well.
    if (column < 1 || row < 1)
        kat::throwEngineError(QStringLiteral("col should be between 1 and %1, row should be between 1 and %2")
                                  .arg(layout->columnCount())
                                  .arg(layout->rowCount()),
                              kat::NotFoundError);
    return layout->cellRect(row - 1, column - 1);
}

void KATQGridLayoutAdapter::clickLayoutItemAt(int column, int row)
{
    const QRect r = layoutCell(column, row);
    QWidget *parent = qobject_cast<QGridLayout *>(object())->parentWidget();
    if (!parent)
        throwAdapterException(QString::fromUtf8(kNotSupported));
    const QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    kat::simulateMouseClick(parent, parent->mapToGlobal(centre), QStringLiteral("l"));
}

void KATQGridLayoutAdapter::clickLayoutItemMagnifierButton(int column, int row)
{
    const QRect r = layoutCell(column, row);
    QWidget *parent = qobject_cast<QGridLayout *>(object())->parentWidget();
    if (!parent)
        throwAdapterException(QString::fromUtf8(kNotSupported));
    kat::simulateMouseClick(parent, parent->mapToGlobal(QPoint(r.right() - 22, r.bottom() - 48)), QStringLiteral("l"));
}
