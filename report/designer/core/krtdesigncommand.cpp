/*
 * Implements the undo commands of the report designer: each carries records describing one edit,
 * redo applies it to the model and undo reverses it. The record functions at the end read the
 * model and pack what the edit will destroy into two texts, so they have to run before the edit is
 * made. QUndoStack::push calls redo at once, which means the records must be complete by then.
 * Commands and records get their memory from per-thread lists of freed blocks, because they are
 * created and dropped in large numbers.
 */
#include "krtdesigncommand.h"
#include "krtdesigncellrecord.h"
#include "krtdesigndatasourcemodel.h"
#include <QStringList>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the sanitizer sees each block freed
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Freed blocks of one class kept for its next object, on the thread that freed them; the
// general heap serves thousands of small blocks made and dropped together slowly. Trivially
// destructible, so that it outlives every object freed at exit; what it keeps is bounded.
struct FreeBlocks {
    // The link lies in the freed block itself, so the list needs no memory of its own. This
    // requires a block to be at least as large as a pointer.
    struct Block {
        Block *next;
    };
    Block *head;
    size_t count;
};

// 65536 blocks for each list on each thread; further ones go back to the heap.
constexpr size_t kKeptBlocks = size_t(1) << 16;

// Takes the block freed last. The size is used only when a new block comes from the heap, so one
// list must not mix blocks of different classes.
void *takeBlock(FreeBlocks &pool, size_t size)
{
    if (kPooled && pool.head) {
        FreeBlocks::Block *b = pool.head;
        pool.head = b->next;
        --pool.count;
        return b;
    }
    return ::operator new(size);
}

void giveBlock(FreeBlocks &pool, void *block, size_t size) noexcept
{
    if (!block)
        return;
    // An address sanitizer build takes this path for every block, so its lists stay empty.
    if (!kPooled || pool.count >= kKeptBlocks) {
        // The unsized form: clang before 19 does not declare the sized one by default.
        (void)size;
        ::operator delete(block);
        return;
    }
    // The object's destructor has already run, so its bytes are free to hold the link.
    auto *b = static_cast<FreeBlocks::Block *>(block);
    b->next = pool.head;
    pool.head = b;
    ++pool.count;
}

// Two lists because the two classes differ in size, and thread-local so that they need no lock.
thread_local FreeBlocks recordBlocks{nullptr, 0};
thread_local FreeBlocks commandBlocks{nullptr, 0};

} // namespace

// Only objects of exactly the class come here (the command is final; a record is no base).
void *KRTDesignCommandInfo::operator new(size_t size)
{
    return takeBlock(recordBlocks, size);
}

void KRTDesignCommandInfo::operator delete(void *block, size_t size) noexcept
{
    giveBlock(recordBlocks, block, size);
}

void *KRTDesignCommand::operator new(size_t size)
{
    return takeBlock(commandBlocks, size);
}

void KRTDesignCommand::operator delete(void *block, size_t size) noexcept
{
    giveBlock(commandBlocks, block, size);
}

// What the texts hold depends on the kind. For value, format and size edits they are the states
// before and after. A merge or split keeps "right,bottom" in oldText and the covered cells in
// newText; a deleted line keeps its cell records in oldText and its merged areas in newText.
KRTDesignCommandInfo::KRTDesignCommandInfo(int kind, int subKind, int column, int row, const QString &oldText,
                                           const QString &newText, const QList<QModelIndex> &indexes)
    : kind(kind), subKind(subKind), column(column), row(row), oldText(oldText), newText(newText), indexes(indexes)
{
}

// Several records are meant for format edits: redo works from the first one, while undo goes
// through them all.
KRTDesignCommand::KRTDesignCommand(KRTDesignDataSourceModel *model, const QList<KRTDesignCommandInfo> &records,
                                   QUndoCommand *parent)
    : QUndoCommand(parent), m_model(model), m_records(records)
{
}

