/*
 * Presents a design matrix to Qt views as a flat table and carries out the edits on it. Reads go
 * through data(), which takes some roles from the cell itself and others from the master of its
 * merged area. A recorded edit becomes a command on the undo stack; the command's run comes back
 * through the same setters with recording off, and they write to the matrix. Changes to cell
 * values and formats are announced by dataChanged, at once or, while notices are held, gathered
 * into one rectangle. Inserts, removals and moves send a gathered rectangle first, because its
 * positions are those from before the change.
 */
#include "krtdesigndatasourcemodel.h"
#include "krtdesigncellrecord.h"
#include "krtdesigncommand.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvntableview/kvntableroles.h"
#include <QColor>
#include <QCoreApplication>
#include <memory>
#include <utility>
#include <QFont>
#include <QImage>
#include <QStandardItem>
#include <QUndoStack>
#include <algorithm>
#include <vector>

// State of the model. The header items belong to it; the matrix and the undo stack are borrowed,
// so both must outlive their use here.
class KRTDesignDataSourceModelPrivate : public KorvanAbstractItemModelPrivate {
public:
    ~KRTDesignDataSourceModelPrivate() override
    {
        qDeleteAll(vertical);
        qDeleteAll(horizontal);
    }

    QUndoStack *undoStack = nullptr;
    KRTDesignMatrix *matrix = nullptr;
    // -1 stands for no reserved column. Column 0 can't be reserved, as setReservedColumn() turns
    // it into -1.
    int reservedColumn = -1;
    // Held cell notices: the rectangle they span (empty: none yet).
    int holds = 0;
    // True while one of the holds was taken for a running undo command. It lets releaseStackHold()
    // be called twice for the same run and still give back one hold.
    bool stackHold = false;
    // Set just around the emission of a gathered notice, so a directly connected slot can tell it
    // from a notice for a single edit.
    bool sendingHeld = false;
    // Inclusive bounds. The rectangle counts as empty when heldRight is less than heldLeft; the
    // rows aren't looked at for that.
    int heldLeft = 0, heldTop = 0, heldRight = -1, heldBottom = -1;
    // The design cell of the edit being pushed (the pusher's handle), for the first run of
    // its command only.
    KRTDesignCell *pushedCell = nullptr;
    // Position the pushed handle answers for. A store to another position must not use the handle.
    int pushedColumn = -1, pushedRow = -1;
    // Header items by section number. A list can be longer than the matrix after a removal, and
    // can hold null entries made by setHeaderData(), so readers check for both.
    std::vector<QStandardItem *> vertical;
    std::vector<QStandardItem *> horizontal;
};

namespace {

const QString kDefaultFontName = QStringLiteral("宋体");

// A matrix object can be set and still be null itself, so both are tested before any call on it.
bool hasEngine(const KRTDesignDataSourceModelPrivate *d) { return d->matrix && !d->matrix->isNull(); }

// A cell without an expression format gives the same empty text as an item with no expression;
// callers can't tell the two apart.
QString exprText(KRTDesignCell &cell, KRTFormatType item)
{
    KRTCellExprFormat format = cell.exprFormat();
    return format.isNull() ? QString() : format.expr(item);
}

// emptyValue stands in for empty text alone. A stored "0" is a real value and doesn't fall back to
// it.
qint64 exprNumber(KRTDesignCell &cell, KRTFormatType item, qint64 emptyValue)
{
    const QString text = exprText(cell, item);
    return text.isEmpty() ? emptyValue : krt::designTextNumber(text);
}

// Packs four sizes into one number, top in the lowest byte, then bottom, left and right. Each is
// clamped to 0..255 first, so that a large or negative one can't spill into its neighbours: top 1,
// bottom 2, left 3, right 300 gives 0xFF030201.
uint32_t packBytes(qint64 top, qint64 bottom, qint64 left, qint64 right)
{
    const auto b = [](qint64 v) { return uint32_t(std::clamp<qint64>(v, 0, 255)); };
    return b(top) | b(bottom) << 8 | b(left) << 16 | b(right) << 24;
}

// Prefers the parser's design form of the expression and falls back to the stored text when the
// cell has no parser.
QString designText(KRTDesignCell &cell)
{
    KRTExprParser parser = cell.valueParser();
    return parser.isNull() ? cell.valueExpr() : parser.designExpr();
}

// Picks the icon for the direction a cell extends in. Types 1 to 3 name it outright; type 0 leaves
// it to be worked out from the expression.
QVariant extendDecoration(KRTDesignCell &cell)
{
    static const QString fixed = QStringLiteral(":/resDesigner/retFixed.png");
    static const QString vertical = QStringLiteral(":/resDesigner/retVertical.png");
    static const QString horizontal = QStringLiteral(":/resDesigner/retHorizontal.png");
    switch (int(cell.designExtendType())) {
    case 1: return QImage(fixed);
    case 2: return QImage(vertical);
    case 3: return QImage(horizontal);
    case 0: {
        const QString expr = cell.valueExpr();
        // An empty expression or one that opens with a quote gets no icon, whatever brackets the
        // quoted text holds.
        if (expr.isEmpty() || expr.at(0) == QLatin1Char('\''))
            return QVariant();
        // Both searches start at the second character, so a bracket that opens the expression
        // doesn't count by itself: "A[1]" gives the vertical icon, "[1]" gives none.
        if (expr.indexOf(QLatin1Char('['), 1) >= 1 || expr.indexOf(QLatin1String("to"), 1) >= 1)
            return QImage(vertical);
        return QVariant();
    }
    default: return QVariant();
    }
}

QString reservedColumnTip()
{
    return QCoreApplication::translate("KRTDesignDataSourceModel",
                                       "The table fills this column itself and hides it in the preview and the exports; "
                                       "type into the columns to its right.");
}

// Grows a title list to count entries and never shortens it. Existing items stay as they are,
// including ones changed through setHeaderData(); a list that is long enough is left alone.
void appendItems(std::vector<QStandardItem *> &items, int count, bool columns)
{
    for (int i = int(items.size()); i < count; ++i)
        items.push_back(new QStandardItem(columns ? krt::designColumnTitle(i) : QString::number(i)));
}

} // namespace

