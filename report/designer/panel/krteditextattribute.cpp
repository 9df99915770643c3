/*
 * Puts a table view with row commands and two dialogs on top of a cell's list of code and value
 * pairs. loadCell() takes a handle on the list and a text snapshot of it into the model's private
 * part, and has to run before any edit, because without a list the editing methods change nothing.
 * Menu actions then go from the view to the model, which changes the list and tells the view
 * through Qt's insert, remove, reset or dataChanged notices. The ellipsis button in the value
 * column goes through the delegate to a modal text dialog that writes back through the model.
 * Since edits land in the list at once, ok only closes, while cancel rebuilds the list from the
 * snapshot.
 */
#include "krteditextattribute.h"

#include "krtpropertierows.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvntableview/keditstyle.h"
#include "modal/kmodal.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// One property as it stood at loading time. It holds copies of the strings rather than a property
// handle, because restoring deletes the properties before it recreates them.
struct SnapshotRecord {
    int position;
    QString code;
    QString value;
};

// A copied row. It has no position, since pasting appends at the end of the list.
struct ClipRecord {
    QString code;
    QString value;
};

using HeaderItem = QMap<int, QVariant>;

} // namespace

class KRTEditExtAttrDataSourceModelPrivate : public KorvanAbstractItemModelPrivate {
public:
    ~KRTEditExtAttrDataSourceModelPrivate() override = default;

    // A handle on the cell's own list: what is inserted or deleted through it changes the cell at
    // once, so rowCount() reads the count from here and keeps no number of its own.
    KRTExtPropDefs props;
    QList<SnapshotRecord> snapshot;
    // Private to this model and separate from the system clipboard, so copied rows can be pasted
    // only where this model is in use.
    QList<ClipRecord> clipboard;
    QList<HeaderItem> horizontal;
    // One entry for each row, kept in step with the list by syncRowHeaders() after each insert,
    // remove or restore.
    QList<HeaderItem> vertical;
};

// ---- the model

KRTEditExtAttrDataSourceModel::KRTEditExtAttrDataSourceModel(QObject *parent)
    : KorvanAbstractItemModel(new KRTEditExtAttrDataSourceModelPrivate, parent)
{
}

KRTEditExtAttrDataSourceModel::~KRTEditExtAttrDataSourceModel() { d()->props = KRTExtPropDefs(); }

KRTEditExtAttrDataSourceModelPrivate *KRTEditExtAttrDataSourceModel::d() const
{
    return static_cast<KRTEditExtAttrDataSourceModelPrivate *>(privatePart());
}

// Points the model at the cell's list and records the state that restoreProperties() returns to. A
// null cell leaves the model untouched. The work is wrapped in a reset because rows, columns and
// headers may all change together.
void KRTEditExtAttrDataSourceModel::loadCell(KRTDesignCell cell)
{
    if (cell.isNull())
        return;
    beginResetModel();
    d()->horizontal.clear();
    d()->vertical.clear();
    d()->horizontal << HeaderItem{{Qt::DisplayRole, tr("code")}} << HeaderItem{{Qt::DisplayRole, tr("value")}};
    KRTExtPropDefs props = cell.extPropDefs();
    if (!props.isNull()) {
        d()->snapshot.clear();
        for (int i = 0, n = props.count(); i < n; ++i) {
            KRTExtPropDef prop = props.items(i);
            d()->vertical << HeaderItem{{Qt::DisplayRole, QString::number(i + 1)}};
            // A null property is recorded with empty strings instead of being skipped, so
            // positions in the snapshot stay equal to row numbers.
            d()->snapshot << SnapshotRecord{i, prop.isNull() ? QString() : prop.code(),
                                            prop.isNull() ? QString() : prop.value()};
        }
        d()->props = props;
    }
    endResetModel();
}

// The common range check for reading and writing: with no list, a negative row or a row past the
// end it returns a null property, so callers test isNull() and need no bounds check of their own.
// An invalid index has row -1 and ends up here as well.
KRTExtPropDef KRTEditExtAttrDataSourceModel::propertyAt(int row) const
{
    KRTExtPropDefs props = d()->props;
    if (props.isNull() || row < 0 || row >= props.count())
        return KRTExtPropDef();
    return props.items(row);
}

// Trims or pads the row headers to the current row count, then renumbers them. With headers 1, 2,
// 3 and the first row removed, the last entry is dropped and the two left read 1 and 2. It must
// run after the list has changed, since it takes the count from there.
void KRTEditExtAttrDataSourceModel::syncRowHeaders()
{
    const int count = rowCount();
    while (d()->vertical.size() > count)
        d()->vertical.removeLast();
    while (d()->vertical.size() < count)
        d()->vertical << HeaderItem();
    // Row headers number the rows by position, whatever came and went.
    for (int r = 0; r < count; ++r)
        d()->vertical[r][Qt::DisplayRole] = QString::number(r + 1);
}

