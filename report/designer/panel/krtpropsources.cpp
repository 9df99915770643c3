/*
 * Supplies the property panel with its rows and turns edits in the panel into changes of the
 * template. A selector keeps one row source for each kind of selection, makes it on first use and
 * drops the rows of the kind it leaves. The source builds its rows once and afterwards only
 * reloads them from the current cell or selection record. The item model shows each row as three
 * cells that point to the same row object, with the members of a group as children of its caption
 * cell. An edit enters through setData, which records undo while the old texts can still be read,
 * lets the row write the change, and then brings the neighbouring cell and the group's children up
 * to date. The sources own the rows, so the model has to be filled again whenever a source has
 * cleared them.
 */
#include "krtpropsources.h"

#include "krtdesigncommand.h"
#include "krtdesigndatasourcemodel.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvntableview/keditstyle.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QUndoStack>

#include <exception>

// ---- row sources

KRTPropDataSourceLoad::KRTPropDataSourceLoad()
{
    // The order is that of the three items makeItems returns: caption, value, expression. setData
    // and refreshValues rely on the same column numbers 0, 1 and 2.
    m_headerTexts << tr("Property Name") << tr("Value") << tr("Expression");
}

KRTPropDataSourceLoad::~KRTPropDataSourceLoad() { clearRows(); }

// An empty row list is the sign that the rows have to be built. The result tells the two cases
// apart: 0 means the row objects are new, 1 means the existing ones were loaded again, so pointers
// to them still hold.
int KRTPropDataSourceLoad::loadOrReload()
{
    if (m_rows.isEmpty()) {
        loadRows();
        return 0;
    }
    reloadRows();
    return 1;
}

int KRTPropDataSourceLoad::setCells(const QList<KRTDesignCell> &cells, const QList<QModelIndex> &indexes)
{
    if (cells != m_cells)
        m_cells = cells;
    // The first cell stands for the whole selection: rows load from it alone. With no cells it
    // becomes a null cell, and the rows are still loaded with that.
    m_currentCell = m_cells.isEmpty() ? KRTDesignCell() : m_cells.first();
    m_indexes = indexes;
    return loadOrReload();
}

int KRTPropDataSourceLoad::setSelection(KRTReportDesignSelectData *selection)
{
    // Only the pointer is kept. Rows load from it now, and later edits reach the same record
    // through currentSelection, so the record must live until another selection is set or the
    // source is gone.
    m_selection = selection;
    return loadOrReload();
}

// Both loads are called on every top row because the loop does not know which kind it holds: cell
// rows override loadCell, and the row, column and report rows override load.
void KRTPropDataSourceLoad::reloadRows()
{
    for (KRTPropertieDataType *row : qAsConst(m_rows)) {
        row->loadCell(m_currentCell);
        row->load(m_selection);
    }
}

void KRTPropDataSourceLoad::clearRows()
{
    // Deletes the row objects themselves, so pointers handed out by rows() and held by model items
    // end here. The emptied list makes the next loadOrReload build a fresh set.
    qDeleteAll(m_rows);
    m_rows.clear();
}

// Takes ownership and gives the row its first load. For a group the children are loaded in place
// of the group itself, so they must be appended before this call. Extra children are loaded as
// well, although they are not displayed yet, so that they have their values when the group
// switches to them.
KRTPropertieDataType *KRTPropDataSourceLoad::addCellRow(KRTPropertieDataType *row)
{
    m_rows << row;
    if (row->children().isEmpty())
        row->loadCell(m_currentCell);
    else
        for (KRTPropertieDataType *child : row->children())
            child->loadCell(m_currentCell);
    for (KRTPropertieDataType *child : row->extraChildren())
        child->loadCell(m_currentCell);
    return row;
}

KRTPropertieDataType *KRTPropDataSourceLoad::addRow(KRTPropertieDataType *row)
{
    m_rows << row;
    row->load(m_selection);
    return row;
}

namespace {

// The kind is set before the row reaches addCellRow, because the first load already needs to know
// which item of its family the row edits.
template <class Row> Row *kinded(const QString &caption, int kind)
{
    auto *row = new Row(caption);
    row->setKind(kind);
    return row;
}

} // namespace

KRTPropCellDataSource::KRTPropCellDataSource() = default;