KRTDesignDataSourceModel::KRTDesignDataSourceModel(QObject *parent)
    : KorvanAbstractItemModel(new KRTDesignDataSourceModelPrivate, parent)
{
}

KRTDesignDataSourceModel::~KRTDesignDataSourceModel() = default;

KRTDesignDataSourceModelPrivate *KRTDesignDataSourceModel::d() const
{
    // The cast holds because the constructor hands the base class a private part of exactly this
    // type.
    return static_cast<KRTDesignDataSourceModelPrivate *>(privatePart());
}

// Takes the matrix and stack without owning them. A null matrix is allowed and leaves the model
// with no rows and columns; a null stack means that edits are written directly, with no undo.
void KRTDesignDataSourceModel::setDesignMatrix(KRTDesignMatrix *matrix, QUndoStack *undoStack)
{
    if (matrix && !matrix->isNull()) {
        appendItems(d()->horizontal, int(d()->horizontal.size()) + matrix->colCount(), true);
        appendItems(d()->vertical, int(d()->vertical.size()) + matrix->rowCount(), false);
    }
    d()->matrix = matrix;
    d()->undoStack = undoStack;
    // The stack reports its new index after a command has run, which is the moment to end a hold
    // taken for that command.
    if (undoStack)
        connect(undoStack, &QUndoStack::indexChanged, this, [this] { releaseStackHold(); });
}

KRTDesignMatrix *KRTDesignDataSourceModel::designMatrix() const { return d()->matrix; }

void KRTDesignDataSourceModel::setReservedColumn(int column) { d()->reservedColumn = column > 0 ? column : -1; }

int KRTDesignDataSourceModel::reservedColumn() const { return d()->reservedColumn; }

bool KRTDesignDataSourceModel::isReservedColumn(int column) const
{
    // The test for a positive column matters: without it, column -1 would match the -1 that stands
    // for no reserved column.
    return column > 0 && column == d()->reservedColumn;
}

QUndoStack *KRTDesignDataSourceModel::undoStack() const { return d()->undoStack; }

// Checks the row against the matrix but not the column against its upper bound. Callers that
// compute a right edge have to check or clamp it themselves.
QModelIndex KRTDesignDataSourceModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasEngine(d()) || parent.isValid() || row < 0 || column < 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex KRTDesignDataSourceModel::parent(const QModelIndex &) const { return QModelIndex(); }

int KRTDesignDataSourceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !hasEngine(d()) ? 0 : d()->matrix->rowCount();
}

int KRTDesignDataSourceModel::columnCount(const QModelIndex &) const
{
    return hasEngine(d()) ? d()->matrix->colCount() : 0;
}

bool KRTDesignDataSourceModel::hasChildren(const QModelIndex &parent) const { return !parent.isValid(); }