KRTDesignCommand::KRTDesignCommand(KRTDesignDataSourceModel *model, const KRTDesignCommandInfo &record,
                                   QUndoCommand *parent)
    : QUndoCommand(parent), m_model(model)
{
    m_records.append(record);
}

KRTDesignCommand::~KRTDesignCommand() = default;

namespace {

int textNumber(const QString &text) { return int(krt::designTextNumber(text)); }

// "a,b>c,d;" entries; empty and malformed entries are skipped.
struct MergeEntry {
    int a, b, c, d;
};

// "5,4>3,2;" gives {5, 4, 3, 2}, and the empty piece after the last semicolon is dropped. Only the
// shape is checked: a coordinate that is no number is read as 0 and its entry kept.
QList<MergeEntry> mergeEntries(const QString &text)
{
    QList<MergeEntry> entries;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        if (entry.isEmpty())
            continue;
        const QStringList halves = entry.split(QLatin1Char('>'), Qt::KeepEmptyParts);
        if (halves.size() != 2)
            continue;
        const QStringList first = halves.at(0).split(QLatin1Char(','), Qt::KeepEmptyParts);
        const QStringList second = halves.at(1).split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (first.size() != 2 || second.size() != 2)
            continue;
        entries << MergeEntry{textNumber(first.at(0)), textNumber(first.at(1)), textNumber(second.at(0)),
                              textNumber(second.at(1))};
    }
    return entries;
}

// A missing part counts as 0: "7,9" gives right 7 and bottom 9, "7" gives 7 and 0.
void rightBottom(const QString &text, int &right, int &bottom)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    right = textNumber(parts.value(0));
    bottom = textNumber(parts.value(1));
}

// Covered-cell entries: the covered cell, then its master.
void remergeCovered(KRTDesignDataSourceModel *model, const QString &text)
{
    // The entry is read back to front, as mergeCells wants the master first. For master 2,2 with
    // covered cells 2,3, 3,2 and 3,3 the calls reach to 2,3, then 3,2, then 3,3, so the last one
    // spans the whole area.
    for (const MergeEntry &e : mergeEntries(text))
        model->mergeCells(e.c, e.d, e.a, e.b);
}

// Restores the cells of a deleted line from their record texts, then its merged areas
// (delete entries: right, bottom > left, top).
void restoreLine(KRTDesignDataSourceModel *model, const KRTDesignCommandInfo &info, bool column)
{
    // The position in the list is the cell's row, or its column for a deleted row. Empty pieces
    // must therefore be kept and skipped one by one; dropping them in the split would shift all
    // later cells.
    const QStringList parts = info.oldText.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i).isEmpty())
            continue;
        KRTDesignCell cell = column ? model->cell(info.column, i) : model->cell(i, info.row);
        if (!cell.isNull())
            applyCellRecordText(cell, parts.at(i));
    }
    if (!info.newText.isEmpty())
        for (const MergeEntry &e : mergeEntries(info.newText))
            model->mergeCells(e.c, e.d, e.a, e.b);
}

// Value and format edits come in large batches (a cleared block is one command per cell), whose
// notices the model sends as one when the stack has run them all.
void holdNotices(KRTDesignDataSourceModel *model, const KRTDesignCommandInfo &info, const QUndoCommand *command)
{
    if (info.kind == dckCellValue || info.kind == dckFormatItem)
        model->holdCellNoticesWhileStackRuns(command);
}

} // namespace