void KRTPropCellDataSource::loadRows()
{
    // Drops what is there first, so a direct call cannot leave two sets of rows behind.
    clearRows();
    addCellRow(new KRTPropDataValueItem(tr("Data Value")));
    addCellRow(new KRTPropDisplayValueItem(tr("Display Value")));
    addCellRow(new KRTExtPropItem(tr("Extended attribute")));
    addCellRow(new KRTDisplayCellFormatItem(tr("Display format string")));
    addCellRow(new KRTDataTypeItem(tr("Data type")));

    auto *extend = new KRTPropertieDataType(tr("Extend"), 0);
    extend->appendChild(kinded<KRTExtendItem>(tr("Designer left master cell"), 0));
    extend->appendChild(kinded<KRTExtendItem>(tr("Designer top master cell"), 1));
    extend->appendChild(kinded<KRTExtendItem>(tr("Designer exhibition"), 2));
    addCellRow(extend);

    auto *option = new KRTPropertieDataType(tr("Option"), 0);
    option->appendChild(kinded<KRTPropOptionDataItem>(tr("Break after row"), cotBreakAfterRow));
    option->appendChild(kinded<KRTPropOptionDataItem>(tr("Break after col"), cotBreakAfterCol));
    option->appendChild(kinded<KRTPropOptionDataItem>(tr("Cell visible"), cotVisible));
    option->appendChild(kinded<KRTPropOptionDataItem>(tr("Row visible"), cotRowVisible));
    option->appendChild(kinded<KRTPropOptionDataItem>(tr("Col visible"), cotColVisible));
    option->appendChild(kinded<KRTSpecialPropOptionDataItem>(tr("Content merge direction"), cotContentMergeDirection));
    option->appendChild(kinded<KRTPropOptionDataItem>(tr("Least extend count"), cotLeastExtendCount));
    option->appendChild(kinded<KRTPropOptionDataItem>(tr("Allows sorting"), cotCanSort));
    addCellRow(option);

    auto *border = new KRTPropertieDataType(tr("Borde line width"), 0);
    border->appendChild(kinded<KRTBordeLineWdithItem>(tr("Left line width"), ftLeftLineWidth));
    border->appendChild(kinded<KRTBordeLineWdithItem>(tr("Right line width"), ftRightLineWidth));
    border->appendChild(kinded<KRTBordeLineWdithItem>(tr("Top line width"), ftTopLineWidth));
    border->appendChild(kinded<KRTBordeLineWdithItem>(tr("Bottom line width"), ftBottomLineWidth));
    addCellRow(border);

    auto *editStyle = new KRTPropertieDataType(tr("Edit style"), 0);
    // These rows take a second constructor argument, so kinded does not fit them. All of them
    // point to this source's m_editMode and see the same mode, which also means that none of them
    // may outlive the source.
    const auto editRow = [this](const QString &caption, int kind) {
        auto *row = new KRTCellEditStyleItem(caption, &m_editMode);
        row->setKind(kind);
        return row;
    };
    editStyle->appendChild(editRow(tr("Edit Mode"), 1));
    editStyle->appendChild(editRow(tr("Save table"), 4));
    editStyle->appendChild(editRow(tr("Save field"), 5));
    // Extra children stay out of the group's normal list. They are shown only when currentChildren
    // returns a list that contains them, which refreshChildren then puts into the model.
    editStyle->appendExtraChild(editRow(tr("Dropdown list"), 2));
    editStyle->appendExtraChild(editRow(tr("List vaule"), 3));
    addCellRow(editStyle);

    auto *formats = new KRTPropertieDataType(tr("Format Cells"), 0);
    // QT_TR_NOOP only marks the captions for translation; the translated text is fetched by tr in
    // the loop below. The table order is the order of the rows in the panel.
    const std::pair<const char *, int> formatRows[] = {
        {QT_TR_NOOP("Font name"), ftFontName},
        {QT_TR_NOOP("Font size"), ftFontSize},
        {QT_TR_NOOP("Font color"), ftFontColor},
        {QT_TR_NOOP("Font is bold"), ftFontIsBold},
        {QT_TR_NOOP("Font is italic"), ftFontIsItalic},
        {QT_TR_NOOP("Font is strike out"), ftFontIsStrikeOut},
        {QT_TR_NOOP("Font is underLine"), ftFontIsUnderLine},
        {QT_TR_NOOP("Back color"), ftBackColor},
        {QT_TR_NOOP("Anti diagonal width"), ftAntiDiagonalWidth},
        {QT_TR_NOOP("Diagonal width"), ftDiagonalWidth},
        {QT_TR_NOOP("Horz alignment"), ftHorzAlignment},
        {QT_TR_NOOP("Vert alignment"), ftVertAlignment},
        {QT_TR_NOOP("Top margin"), ftTopMargin},
        {QT_TR_NOOP("Bottom margin"), ftBottomMargin},
        {QT_TR_NOOP("Left margin"), ftLeftMargin},
        {QT_TR_NOOP("Right margin"), ftRightMargin},
        {QT_TR_NOOP("Cell style"), ftCellStyle},
        {QT_TR_NOOP("Image style"), ftImageStyle},
        {QT_TR_NOOP("Back image style"), ftBackImageStyle},
        {QT_TR_NOOP("Handle symbol"), ftHandleSymbol},
    };
    for (const auto &entry : formatRows)
        formats->appendChild(kinded<KRTFormatCellsItem>(tr(entry.first), entry.second));
    addCellRow(formats);
}