Qt::ItemFlags KRTDesignDataSourceModel::flags(const QModelIndex &index) const
{
    // No flags at all outside the grid, as Qt's views expect.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Takes away editing alone; the other flags the base class grants stay, so the column behaves
    // like its neighbours otherwise.
    if (isReservedColumn(index.column()))
        return KorvanAbstractItemModel::flags(index) & ~Qt::ItemIsEditable;
    return KorvanAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

// Column 0 reports width 0 because it is the hidden one, as does a column outside the matrix.
int KRTDesignDataSourceModel::colWidth(int column) const
{
    if (!hasEngine(d()) || column <= 0 || column >= columnCount())
        return 0;
    return d()->matrix->colWidths(column);
}

int KRTDesignDataSourceModel::rowHeight(int row) const
{
    if (!hasEngine(d()) || row <= 0 || row >= rowCount())
        return 0;
    return d()->matrix->rowHeights(row);
}

KRTDesignCell KRTDesignDataSourceModel::cell(int column, int row) const
{
    // The matrix answers a position outside it with no cell; asking it once spares the two
    // count calls on every lookup of a large edit.
    if (!hasEngine(d()) || column < 0 || row < 0)
        return KRTDesignCell();
    return d()->matrix->cells(column, row);
}

// Finds the cell that holds the content for a position: the cell itself, or for a merged one the
// cell at the column and row of its area. If the area's are column 2 and row 3, asking for a
// covered cell at column 4, row 5 gives the one at 2, 3. The result is null for a position outside
// the matrix.
KRTDesignCell KRTDesignDataSourceModel::designCell(int column, int row) const
{
    // One returned handle, built in place: a block edit looks up every cell more than once.
    KRTDesignCell c = cell(column, row);
    if (!c.isNull() && c.isMerged()) {
        KRTDesignCell area = d()->matrix->mergedCells(column, row);
        if (!area.isNull())
            c = cell(area.col(), area.row());
    }
    return c;
}

// Takes the row first, the reverse of cell() and designCell(); swapped arguments would compile
// without complaint.
bool KRTDesignDataSourceModel::cellHandleSymbol(int row, int column) const
{
    KRTDesignCell c = cell(column, row);
    if (c.isNull())
        return false;
    KRTCellFormat format = c.format();
    return !format.isNull() && format.handleSymbol();
}

// Answers in three steps: the reserved column's own look, then roles for which the position's own
// cell matters, then the rest from the master of the merged area.
QVariant KRTDesignDataSourceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !hasEngine(d()))
        return QVariant();
    const int row = index.row(), column = index.column();
    KRTDesignCell matrixCell = cell(column, row);
    if (matrixCell.isNull())
        return QVariant();
    // Only the background and the tooltip are special here; other roles go on to the normal
    // answers.
    if (isReservedColumn(column)) {
        if (role == Qt::BackgroundRole)
            return QColor(0xEB, 0xEB, 0xEB);
        if (role == Qt::ToolTipRole)
            return reservedColumnTip();
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return krt::delQuoteAddEqual(designText(matrixCell));
    case KVNRoleRowHeight:
        return rowHeight(row);
    case KVNRoleColumnWidth:
        return colWidth(column);
    // Cells of one merged area share the id of their master, and an unmerged cell has its own. A
    // master at row 3, column 2 gives 30002 for the whole area. Ids are distinct as long as column
    // numbers stay below 10000.
    case KVNRoleMergeId: {
        KRTDesignCell origin = matrixCell.isMerged() ? designCell(column, row) : matrixCell;
        return origin.row() * 10000 + origin.col();
    }
    case Qt::FontRole:
    case KVNRoleBorderWidths: {
        // Borders come from the master, since they belong to the merged area as a whole, while the
        // font is read from the cell at the position.
        KRTDesignCell source = role == KVNRoleBorderWidths ? designCell(column, row) : matrixCell;
        KRTCellFormat format = source.format();
        if (format.isNull())
            return QVariant();
        if (role == KVNRoleBorderWidths)
            return packBytes(format.topLineWidth(), format.bottomLineWidth(), format.leftLineWidth(),
                             format.rightLineWidth());
        QFont font(format.fontName());
        // QFont refuses a point size of zero or less, so a missing or tiny size becomes 1.
        font.setPointSize(std::max(1, int(format.fontSize())));
        const uint32_t styles = format.fontStyles();
        // 75 and 50 are QFont's Bold and Normal on its 0 to 99 weight scale.
        font.setWeight(styles & 0x2 ? 75 : 50);
        font.setItalic(styles & 0x4);
        font.setUnderline(styles & 0x10);
        font.setStrikeOut(styles & 0x100);
        return font;
    }
    default:
        break;
    }
    // From here on a covered cell answers with the format of its master, so a merged area has one
    // colour and one alignment throughout.
    KRTDesignCell c = designCell(column, row);
    if (c.isNull())
        return QVariant();
    switch (role) {
    case Qt::DecorationRole:
        return extendDecoration(c);
    case Qt::TextAlignmentRole: {
        const qint64 horz = krt::designTextNumber(exprText(c, ftHorzAlignment));
        const qint64 vert = krt::designTextNumber(exprText(c, ftVertAlignment));
        // Horizontally 2 is right and 3 is centre, with left for other numbers; vertically 1 is
        // top and 2 is bottom, with centre for the rest. The two parts are joined into one flag
        // value.
        Qt::Alignment a = horz == 2 ? Qt::AlignRight : horz == 3 ? Qt::AlignHCenter : Qt::AlignLeft;
        a |= vert == 1 ? Qt::AlignTop : vert == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
        return int(a);
    }
    case Qt::BackgroundRole:
        // Without an expression the background is 0xFFFFFF, and the text colour below is 0. Stored
        // numbers pass through turnRgb() before they are read as a QRgb.
        return QColor(QRgb(turnRgb(quint32(exprNumber(c, ftBackColor, 0xFFFFFF)))));
    case Qt::ForegroundRole:
        return QColor(QRgb(turnRgb(quint32(exprNumber(c, ftFontColor, 0)))));
    case KVNRoleCellMargins:
        // A margin with no expression counts as 2; an explicit 0 stays 0.
        return packBytes(exprNumber(c, ftTopMargin, 2), exprNumber(c, ftBottomMargin, 2),
                         exprNumber(c, ftLeftMargin, 2), exprNumber(c, ftRightMargin, 2));
    case KVNRoleDiagonal:
        return int(krt::designTextNumber(exprText(c, ftDiagonalWidth)));
    case KVNRoleAntiDiagonal:
        return int(krt::designTextNumber(exprText(c, ftAntiDiagonalWidth)));
    default:
        return QVariant();
    }
}