// The model is a flat table, so any valid parent gives an invalid index. The row is checked
// against the live count, which means an index for a new row can be made only once the property is
// in the list.
QModelIndex KRTEditExtAttrDataSourceModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || d()->props.isNull() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex KRTEditExtAttrDataSourceModel::parent(const QModelIndex &) const { return QModelIndex(); }

int KRTEditExtAttrDataSourceModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || d()->props.isNull())
        return 0;
    return d()->props.count();
}

// Without a list there are no columns either, so the header texts stored by loadCell() do not
// show.
int KRTEditExtAttrDataSourceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || d()->props.isNull() ? 0 : 2;
}

// Only the invisible root has children; saying no for real cells keeps a view from treating rows
// as branches.
bool KRTEditExtAttrDataSourceModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

// Display and edit roles give the same raw string, so an editor opens with exactly the text shown
// in the cell.
QVariant KRTEditExtAttrDataSourceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.column() > 1)
        return QVariant();
    KRTExtPropDef prop = propertyAt(index.row());
    if (prop.isNull())
        return QVariant();
    return index.column() == 0 ? prop.code() : prop.value();
}

// Writes straight into the cell's property, with no commit step afterwards. The row is checked
// through propertyAt(); an invalid index or a null property returns false and sends no notice.
bool KRTEditExtAttrDataSourceModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    KRTExtPropDef prop = propertyAt(index.row());
    if (!index.isValid() || prop.isNull())
        return false;
    if (index.column() == 0)
        prop.setCode(value.toString());
    else if (index.column() == 1)
        prop.setValue(value.toString());
    Q_EMIT dataChanged(index, index);
    return true;
}

// Answers from the stored header entries within the current row or column count. Outside the count
// the result is empty; inside it but without a stored entry, the base class decides. A role that
// was never stored, such as a font, gives an empty value.
QVariant KRTEditExtAttrDataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return QVariant();
    if (orientation != Qt::Horizontal && orientation != Qt::Vertical)
        return KorvanAbstractItemModel::headerData(section, orientation, role);
    const bool horizontal = orientation == Qt::Horizontal;
    const QList<HeaderItem> &items = horizontal ? d()->horizontal : d()->vertical;
    const int count = horizontal ? columnCount() : rowCount();
    if (section >= count)
        return QVariant();
    if (section >= items.size())
        return KorvanAbstractItemModel::headerData(section, orientation, role);
    return items.at(section).value(role);
}

bool KRTEditExtAttrDataSourceModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                                  int role)
{
    if (section < 0 || (orientation != Qt::Horizontal && orientation != Qt::Vertical))
        return false;
    const bool horizontal = orientation == Qt::Horizontal;
    if (section >= (horizontal ? columnCount() : rowCount()))
        return false;
    // The entry list may be shorter than the section number, so it is padded first: setting
    // section 2 on an empty list creates entries 0 to 2. For rows, a display text set here lasts
    // until the next syncRowHeaders(), which writes the number over it; other roles stay with the
    // position.
    QList<HeaderItem> &items = horizontal ? d()->horizontal : d()->vertical;
    while (items.size() <= section)
        items << HeaderItem();
    items[section][role] = value;
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags KRTEditExtAttrDataSourceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return KorvanAbstractItemModel::flags(index);
    return KorvanAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

// Adds one property at the end; insertProperty() and pasteProperties() both build on it. The new
// row is number n, the count before the insert, so with 3 properties it is announced as row 3.
bool KRTEditExtAttrDataSourceModel::appendProperty(const QString &code, const QString &value)
{
    KRTExtPropDefs props = d()->props;
    if (props.isNull())
        return false;
    const int n = props.count();
    // The notice has to precede the change, because views and persistent indexes need the old row
    // count at this point. The headers are brought up to date before endInsertRows(), so a view
    // that asks for the new row's header finds it.
    beginInsertRows(QModelIndex(), n, n);
    KRTExtPropDef prop = props.insert(n);
    if (!prop.isNull()) {
        prop.setCode(code);
        prop.setValue(value);
    }
    syncRowHeaders();
    endInsertRows();
    return true;
}

// Appends a blank property and walks it up one place at a time until it reaches the wanted row.
// With 3 properties and row 1, it is added at 3, then moved 3 to 2 and 2 to 1, and rows 1 to 3 are
// reported as changed. A row of -1, meaning no current row, lets the walk run down to 0, so the
// property becomes the first.
bool KRTEditExtAttrDataSourceModel::insertProperty(int row)
{
    KRTExtPropDefs props = d()->props;
    if (props.isNull())
        return false;
    const int n = props.count();
    appendProperty(QString(), QString());
    int b = n;
    while (b > row && b >= 1) {
        props.move(b, b - 1);
        --b;
    }
    // The rows from the new one down now show other properties.
    if (b < n)
        Q_EMIT dataChanged(index(b, 0), index(n, 1));
    return true;
}

// Both positions must be existing rows, which is what stops the shift commands at the ends:
// shifting row 0 up asks for -1 and returns false. The change is reported as new contents for the
// rows between the two positions, not as a row move, so selection and current index keep their row
// numbers.
bool KRTEditExtAttrDataSourceModel::moveProperty(int from, int to)
{
    KRTExtPropDefs props = d()->props;
    const int n = props.isNull() ? 0 : props.count();
    if (from < 0 || to < 0 || from >= n || to >= n)
        return false;
    props.move(from, to);
    Q_EMIT dataChanged(index(std::min(from, to), 0), index(std::max(from, to), 1));
    return true;
}

// Deletes one property from the live list. Rows below it move up by one, so a caller removing
// several must start with the highest row.
bool KRTEditExtAttrDataSourceModel::removeProperty(int row)
{
    KRTExtPropDefs props = d()->props;
    if (row < 0 || props.isNull() || row >= props.count())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    props.Delete(row);
    syncRowHeaders();
    endRemoveRows();
    return true;
}

bool KRTEditExtAttrDataSourceModel::setPropertyValue(const QModelIndex &index, const QVariant &value)
{
    // The property is fetched before the reset on purpose. A reset invalidates persistent indexes,
    // and the value dialog passes one in, so the index should not be relied on after the reset
    // begins.
    KRTExtPropDef prop = propertyAt(index.row());
    if (index.row() < 0 || prop.isNull())
        return false;
    beginResetModel();
    prop.setValue(value.toString());
    endResetModel();
    return true;
}

// Replaces the earlier copy, even when no rows are given, and keeps the order of the list passed
// in. Rows without a property are skipped. The texts are copied, so later edits or a cut do not
// alter what is pasted.
bool KRTEditExtAttrDataSourceModel::copyProperties(const QList<int> &rows)
{
    d()->clipboard.clear();
    for (int row : rows) {
        KRTExtPropDef prop = propertyAt(row);
        if (!prop.isNull())
            d()->clipboard << ClipRecord{prop.code(), prop.value()};
    }
    return true;
}

// Appends the copied rows at the end of the list, whatever row is current. The records stay in
// place, so pasting twice adds them twice.
bool KRTEditExtAttrDataSourceModel::pasteProperties()
{
    const QList<ClipRecord> records = d()->clipboard;
    for (const ClipRecord &record : records)
        appendProperty(record.code, record.value);
    return true;
}

// Empties the live list and rebuilds it from the snapshot, all inside one reset so that a view
// never reads the half-built list. Without a list there is nothing to undo, which counts as
// success.
bool KRTEditExtAttrDataSourceModel::restoreProperties()
{
    KRTExtPropDefs props = d()->props;
    if (props.isNull())
        return true;
    beginResetModel();
    // Deleting from the end keeps the remaining positions valid: with 3 properties the order is 2,
    // 1, 0.
    for (int i = props.count() - 1; i >= 0; --i)
        props.Delete(i);
    for (const SnapshotRecord &record : qAsConst(d()->snapshot)) {
        // The records were stored in ascending order, so each position normally equals the current
        // count. The limit keeps the insert within the list if an earlier one added nothing:
        // position 2 with only one property present becomes 1.
        KRTExtPropDef prop = props.insert(std::min(record.position, int(props.count())));
        if (!prop.isNull()) {
            prop.setCode(record.code);
            prop.setValue(record.value);
        }
    }
    syncRowHeaders();
    endResetModel();
    return true;
}

// ---- the delegate

KRTEditExtAttributeDelegate::KRTEditExtAttributeDelegate(QObject *parent) : KorvanDefaultItemDelegate(parent) {}

// Only the value column gets the ellipsis button; the code column keeps the base class's editor.
int KRTEditExtAttributeDelegate::editStyle(const QModelIndex &index, bool &readOnly) const
{
    if (index.column() == 1)
        return esEllipsisButton;
    return KorvanDefaultItemDelegate::editStyle(index, readOnly);
}

void KRTEditExtAttributeDelegate::initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const
{
    if (edit && index.column() == 1)
        connect(edit, &KVNAbstractButtonEdit::ellipsisButtonClicked, this,
                &KRTEditExtAttributeDelegate::lineEllipsisButtonClick);
}

// The dialog has no parent, so the unique_ptr is its only owner and destroys it when the modal run
// ends, also when an exception leaves the block. The index has to be set before the run, because
// it fills in the text.
void KRTEditExtAttributeDelegate::lineEllipsisButtonClick(const QModelIndex &index)
{
    krt::runGuarded([&index] {
        std::unique_ptr<KRTEditValueAttr> dialog(new KRTEditValueAttr(nullptr, Qt::WindowFlags()));
        dialog->setEditIndex(index);
        kmodal::runModal(dialog.get());
    });
}

// ---- the table

KRTEEAttrTableView::KRTEEAttrTableView(QWidget *parent) : KorvanTableView(parent), m_menu(new QMenu)
{
    // The order of these entries matters beyond the look of the menu, because prepareMenu()
    // enables and disables actions by position. A new entry in the middle requires the numbers
    // there to be changed too.
    const std::pair<const char *, void (KRTEEAttrTableView::*)()> entries[] = {
        {"add", &KRTEEAttrTableView::add},         {"insert", &KRTEEAttrTableView::insert},
        {"delete", &KRTEEAttrTableView::del},      {"copy", &KRTEEAttrTableView::copy},
        {"cut", &KRTEEAttrTableView::cut},         {"paste", &KRTEEAttrTableView::paste},
        {"shift up", &KRTEEAttrTableView::shiftUp}, {"shift down", &KRTEEAttrTableView::shiftDown},
    };
    for (const auto &entry : entries) {
        // The view owns the actions and the menu only borrows them, so clearing the menu does not
        // delete them.
        auto *action = new QAction(QString::fromLatin1(entry.first), this);
        connect(action, &QAction::triggered, this, entry.second);
        m_actions << action;
    }
}

KRTEEAttrTableView::~KRTEEAttrTableView() { delete m_menu; }

KRTEditExtAttrDataSourceModel *KRTEEAttrTableView::dataSourceModel() const
{
    return qobject_cast<KRTEditExtAttrDataSourceModel *>(model());
}

// Collects the selected rows as map keys. A row with both cells selected appears twice among the
// indexes but gives one key, and QMap keeps the keys in ascending order, which del() relies on.
void KRTEEAttrTableView::selectRowList(QMap<int, int> &rows) const
{
    if (!selectionModel())
        return;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.insert(index.row(), 0);
}

// Lists each selected row once, in the order the selection model reports it rather than by row
// number. copy() passes this order on, and so it becomes the order of the pasted rows.
QList<int> KRTEEAttrTableView::selectedRowsInOrder() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    return rows;
}