KRTPropRowDataSource::KRTPropRowDataSource() = default;

// Does not clear first, unlike the cell source. loadOrReload calls it only while the list is
// empty; a second direct call would add every row again.
void KRTPropRowDataSource::loadRows()
{
    addRow(new KRTRowHighItem(tr("Row high")));
    addRow(new KRTRowLevelItem(tr("Row Level")));
    addRow(new KRTExpandItem(tr("Expand")));
    addRow(new KRTRowCategoryItem(tr("Row Category")));
}

KRTPropColumnDataSource::KRTPropColumnDataSource() = default;

void KRTPropColumnDataSource::loadRows()
{
    addRow(new KRTColumnWidthItem(tr("Column width")));
    addRow(new KRTPageCountItem(tr("Page count")));
}

KRTPropReportDataSource::KRTPropReportDataSource() = default;

void KRTPropReportDataSource::loadRows()
{
    addRow(new KRTReportNameItem(tr("Name")));
    addRow(new KRTCanSortItem(tr("Allows sorting")));
    addRow(new KRTHorizontalAlignment(tr("Horizontal alignment ")));
}

// ---- the selector

KRTPropSourceSelector::KRTPropSourceSelector() = default;

KRTPropSourceSelector::~KRTPropSourceSelector() { clear(); }

// Besides returning the source this makes the kind current, so anything meant for the previous
// source has to be done before the call. A source is made on first request and then kept until
// clear(). A kind outside the four cases gives null, yet is still remembered as current.
KRTPropDataSourceLoad *KRTPropSourceSelector::sourceFor(EnShowPropType kind)
{
    m_kind = kind;
    switch (kind) {
    case esptCell:
        if (!m_cellSource)
            m_cellSource = new KRTPropCellDataSource;
        return m_cellSource;
    case esptRow:
        if (!m_rowSource)
            m_rowSource = new KRTPropRowDataSource;
        return m_rowSource;
    case esptColumn:
        if (!m_columnSource)
            m_columnSource = new KRTPropColumnDataSource;
        return m_columnSource;
    case esptReport:
        if (!m_reportSource)
            m_reportSource = new KRTPropReportDataSource;
        return m_reportSource;
    }
    return nullptr;
}

// Never creates a source. The result is null until sourceFor has made one for the current kind,
// and the accessors below answer that with an empty list, a null cell or a null pointer.
KRTPropDataSourceLoad *KRTPropSourceSelector::currentSource() const
{
    switch (m_kind) {
    case esptCell: return m_cellSource;
    case esptRow: return m_rowSource;
    case esptColumn: return m_columnSource;
    case esptReport: return m_reportSource;
    }
    return nullptr;
}

// Returns 1 when existing rows were reloaded, and 0 when they were built anew or there is no
// source.
int KRTPropSourceSelector::selectData(KRTReportDesignSelectData *selection, EnShowPropType kind)
{
    // Must come before sourceFor, which changes m_kind: clearRows works on the current source.
    // Going from a cell to a row, for example, empties the cell source here, so returning to a
    // cell later builds its rows again instead of reloading old ones.
    if (kind != m_kind)
        clearRows();
    KRTPropDataSourceLoad *source = sourceFor(kind);
    return source ? source->setSelection(selection) : 0;
}