bool KRTDesignDataSourceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !hasEngine(d()))
        return false;
    const int row = index.row(), column = index.column();
    KRTDesignCell target = cell(column, row);
    if (target.isNull())
        return false;
    // A background set here is written straight to the master, in its expression and its plain
    // format, and makes no undo record. The undoable way is setCellExprFormat() with ftBackColor.
    if (role == Qt::BackgroundRole) {
        if (KRTDesignCell c = designCell(column, row); !c.isNull()) {
            if (KRTCellExprFormat f = c.exprFormat(); !f.isNull())
                f.setExpr(ftBackColor, value.toString());
            if (KRTCellFormat f = c.format(); !f.isNull())
                f.setBackColor(value.toUInt());
        }
        Q_EMIT dataChanged(index, index);
        return true;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return false;
    if (isReservedColumn(column))
        return false;
    KRTDesignCell c = designCell(column, row);
    // Compared in the form an editor shows, not the stored one. Closing an editor without a change
    // therefore succeeds and leaves no step on the undo stack.
    const QString oldText = krt::delQuoteAddEqual(designText(c));
    const QString newText = value.toString();
    if (oldText == newText)
        return true;
    const bool recorded = d()->undoStack != nullptr;
    if (recorded)
        setCellValue(column, row, dcaValueExpr, newText, true);
    target.setValueExpr(krt::addQuoteDelEqual(newText));
    // The recorded command told the views already; telling them twice checked the new
    // expression twice, and showed its error twice.
    if (!recorded)
        Q_EMIT dataChanged(index, index);
    return true;
}

QVariant KRTDesignDataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return QVariant();
    const bool horizontal = orientation == Qt::Horizontal;
    if (!horizontal && orientation != Qt::Vertical)
        return KorvanAbstractItemModel::headerData(section, orientation, role);
    const auto &items = horizontal ? d()->horizontal : d()->vertical;
    const int count = horizontal ? columnCount() : rowCount();
    // Both limits are needed: the list keeps its items after a removal and may then be longer than
    // the matrix, and it may also be shorter.
    if (section >= count || section >= int(items.size()))
        return QVariant();
    if (horizontal && role == Qt::ToolTipRole && isReservedColumn(section))
        return reservedColumnTip();
    QStandardItem *item = items[size_t(section)];
    // A null entry is a gap left by setHeaderData() and gets the base class's default header.
    return item ? item->data(role) : KorvanAbstractItemModel::headerData(section, orientation, role);
}