// An empty record list or a null model makes this do nothing, and so does an unknown kind.
void KRTDesignCommand::redo()
{
    if (!m_model || m_records.isEmpty())
        return;
    const KRTDesignCommandInfo &info = m_records.first();
    // Stands before the switch so that the hold is requested before the model changes.
    holdNotices(m_model, info, this);
    int right = 0, bottom = 0;
    switch (info.kind) {
    case dckInsertColumn: m_model->insertColumn(info.column); break;
    case dckInsertRow: m_model->insertRow(info.row); break;
    case dckDeleteColumn: m_model->removeColumn(info.column); break;
    case dckDeleteRow: m_model->removeRow(info.row); break;
    case dckMoveRow: {
        // Going through index() first means a position the model does not have is ignored.
        const QModelIndex at = m_model->index(info.row, info.column);
        if (at.isValid())
            m_model->moveRow(QModelIndex(), at.row(), QModelIndex(), at.row() + 1);
        break;
    }
    case dckMoveColumn: {
        const QModelIndex at = m_model->index(info.row, info.column);
        if (at.isValid())
            m_model->moveColumn(QModelIndex(), at.column(), QModelIndex(), at.column() + 1);
        break;
    }
    case dckMerge:
        // The record's column and row are the left and top of the area; oldText supplies the other
        // corner.
        rightBottom(info.oldText, right, bottom);
        m_model->mergeCells(info.column, info.row, right, bottom);
        break;
    case dckSplit:
        rightBottom(info.oldText, right, bottom);
        m_model->unMergeCells(info.column, info.row, right, bottom);
        break;
    case dckFormatItem:
        // One text goes to all the cells at once, so the first record's index list is enough.
        m_model->setCellExprFormat(info.indexes, KRTFormatType(info.subKind), info.newText, false);
        break;
    case dckCellValue: m_model->setCellStoredValue(info.column, info.row, info.subKind, info.newText); break;
    case dckResize:
        // subKind 0 is a column width and 1 a row height; any other value does nothing. Undo
        // passes the same two numbers the other way round.
        if (info.subKind == 0)
            m_model->setColWidth(info.column, textNumber(info.oldText), textNumber(info.newText), false);
        else if (info.subKind == 1)
            m_model->setRowHeight(info.row, textNumber(info.oldText), textNumber(info.newText), false);
        break;
    default: break;
    }
}

void KRTDesignCommand::undo()
{
    if (!m_model || m_records.isEmpty())
        return;
    const KRTDesignCommandInfo &info = m_records.first();
    holdNotices(m_model, info, this);
    int right = 0, bottom = 0;
    switch (info.kind) {
    case dckInsertColumn: m_model->removeColumn(info.column); break;
    case dckInsertRow: m_model->removeRow(info.row); break;
    case dckDeleteColumn:
        // Restoring depends on the insertion: if it fails, the records would be written over the
        // line that now stands at this position.
        if (m_model->insertColumn(info.column))
            restoreLine(m_model, info, true);
        break;
    case dckDeleteRow:
        if (m_model->insertRow(info.row))
            restoreLine(m_model, info, false);
        break;
    case dckMoveRow: {
        // The line has moved, so its place is read from the texts, the row from oldText and the
        // column from newText, and not from the record's own row and column.
        const QModelIndex at = m_model->index(textNumber(info.oldText), textNumber(info.newText));
        if (at.isValid())
            m_model->moveRow(QModelIndex(), at.row(), QModelIndex(), at.row() - 1);
        break;
    }
    case dckMoveColumn: {
        const QModelIndex at = m_model->index(textNumber(info.oldText), textNumber(info.newText));
        if (at.isValid())
            m_model->moveColumn(QModelIndex(), at.column(), QModelIndex(), at.column() - 1);
        break;
    }
    case dckMerge:
        rightBottom(info.oldText, right, bottom);
        // The order matters: splitting after the older areas were merged again would break them up
        // as well.
        m_model->unMergeCells(info.column, info.row, right, bottom);
        remergeCovered(m_model, info.newText);
        break;
    // Here the covered cells describe the area that was split, so merging them again is the whole
    // undo.
    case dckSplit: remergeCovered(m_model, info.newText); break;
    case dckFormatItem:
        // Cells edited together may have had different expressions, so each gets back the text
        // from its own record.
        for (const KRTDesignCommandInfo &each : m_records)
            m_model->setCellExprFormatStored({m_model->index(each.row, each.column)}, KRTFormatType(each.subKind),
                                             each.oldText);
        break;
    case dckCellValue: m_model->setCellStoredValue(info.column, info.row, info.subKind, info.oldText); break;
    case dckResize:
        if (info.subKind == 0)
            m_model->setColWidth(info.column, textNumber(info.newText), textNumber(info.oldText), false);
        else if (info.subKind == 1)
            m_model->setRowHeight(info.row, textNumber(info.newText), textNumber(info.oldText), false);
        break;
    default: break;
    }
}