int KRTPropSourceSelector::selectCells(const QList<KRTDesignCell> &cells, const QList<QModelIndex> &indexes)
{
    if (m_kind != esptCell)
        clearRows();
    // No null check is needed, since the cell kind always yields a source.
    return sourceFor(esptCell)->setCells(cells, indexes);
}

KRTReportDesignSelectData *KRTPropSourceSelector::currentSelection() const
{
    KRTPropDataSourceLoad *source = currentSource();
    return source ? source->selection() : nullptr;
}

QStringList KRTPropSourceSelector::headerTexts() const
{
    KRTPropDataSourceLoad *source = currentSource();
    return source ? source->headerTexts() : QStringList();
}

QList<KRTPropertieDataType *> KRTPropSourceSelector::rows() const
{
    KRTPropDataSourceLoad *source = currentSource();
    return source ? source->rows() : QList<KRTPropertieDataType *>();
}

QList<KRTDesignCell> KRTPropSourceSelector::cells() const
{
    KRTPropDataSourceLoad *source = currentSource();
    return source ? source->cells() : QList<KRTDesignCell>();
}

KRTDesignCell KRTPropSourceSelector::firstCell() const
{
    const QList<KRTDesignCell> all = cells();
    return all.isEmpty() ? KRTDesignCell() : all.first();
}

QList<QModelIndex> KRTPropSourceSelector::indexes() const
{
    KRTPropDataSourceLoad *source = currentSource();
    return source ? source->indexes() : QList<QModelIndex>();
}

void KRTPropSourceSelector::clearRows()
{
    if (KRTPropDataSourceLoad *source = currentSource())
        source->clearRows();
}

// The pointers are reset because the selector remains usable: the accessors then find no source,
// and the next sourceFor makes a new one. The current kind is left as it was.
void KRTPropSourceSelector::clear()
{
    delete m_cellSource;
    delete m_rowSource;
    delete m_columnSource;
    delete m_reportSource;
    m_cellSource = nullptr;
    m_rowSource = nullptr;
    m_columnSource = nullptr;
    m_reportSource = nullptr;
}

// ---- the panel's model

namespace {

const QColor kCaptionBack(136, 170, 214);
const QColor kReadOnlyBack(200, 200, 200);

} // namespace

KRTPropertieDataSourceModel::KRTPropertieDataSourceModel(QObject *parent) : QStandardItemModel(parent) {}

KRTPropertieDataSourceModel::~KRTPropertieDataSourceModel() = default;

// Both pointers are handed on to the undo commands. Without an undo stack edits are still applied,
// but recordUndo pushes nothing.
void KRTPropertieDataSourceModel::setEditContext(KRTDesignDataSourceModel *designModel, QUndoStack *undoStack)
{
    m_designModel = designModel;
    m_undoStack = undoStack;
}

// A column whose edit style is esNone gets the grey read-only background, and in the value column
// its text stays empty. The items belong to the caller until they are appended to the model.
QList<QStandardItem *> KRTPropertieDataSourceModel::makeItems(KRTPropertieDataType *row)
{
    auto *caption = new KRTPropertieStandardItem(row->caption(), esNone, row);
    caption->setData(QBrush(kCaptionBack), Qt::BackgroundRole);
    auto *value = new KRTPropertieStandardItem(QString(), row->valueEditStyle(), row);
    if (row->valueEditStyle() != esNone)
        value->setData(row->value(), Qt::EditRole);
    else
        value->setData(QBrush(kReadOnlyBack), Qt::BackgroundRole);
    auto *expr = new KRTPropertieStandardItem(row->exprText(), row->exprEditStyle(), row);
    if (row->exprEditStyle() == esNone)
        expr->setData(QBrush(kReadOnlyBack), Qt::BackgroundRole);
    return {caption, value, expr};
}