bool KRTDesignDataSourceModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    const bool horizontal = orientation == Qt::Horizontal;
    if (section < 0 || (!horizontal && orientation != Qt::Vertical))
        return false;
    if (section >= (horizontal ? columnCount() : rowCount()))
        return false;
    auto &items = horizontal ? d()->horizontal : d()->vertical;
    // Sections skipped on the way are filled with null, so that setting section 7 in a list of 5
    // leaves 5 and 6 with default headers.
    while (int(items.size()) <= section)
        items.push_back(nullptr);
    if (!items[size_t(section)])
        items[size_t(section)] = new QStandardItem;
    items[size_t(section)]->setData(value, role);
    return true;
}

// Announces one changed cell, or adds it to the gathered rectangle while notices are held. A
// position outside the rows or below zero is dropped when not held.
void KRTDesignDataSourceModel::cellChanged(int column, int row)
{
    if (d()->holds > 0) {
        cellsChanged(column, row, column, row);
        return;
    }
    const QModelIndex at = index(row, column);
    if (at.isValid())
        Q_EMIT dataChanged(at, at);
}

// Widens the gathered rectangle to take in another one. The result is a bounding box: cells at
// column 1, row 1 and column 5, row 4 give columns 1 to 5 and rows 1 to 4, unchanged cells
// included.
void KRTDesignDataSourceModel::cellsChanged(int left, int top, int right, int bottom)
{
    KRTDesignDataSourceModelPrivate *p = d();
    // The first rectangle replaces the bounds outright. Taking the minimum with the zeros of the
    // empty state would stretch the notice to row 0 and column 0.
    if (p->heldRight < p->heldLeft) {
        p->heldLeft = left;
        p->heldTop = top;
        p->heldRight = right;
        p->heldBottom = bottom;
        return;
    }
    p->heldLeft = std::min(p->heldLeft, left);
    p->heldTop = std::min(p->heldTop, top);
    p->heldRight = std::max(p->heldRight, right);
    p->heldBottom = std::max(p->heldBottom, bottom);
}

// Emits the gathered rectangle once and empties it; does nothing when none is gathered. It doesn't
// look at the hold count, so structural edits can call it in the middle of a hold.
void KRTDesignDataSourceModel::sendHeldNotice()
{
    KRTDesignDataSourceModelPrivate *p = d();
    if (p->heldRight < p->heldLeft)
        return;
    const int left = p->heldLeft, top = p->heldTop;
    // The far edges are cut to the present size, since the matrix may have shrunk after the cells
    // were noted.
    const int right = std::min(p->heldRight, columnCount() - 1), bottom = std::min(p->heldBottom, rowCount() - 1);
    // Emptied before the emission: a slot that changes another cell then starts a new rectangle,
    // which would be lost if the bounds were cleared afterwards.
    p->heldRight = -1;
    p->heldLeft = 0;
    const QModelIndex first = index(top, left), last = index(bottom, right);
    if (first.isValid() && last.isValid() && left <= right && top <= bottom) {
        p->sendingHeld = true;
        Q_EMIT dataChanged(first, last);
        p->sendingHeld = false;
    }
}

bool KRTDesignDataSourceModel::sendingHeldNotice() const { return d()->sendingHeld; }

// Holds nest. Each call needs its own releaseCellNotices(), and the notice goes out with the last
// of them.
void KRTDesignDataSourceModel::holdCellNotices() { ++d()->holds; }

void KRTDesignDataSourceModel::releaseCellNotices()
{
    // A release without a hold is ignored, so the count can't drop below zero.
    if (d()->holds > 0 && --d()->holds == 0)
        sendHeldNotice();
}

namespace {
// Tells whether the command is one the stack may be running now. For a macro its first and last
// child count too, because redo starts with the first and undo with the last; a hold taken at that
// child then covers the rest of the run.
bool runByStack(const QUndoStack *stack, const QUndoCommand *command)
{
    // Undo and redo run the command at the index or just below it, as setIndex does.
    for (int i : {stack->index() - 1, stack->index()}) {
        // command() returns null outside the stack, which covers index -1 on a fresh stack and the
        // index past the newest command.
        const QUndoCommand *top = stack->command(i);
        if (!top)
            continue;
        const int children = top->childCount();
        if (top == command || (children > 0 && (top->child(0) == command || top->child(children - 1) == command)))
            return true;
    }
    return false;
}
} // namespace

// Gathers the notices of an undo or redo run into one. The hold ends at the stack's index change
// or at the queued call, whichever comes first; stackHold makes the later one do nothing.
void KRTDesignDataSourceModel::holdCellNoticesWhileStackRuns(const QUndoCommand *command)
{
    KRTDesignDataSourceModelPrivate *p = d();
    // Held already (a surface action): its holder sends the notice.
    if (p->holds > 0 || !p->undoStack || !command || !runByStack(p->undoStack, command))
        return;
    p->stackHold = true;
    holdCellNotices();
    // The stack moves its index once the command has run; the event loop lets go in any case.
    QMetaObject::invokeMethod(this, [this] { releaseStackHold(); }, Qt::QueuedConnection);
}