void KRTEEAttrTableView::add()
{
    krt::runGuarded([this] {
        if (KRTEditExtAttrDataSourceModel *m = dataSourceModel())
            m->appendProperty(QString(), QString());
    });
}

void KRTEEAttrTableView::insert()
{
    krt::runGuarded([this] {
        // Without a current row this passes -1, which puts the new property at the top.
        if (KRTEditExtAttrDataSourceModel *m = dataSourceModel())
            m->insertProperty(currentIndex().row());
    });
}

void KRTEEAttrTableView::del()
{
    krt::runGuarded([this] {
        KRTEditExtAttrDataSourceModel *m = dataSourceModel();
        if (!m)
            return;
        QMap<int, int> rows;
        selectRowList(rows);
        const QList<int> keys = rows.keys();
        // Goes from the highest row to the lowest. With rows 1 and 3 selected, 3 goes first and 1
        // still names the same property; the other way round, the old row 3 would have become row
        // 2.
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            m->removeProperty(*it);
    });
}

void KRTEEAttrTableView::copy()
{
    krt::runGuarded([this] {
        // Records that a copy was asked for, whether or not rows were selected; it enables paste
        // in the menu.
        m_copied = true;
        if (KRTEditExtAttrDataSourceModel *m = dataSourceModel())
            m->copyProperties(selectedRowsInOrder());
    });
}

void KRTEEAttrTableView::cut()
{
    krt::runGuarded([this] {
        // The rows are read before anything is removed, because removing rows changes the
        // selection. The copy must also come first, since it takes the texts from properties that
        // are about to be deleted.
        const QList<int> rows = selectedRowsInOrder();
        copy();
        KRTEditExtAttrDataSourceModel *m = dataSourceModel();
        if (!m)
            return;
        // The copy keeps the selection order, while removal needs ascending rows to walk
        // backwards, so a second list is sorted.
        QList<int> sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
            m->removeProperty(*it);
    });
}