void KRTPropertieDataSourceModel::setDataSource(KRTPropSourceSelector *selector)
{
    clear();
    m_selector = selector;
    if (selector) {
        for (KRTPropertieDataType *row : selector->rows()) {
            const QList<QStandardItem *> items = makeItems(row);
            appendRow(items);
            // Children hang on the caption item in column 0, so the parent index of a child cell
            // always leads back to that item.
            for (KRTPropertieDataType *child : row->children())
                items.first()->appendRow(makeItems(child));
            refreshChildren(items.first());
        }
        // The headers have to follow the rows: clear() has removed all columns, and
        // QStandardItemModel refuses header data for a column it does not have. The first appended
        // row creates the three columns.
        const QStringList headers = selector->headerTexts();
        for (int c = 0; c < headers.size(); ++c)
            setHeaderData(c, Qt::Horizontal, headers.at(c), Qt::EditRole);
    }
    beginResetModel();
    endResetModel();
}

// Swaps the displayed children for the list the row currently names. Lists are told apart by their
// length alone, so the lists one group can switch between must differ in length: 3 shown and 5
// named is a change, 3 and 3 is not. An empty list leaves the children alone. Returning early also
// spares the views a model reset, which would collapse their open groups.
void KRTPropertieDataSourceModel::refreshChildren(QStandardItem *item)
{
    auto *own = dynamic_cast<KRTPropertieStandardItem *>(item);
    if (!own || !own->dataType())
        return;
    const QList<KRTPropertieDataType *> rows = own->dataType()->currentChildren();
    if (rows.isEmpty() || rows.size() == item->rowCount())
        return;
    item->removeRows(0, item->rowCount());
    for (KRTPropertieDataType *row : rows)
        item->appendRow(makeItems(row));
    beginResetModel();
    endResetModel();
}

void KRTPropertieDataSourceModel::refreshValues()
{
    const auto rewrite = [this](QStandardItem *parent, int r) {
        QStandardItem *value = parent ? parent->child(r, 1) : item(r, 1);
        QStandardItem *expr = parent ? parent->child(r, 2) : item(r, 2);
        auto *own = value ? dynamic_cast<KRTPropertieStandardItem *>(value) : nullptr;
        if (!own || !own->dataType())
            return;
        // Written through the item and not through the model's setData, so a refresh neither
        // writes to the template nor records undo.
        value->setData(own->dataType()->value(), Qt::EditRole);
        if (expr)
            expr->setData(own->dataType()->exprText(), Qt::EditRole);
    };
    for (int r = 0; r < rowCount(); ++r) {
        rewrite(nullptr, r);
        QStandardItem *group = item(r, 0);
        if (!group)
            continue;
        for (int c = 0; c < group->rowCount(); ++c)
            rewrite(group, c);
        // Comes after the children were rewritten, because it may replace them; the replacements
        // take their texts from the rows directly.
        refreshChildren(group);
    }
}

// Gives null for an invalid index and for an item of another class, so callers have to test the
// result.
KRTPropertieStandardItem *KRTPropertieDataSourceModel::propertyItem(const QModelIndex &index) const
{
    return dynamic_cast<KRTPropertieStandardItem *>(itemFromIndex(index));
}

// Tells whether the grid forbids editing the selected cell, which matters only to the rows with
// property ids 1 and 2 while cells are shown. The first index speaks for the selection; with no
// index, or an invalid one, the row counts as editable. The grid's flags are asked on every call,
// so a change there takes effect without rebuilding the rows.
bool KRTPropertieDataSourceModel::lockedValueRow(const KRTPropertieDataType *row) const
{
    if (!row || (row->propertyId() != 1 && row->propertyId() != 2) || !m_selector || m_selector->kind() != esptCell)
        return false;
    const QList<QModelIndex> indexes = m_selector->indexes();
    return !indexes.isEmpty() && indexes.first().isValid() && !(indexes.first().flags() & Qt::ItemIsEditable);
}

QVariant KRTPropertieDataSourceModel::data(const QModelIndex &index, int role) const
{
    // A value the grid does not let the cell take looks as read-only as it is.
    if (role == Qt::BackgroundRole && index.column() > 0)
        if (KRTPropertieStandardItem *item = propertyItem(index); item && lockedValueRow(item->dataType()))
            return QBrush(kReadOnlyBack);
    return QStandardItemModel::data(index, role);
}