void KRTDesignDataSourceModel::releaseStackHold()
{
    if (!d()->stackHold)
        return;
    d()->stackHold = false;
    releaseCellNotices();
}

// Accepts row equal to rowCount(), which appends.
bool KRTDesignDataSourceModel::insertRow(int row, const QModelIndex &parent)
{
    if (!hasEngine(d()) || row < 0 || row > rowCount())
        return false;
    // Sent while positions still mean the old rows: a cell noted at row 5 would be at row 6 after
    // an insert at row 2.
    sendHeldNotice();
    // The views hear of the row before the matrix holds it, as Qt's model contract asks.
    beginInsertRows(parent, row, row);
    try {
        d()->matrix->insertRow(row);
    } catch (const KVNException &) {
        endInsertRows();
        return false;
    }
    endInsertRows();
    // Titles go by position, so the new one is added at the end, wherever the row went in. After
    // an earlier removal the list still has a spare item and nothing is added.
    appendItems(d()->vertical, rowCount(), false);
    Q_EMIT dataChanged(index(row, 0), index(rowCount() - 1, 0));
    return true;
}

bool KRTDesignDataSourceModel::insertColumn(int column, const QModelIndex &parent)
{
    if (!hasEngine(d()) || column < 0 || column > columnCount())
        return false;
    sendHeldNotice();
    beginInsertColumns(parent, column, column);
    try {
        d()->matrix->insertCol(column);
    } catch (const KVNException &) {
        endInsertColumns();
        return false;
    }
    endInsertColumns();
    appendItems(d()->horizontal, columnCount(), true);
    return true;
}

// The header items are left in place. headerData() hides the surplus by checking the row count,
// and a later insert uses it again.
bool KRTDesignDataSourceModel::removeRow(int row, const QModelIndex &parent)
{
    if (!hasEngine(d()) || row < 0 || row >= rowCount())
        return false;
    sendHeldNotice();
    beginRemoveRows(parent, row, row);
    d()->matrix->deleteRow(row);
    endRemoveRows();
    return true;
}

bool KRTDesignDataSourceModel::removeColumn(int column, const QModelIndex &parent)
{
    if (!hasEngine(d()) || column < 0 || column >= columnCount())
        return false;
    sendHeldNotice();
    beginRemoveColumns(parent, column, column);
    d()->matrix->deleteCol(column);
    endRemoveColumns();
    return true;
}

// Announced as changed contents between the two rows, not as a Qt row move, so indexes held by
// views keep their positions and show new cells. Moving row 4 to 2 refreshes rows 2 to 4. Row 0
// can be neither source nor target.
bool KRTDesignDataSourceModel::moveRow(const QModelIndex &, int from, const QModelIndex &, int to)
{
    if (!hasEngine(d()))
        return true;
    const int count = rowCount();
    if (from <= 0 || to <= 0 || from >= count || to >= count)
        return false;
    sendHeldNotice();
    d()->matrix->moveRow(from, to);
    Q_EMIT dataChanged(index(std::min(from, to), 0), index(std::max(from, to), columnCount() - 1));
    return true;
}

bool KRTDesignDataSourceModel::moveColumn(const QModelIndex &, int from, const QModelIndex &, int to)
{
    if (!hasEngine(d()))
        return true;
    const int count = columnCount();
    if (from <= 0 || to <= 0 || from >= count || to >= count)
        return false;
    sendHeldNotice();
    d()->matrix->moveCol(from, to);
    Q_EMIT dataChanged(index(0, std::min(from, to)), index(rowCount() - 1, std::max(from, to)));
    return true;
}

namespace {
bool rectInside(int left, int top, int right, int bottom, int cols, int rows)
{
    // All four bounds are inclusive, so a single cell passes and a reversed rectangle fails.
    return left >= 0 && top >= 0 && left <= right && top <= bottom && right < cols && bottom < rows;
}
} // namespace

bool KRTDesignDataSourceModel::mergeCells(int left, int top, int right, int bottom)
{
    if (!hasEngine(d()) || !rectInside(left, top, right, bottom, columnCount(), rowCount()))
        return false;
    d()->matrix->merge(left, top, right, bottom);
    // Goes through cellChanged(), so it joins a held notice; unMergeCells() emits for its whole
    // rectangle at once, even during a hold.
    cellChanged(left, top);
    return true;
}