void KRTEEAttrTableView::paste()
{
    krt::runGuarded([this] {
        if (!m_copied)
            return;
        if (KRTEditExtAttrDataSourceModel *m = dataSourceModel())
            m->pasteProperties();
    });
}

void KRTEEAttrTableView::shiftUp()
{
    krt::runGuarded([this] {
        const int row = currentIndex().row();
        if (KRTEditExtAttrDataSourceModel *m = dataSourceModel())
            m->moveProperty(row, row - 1);
    });
}

void KRTEEAttrTableView::shiftDown()
{
    krt::runGuarded([this] {
        const int row = currentIndex().row();
        if (KRTEditExtAttrDataSourceModel *m = dataSourceModel())
            m->moveProperty(row, row + 1);
    });
}

// Refills the menu and resets each action to enabled, so that nothing disabled on an earlier call
// carries over.
void KRTEEAttrTableView::prepareMenu()
{
    m_menu->clear();
    for (QAction *action : qAsConst(m_actions)) {
        m_menu->addAction(action);
        action->setEnabled(true);
    }
    // Without a current row, delete, copy, cut and both shifts are disabled. Add and insert stay
    // available, so an empty list can still be filled.
    if (currentIndex().row() < 0)
        for (int i : {2, 3, 4, 6, 7})
            m_actions.at(i)->setEnabled(false);
    if (!m_copied)
        m_actions.at(5)->setEnabled(false);
}

void KRTEEAttrTableView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!event)
        return;
    prepareMenu();
    m_menu->exec(event->globalPos());
    event->accept();
}

// ---- the value dialog

KRTEditValueAttr::KRTEditValueAttr(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_text(new QTextEdit(this))
{
    // Values are plain text: mark-up typed into one is kept as typed.
    m_text->setAcceptRichText(false);
    auto *ok = new QPushButton(tr("ok"), this);
    auto *cancel = new QPushButton(tr("cancel"), this);
    connect(ok, &QPushButton::clicked, this, &KRTEditValueAttr::save);
    connect(cancel, &QPushButton::clicked, this, &KRTEditValueAttr::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setFixedSize(480, 320);
}

KRTEditValueAttr::~KRTEditValueAttr() = default;

// Loads the cell's display text into the editor. An index without a model leaves the editor empty,
// and saveValue() will then write nothing.
void KRTEditValueAttr::setEditIndex(const QModelIndex &index)
{
    m_index = index;
    if (index.model())
        m_text->setPlainText(index.model()->data(index, Qt::DisplayRole).toString());
}

void KRTEditValueAttr::save()
{
    krt::runGuarded([this] { saveValue(); });
}

void KRTEditValueAttr::saveValue()
{
    // An index hands out its model as const, hence the cast before the write. If the index has no
    // model, or one of another type, nothing is written and the dialog stays open.
    auto *model = qobject_cast<KRTEditExtAttrDataSourceModel *>(const_cast<QAbstractItemModel *>(m_index.model()));
    if (!model)
        return;
    model->setPropertyValue(m_index, m_text->toPlainText());
    close();
}

// ---- the dialog

KRTEditExtAttribute::KRTEditExtAttribute(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_view(new KRTEEAttrTableView(this)), m_model(new KRTEditExtAttrDataSourceModel(m_view))
{
    auto *ok = new QPushButton(tr("ok"), this);
    auto *cancel = new QPushButton(tr("cancel"), this);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Nothing has to be applied here, because each edit has already reached the cell's list.
    connect(ok, &QPushButton::clicked, this, &KRTEditExtAttribute::close);
    connect(cancel, &QPushButton::clicked, this, &KRTEditExtAttribute::cancel);
    setWindowTitle(tr("Edit extend attributes"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setFixedSize(450, 350);
}

KRTEditExtAttribute::~KRTEditExtAttribute() = default;

// Connects the cell to the table. The list is loaded first, so the view finds its rows and columns
// when it gets the model; the column widths come after setModel(), since the columns must exist
// before they can be sized.
void KRTEditExtAttribute::setDesignCell(KRTDesignCell cell)
{
    m_model->loadCell(cell);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new KRTEditExtAttributeDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::MultiSelection);
    m_view->setColumnWidth(0, 80);
    m_view->setColumnWidth(1, 325);
    m_view->selectRow(0);
}

void KRTEditExtAttribute::cancel()
{
    // The list is put back before the dialog closes, so whoever opened it finds the old contents
    // when the modal run returns.
    krt::runGuarded([this] { m_model->restoreProperties(); });
    close();
}