// Without the editable flag views open no editor on a locked row. setData tests the same lock
// again, because it can be called without regard to the flags.
Qt::ItemFlags KRTPropertieDataSourceModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = QStandardItemModel::flags(index);
    KRTPropertieStandardItem *item = propertyItem(index);
    return item && lockedValueRow(item->dataType()) ? base & ~Qt::ItemIsEditable : base;
}

QList<QVariant> KRTPropertieDataSourceModel::rowOptions(const QStandardItem *item) const
{
    auto *own = dynamic_cast<const KRTPropertieStandardItem *>(item);
    return own && own->dataType() ? own->dataType()->options() : QList<QVariant>();
}

// Cell rows receive only the first selected cell; the other kinds receive the selection record and
// are skipped when there is none.
void KRTPropertieDataSourceModel::applyValue(KRTPropertieDataType *row, const QVariant &value)
{
    if (!row || !m_selector)
        return;
    if (m_selector->kind() == esptCell)
        row->applyCellValue(value, m_selector->firstCell());
    else if (KRTReportDesignSelectData *selection = m_selector->currentSelection())
        row->applyValue(value, selection);
}

// False means the expression was not taken, and setData then empties the expression cell. For
// cells the row converts the entered value first. A missing selection record counts as accepted.
bool KRTPropertieDataSourceModel::applyExpr(KRTPropertieDataType *row, const QVariant &value)
{
    if (!row || !m_selector)
        return false;
    if (m_selector->kind() == esptCell)
        return row->applyCellExpr(row->convertValue(value), m_selector->firstCell());
    KRTReportDesignSelectData *selection = m_selector->currentSelection();
    return selection ? row->applyExpr(value, selection) : true;
}

// Updates the other column of an edited child row from what the row now holds. Top rows are left
// out by the test for a valid parent. It writes to the item directly, so the update does not start
// another edit.
void KRTPropertieDataSourceModel::rewriteOther(QStandardItem *group, const QModelIndex &index, int column,
                                               KRTPropertieDataType *row)
{
    if (!group || !group->hasChildren() || !index.parent().isValid())
        return;
    QStandardItem *target = group->child(index.row(), column);
    if (target)
        target->setData(column == 1 ? row->value() : QVariant(row->exprText()), Qt::EditRole);
}