bool KRTDesignDataSourceModel::unMergeCells(int left, int top, int right, int bottom)
{
    if (!hasEngine(d()) || !rectInside(left, top, right, bottom, columnCount(), rowCount()))
        return false;
    d()->matrix->unMerge(left, top, right, bottom);
    Q_EMIT dataChanged(index(top, left), index(bottom, right));
    return true;
}

// Takes the text as the user sees it. With recording it pushes a command; otherwise it converts
// the text to the stored form and writes it. It doesn't compare old and new, so an equal value
// still makes an undo step; setData() filters those out beforehand.
void KRTDesignDataSourceModel::setCellValue(int column, int row, int attribute, const QString &text, bool record)
{
    if (column < 0 || row < 0 || attribute < dcaValueExpr || attribute > dcaDesignDataType)
        return;
    if (!(d()->undoStack && record)) {
        QString stored = text;
        if (attribute == dcaValueExpr)
            stored = krt::addQuoteDelEqual(text);
        else if (attribute == dcaDisplayValueExpr)
            stored = krt::quoteString(text, '\'');
        setCellStoredValue(column, row, attribute, stored);
        return;
    }
    KRTDesignCell c = designCell(column, row);
    if (c.isNull())
        return;
    // Both texts in the form the cell stores them, so replaying either puts back exactly that.
    QString oldText, newText;
    switch (attribute) {
    case dcaValueExpr:
        oldText = c.valueExpr();
        newText = krt::addQuoteDelEqual(text);
        break;
    case dcaDisplayValueExpr:
        oldText = c.displayValueExpr();
        newText = krt::quoteString(text, '\'');
        break;
    case dcaDesignExtendType:
        oldText = QString::number(c.designExtendType());
        // Passed through a number so that the new text has the same form as the old one.
        newText = QString::number(krt::designTextNumber(text));
        break;
    default:
        oldText = QString::number(c.designDataType());
        newText = QString::number(krt::designTextNumber(text));
        break;
    }
    recordStoredValue(c, column, row, attribute, oldText, newText);
}

// Pushes one cell value command, with both texts already in stored form. The reserved column
// refuses the value and display expressions but still takes the extend and data types; the test
// relies on those two coming after dcaDisplayValueExpr.
void KRTDesignDataSourceModel::recordStoredValue(KRTDesignCell &cell, int column, int row, int attribute,
                                                 const QString &oldText, const QString &newText)
{
    KRTDesignDataSourceModelPrivate *p = d();
    if (!p->undoStack || (isReservedColumn(column) && attribute <= dcaDisplayValueExpr))
        return;
    // The push runs the command at once, with nothing in between that could move the cell.
    p->pushedCell = std::addressof(cell);
    p->pushedColumn = column;
    p->pushedRow = row;
    p->undoStack->push(new KRTDesignCommand(this, KRTDesignCommandInfo(dckCellValue, attribute, column, row, oldText, newText)));
    // The handle belongs to the caller and is good only during the push. It is cleared here too,
    // in case the command didn't use it up.
    p->pushedCell = nullptr;
    p->pushedColumn = p->pushedRow = -1;
}

void KRTDesignDataSourceModel::setCellStoredValue(int column, int row, int attribute, const QString &storedText)
{
    KRTDesignDataSourceModelPrivate *p = d();
    if (isReservedColumn(column) && attribute <= dcaDisplayValueExpr)
        return;
    if (p->pushedCell && p->pushedColumn == column && p->pushedRow == row) {
        // Taken out before the store, so that another store set off by the change notice looks its
        // cell up afresh.
        KRTDesignCell *pushed = std::exchange(p->pushedCell, nullptr);
        p->pushedColumn = p->pushedRow = -1;
        storeValue(*pushed, column, row, attribute, storedText);
        return;
    }
    KRTDesignCell c = designCell(column, row);
    storeValue(c, column, row, attribute, storedText);
}

// The common end of direct edits and replays. A null cell or an unknown attribute changes nothing
// and sends no notice.
void KRTDesignDataSourceModel::storeValue(KRTDesignCell &c, int column, int row, int attribute,
                                          const QString &storedText)
{
    if (c.isNull())
        return;
    switch (attribute) {
    case dcaValueExpr: c.setValueExpr(storedText); break;
    case dcaDisplayValueExpr: c.setDisplayValueExpr(storedText); break;
    case dcaDesignExtendType: c.setDesignExtendType(KRTExtendType(int32_t(krt::designTextNumber(storedText)))); break;
    case dcaDesignDataType: c.setDesignDataType(KRTDataType(int32_t(krt::designTextNumber(storedText)))); break;
    default: return;
    }
    // Reports the position the edit was made at, which for a merged cell may differ from the
    // master that was written.
    cellChanged(column, row);
}