namespace {

// A covered cell is known by its flag, the master of an area by a span above 1, so both tests are
// needed.
bool inMergedArea(KRTDesignCell &cell) { return cell.isMerged() || cell.colSpan() > 1 || cell.rowSpan() > 1; }

// Right, bottom > left, top of the area a cell belongs to.
QString areaEntry(KRTDesignDataSourceModel *model, int column, int row)
{
    // Starts from the area's master, even when the given cell is a covered one. A master at column
    // 2, row 3 spanning 3 columns and 2 rows gives "4,4>2,3;", which restoreLine turns into
    // mergeCells(2, 3, 4, 4).
    KRTDesignCell origin = model->designCell(column, row);
    if (origin.isNull())
        return QString();
    const int left = origin.col(), top = origin.row();
    return QStringLiteral("%1,%2>%3,%4;")
        .arg(left + origin.colSpan() - 1)
        .arg(top + origin.rowSpan() - 1)
        .arg(left)
        .arg(top);
}

// The semicolon is added even for a null cell, since restoreLine finds a cell by its position. An
// area that covers several cells of the line is entered once for each; the entries are equal, so
// undo repeats the same merge.
KRTDesignCommandInfo lineRecord(KRTDesignDataSourceModel *model, int line, bool column)
{
    QString records, entries;
    const int count = column ? model->rowCount() : model->columnCount();
    for (int i = 0; i < count; ++i) {
        const int c = column ? line : i, r = column ? i : line;
        KRTDesignCell cell = model->cell(c, r);
        records += cellRecordText(cell);
        records += QLatin1Char(';');
        // Row and column 0 carry no merged areas.
        if (i > 0 && !cell.isNull() && inMergedArea(cell))
            entries += areaEntry(model, c, r);
    }
    // The record holds only the line's own number; the other coordinate is 0 and is not used by
    // redo or undo.
    return column ? KRTDesignCommandInfo(dckDeleteColumn, 0, line, 0, records, entries)
                  : KRTDesignCommandInfo(dckDeleteRow, 0, 0, line, records, entries);
}

// Both corners are included. Cells that are not covered add nothing, so a merge over plain cells
// has an empty newText and its undo just splits the area.
QString coveredEntries(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom)
{
    QString entries;
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r) {
            KRTDesignCell cell = model->cell(c, r);
            if (cell.isNull() || !cell.isMerged())
                continue;
            KRTDesignCell master = model->designCell(c, r);
            if (master.isNull())
                continue;
            entries += QStringLiteral("%1,%2>%3,%4;").arg(c).arg(r).arg(master.col()).arg(master.row());
        }
    return entries;
}

} // namespace

KRTDesignCommandInfo krt::deleteColumnRecord(KRTDesignDataSourceModel *model, int column)
{
    return lineRecord(model, column, true);
}

KRTDesignCommandInfo krt::deleteRowRecord(KRTDesignDataSourceModel *model, int row)
{
    return lineRecord(model, row, false);
}

// Called after the merge, this would list the new area's own cells, and undo would merge them
// again right after splitting.
KRTDesignCommandInfo krt::mergeRecord(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom)
{
    return KRTDesignCommandInfo(dckMerge, 0, left, top, QStringLiteral("%1,%2").arg(right).arg(bottom),
                                coveredEntries(model, left, top, right, bottom));
}

// Must be taken while the area is still merged; afterwards no cell is covered and undo would have
// nothing to restore.
KRTDesignCommandInfo krt::splitRecord(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom)
{
    return KRTDesignCommandInfo(dckSplit, 0, left, top, QStringLiteral("%1,%2").arg(right).arg(bottom),
                                coveredEntries(model, left, top, right, bottom));
}