// Pushes a command holding the old and new text when the edit changes something. It has to run
// before the row writes, since the old text is read from the cell. Property ids without a case are
// not recorded.
void KRTPropertieDataSourceModel::recordUndo(KRTPropertieStandardItem *item, const QVariant &value)
{
    if (!item || !item->dataType() || !m_selector)
        return;
    KRTDesignCell first = m_selector->firstCell();
    // Edits of rows, columns and the report end here: their sources are never given cells, so the
    // first cell is null.
    if (first.isNull())
        return;
    KRTPropertieDataType *row = item->dataType();
    const int column = first.col(), rowIndex = first.row();
    const QString newText = value.toString();
    switch (row->propertyId()) {
    case 1: {
        KRTExprParser parser = first.valueParser();
        // The comparison uses the parser's design expression when there is a parser, while the
        // command records the cell's own value expression as the text to return to.
        const QString old = parser.isNull() ? first.valueExpr() : parser.designExpr();
        if (old != newText && m_undoStack)
            m_undoStack->push(new KRTDesignCommand(
                m_designModel, KRTDesignCommandInfo(dckCellValue, 0, column, rowIndex, first.valueExpr(), newText)));
        break;
    }
    case 2: {
        const QString old = first.displayValueExpr();
        if (old != newText && m_undoStack)
            m_undoStack->push(
                new KRTDesignCommand(m_designModel, KRTDesignCommandInfo(dckCellValue, 1, column, rowIndex, old, newText)));
        break;
    }
    case 5: {
        const QString old = QString::number(first.designDataType());
        // The chosen entry is turned into its number before comparing, because the old type is a
        // number too. A text that is not in the table counts as 0.
        const QString chosen = QString::number(krt::propertyTableValue(krt::ptDataType, value));
        if (old != chosen && m_undoStack)
            m_undoStack->push(
                new KRTDesignCommand(m_designModel, KRTDesignCommandInfo(dckCellValue, 3, column, rowIndex, old, chosen)));
        break;
    }
    case 8:
    case 10: {
        if (!m_undoStack)
            break;
        const int key = row->formatKey();
        // Relies on the order of the format enum: keys outside this span, both ends included, are
        // not recorded.
        if (key < ftAllowRePrint || key > ftVertAlignment)
            break;
        const QString converted = row->convertValue(value).toString();
        // A colour is recorded as the number the row stores.
        QString stored = converted;
        if (key == ftFontColor || key == ftBackColor) {
            // Built from the entered value, not from the converted text. Red 255, green 128, blue
            // 0 becomes 255 + 256 * 128 + 0 = 33023.
            stored = krt::propertyColourText(value);
        } else if (key == ftFontName && stored.isEmpty()) {
            stored = krt::defaultPropertyFontName();
        }
        const QList<KRTDesignCell> cells = m_selector->cells();
        // Only a single cell is tested for an unchanged value. With several cells each non-null
        // one gets a record, even where its old text equals the new one.
        if (cells.size() == 1) {
            KRTDesignCell only = cells.first();
            KRTCellExprFormat exprFormat = only.exprFormat();
            QString old = exprFormat.isNull() ? QString() : exprFormat.expr(KRTFormatType(key));
            // The stored font name is quoted and the new one is bare, so the quotes come off for
            // the comparison: 'Arial' in the cell and Arial from the editor are equal. A cell that
            // names no font counts as having the default one.
            if (key == ftFontName)
                old = old.isEmpty() ? krt::defaultPropertyFontName() : krt::dequotedString(old, '\'');
            if (old == stored)
                break;
        }
        // Old texts as stored, so undo puts each cell back exactly; the font's new text is the
        // bare name, which the grid model quotes once when it replays.
        QList<KRTDesignCommandInfo> records;
        const QList<QModelIndex> indexes = m_selector->indexes();
        for (KRTDesignCell cell : cells) {
            if (cell.isNull())
                continue;
            KRTCellExprFormat exprFormat = cell.exprFormat();
            const QString old = exprFormat.isNull() ? QString() : exprFormat.expr(KRTFormatType(key));
            records << KRTDesignCommandInfo(dckFormatItem, key, cell.col(), cell.row(), old, stored, indexes);
        }
        // All records go into one command, so a single undo step takes the change back in every
        // cell.
        if (!records.isEmpty())
            m_undoStack->push(new KRTDesignCommand(m_designModel, records));
        break;
    }
    default: break;
    }
}

// Column 1 writes the value and then the expression, column 2 the other way round, as a refused
// expression must stop the value from being written. Other columns and roles get no special order
// and end in the base class, which stores the text in the item.
bool KRTPropertieDataSourceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    KRTPropertieStandardItem *item = propertyItem(index);
    if (item && (role == Qt::EditRole || role == Qt::DisplayRole) && lockedValueRow(item->dataType()))
        return false;
    // For a child this is the caption item of its group; for a top row it is the edited item
    // itself.
    QStandardItem *group = index.parent().isValid() ? itemFromIndex(index.parent()) : itemFromIndex(index);
    QVariant edited = value;
    // A font editor delivers a whole QFont, of which only the family name is used from here on.
    if (edited.userType() == QMetaType::QFont)
        edited = edited.value<QFont>().family();
    // An error of the engine inside an edit is the user's to see; it never leaves the editor's slot.
    try {
        // Must stay ahead of applyValue and applyExpr: after them the cell would already hold the
        // new text, and the comparison with the old one would find no change.
        recordUndo(item, edited);
        if (item && item->dataType()) {
            KRTPropertieDataType *row = item->dataType();
            if (index.column() == 1) {
                applyValue(row, edited);
                applyExpr(row, edited);
                rewriteOther(group, index, 2, row);
            } else if (index.column() == 2) {
                if (!applyExpr(row, edited))
                    return QStandardItemModel::setData(index, QString(), role);
                applyValue(row, edited);
                rewriteOther(group, index, 1, row);
            }
            // May delete the edited item along with its siblings when the group switches lists, so
            // item must not be used after this call. rewriteOther runs earlier because it finds
            // its target by the row number in the old list.
            refreshChildren(group);
        }
    } catch (const KVNException &error) {
        showError(error.message());
        return false;
    } catch (const std::exception &error) {
        showError(QString::fromLocal8Bit(error.what()));
        return false;
    }
    return QStandardItemModel::setData(index, edited, role);
}