void KRTDesignDataSourceModel::setColWidth(int column, int oldWidth, int newWidth, bool record)
{
    if (!hasEngine(d()) || column < 0 || column >= columnCount())
        return;
    if (d()->undoStack && record) {
        // Kind 11 is dckResize; sub-kind 0 marks a column and 1, in setRowHeight(), a row. The old
        // width is the caller's, not read from the matrix, so it must be the width before the drag
        // for undo to restore it.
        d()->undoStack->push(new KRTDesignCommand(
            this, KRTDesignCommandInfo(11, 0, column, 0, QString::number(oldWidth), QString::number(newWidth))));
        return;
    }
    // Reached without a stack or with recording off, which is how a replay sets the width without
    // pushing another command.
    d()->matrix->setColWidths(column, newWidth);
    Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

void KRTDesignDataSourceModel::setRowHeight(int row, int oldHeight, int newHeight, bool record)
{
    if (!hasEngine(d()) || row < 0 || row >= rowCount())
        return;
    if (d()->undoStack && record) {
        d()->undoStack->push(new KRTDesignCommand(
            this, KRTDesignCommandInfo(11, 1, 0, row, QString::number(oldHeight), QString::number(newHeight))));
        return;
    }
    d()->matrix->setRowHeights(row, newHeight);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void KRTDesignDataSourceModel::setCellExprFormat(const QList<QModelIndex> &indexes, KRTFormatType item,
                                                 const QString &value, bool record)
{
    if (indexes.isEmpty() || item < ftAllowRePrint || item > ftVertAlignment)
        return;
    // Gathers one record per cell into a single command, so one undo covers the whole selection.
    // If at least one cell differs, the unchanged ones are recorded too; if none does, nothing is
    // pushed.
    if (d()->undoStack && record) {
        QList<KRTDesignCommandInfo> records;
        bool changed = false;
        for (const QModelIndex &at : indexes) {
            KRTDesignCell c = designCell(at.column(), at.row());
            if (c.isNull())
                continue;
            // The old text is kept as stored, so the undo puts back exactly that; the font name
            // compares as the name it gives (an empty one is the default font).
            const QString oldText = exprText(c, item);
            QString shown = oldText;
            // Font names are stored in quotes but arrive here plain. Choosing the default font for
            // a cell with no font expression counts as no change.
            if (item == ftFontName)
                shown = oldText.isEmpty() ? kDefaultFontName : krt::dequotedString(oldText, '\'');
            changed = changed || shown != value;
            // Kind 9 is dckFormatItem. For a font name the old text is in stored, quoted form and
            // the new text is the plain name, so the two can't be handled alike.
            records << KRTDesignCommandInfo(9, item, at.column(), at.row(), oldText, value, indexes);
        }
        if (changed)
            d()->undoStack->push(new KRTDesignCommand(this, records));
        return;
    }
    setCellExprFormatStored(indexes, item, item == ftFontName ? krt::quoteString(value, '\'') : value);
}

// Writes the text as it is, with no quoting; a font name must come already quoted.
void KRTDesignDataSourceModel::setCellExprFormatStored(const QList<QModelIndex> &indexes, KRTFormatType item,
                                                       const QString &stored)
{
    if (indexes.isEmpty() || item < ftAllowRePrint || item > ftVertAlignment)
        return;
    for (const QModelIndex &at : indexes) {
        KRTDesignCell c = designCell(at.column(), at.row());
        if (c.isNull())
            continue;
        KRTCellExprFormat exprFormat = c.exprFormat();
        if (exprFormat.isNull())
            continue;
        exprFormat.setExpr(item, stored);
        // data() reads the font and border widths from the plain format, so that format is handed
        // over together with the changed expressions.
        evaluateFormatItems(c.format(), exprFormat);
    }
    // One notice over the rectangle the edited cells span.
    int top = indexes.first().row(), bottom = top, left = indexes.first().column(), right = left;
    // Cells at row 2, column 5 and row 7, column 1 give rows 2 to 7 and columns 1 to 5.
    for (const QModelIndex &at : indexes) {
        top = std::min(top, at.row());
        bottom = std::max(bottom, at.row());
        left = std::min(left, at.column());
        right = std::max(right, at.column());
    }
    if (d()->holds > 0) {
        cellsChanged(left, top, right, bottom);
        return;
    }
    const QModelIndex first = index(top, left), last = index(bottom, right);
    // index() doesn't check a column's upper bound, so the right edge is tested here.
    if (first.isValid() && last.isValid() && right < columnCount())
        Q_EMIT dataChanged(first, last);
}
