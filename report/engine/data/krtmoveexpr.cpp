/*
 * Resolves a cell reference to extended instances in two stages. A locator is first filled with a
 * left and a top master instance, either the nearest masters shared with the computed cell or the
 * ones reached by applying an offset list. The search then descends from those entries through the
 * design cells' master chains to instances of the target cell. krtLocate does the first stage, and
 * krtFindInstance and the collecting functions do the second. A locator without a current cell
 * stands for "no instance" and makes the search return nothing.
 */
#include "krtmoveexpr.h"
#include "krterrors.h"
#include "krtvars.h"
#include <QSet>

namespace {

const char *const kMoveUnknownCell = "不能识别的单元格: %s";
const char *const kMoveBadNumber = "位置参数格式不正确";
const char *const kMoveOutOfRange = "位移对象超出范围";
const char *const kMoveCornerAlone = "层级坐标引用了00,则不能引用其它单元格";
const char *const kMoveCycle = "单元格%s的主格链存在循环";

// A reserved notation for the instance at row 0, column 0 of the extended matrix. It starts with a
// digit, so parseItem has to exempt it from the rule that such a piece is a number.
const QString kCorner = QStringLiteral("00");

[[noreturn]] void moveCycle(IKRTDesignCell *cell)
{
    krtErrorFmt(QString::fromUtf8(kMoveCycle), cell ? cell->notation() : QString());
}

// The cells met along a master chain, to stop at a cycle. Chains are short, so the first
// cells are kept in place and compared one by one; only a long chain takes a hash set.
template <class T> class MoveSeen {
public:
    // False when the cell was met before.
    bool insert(T cell)
    {
        // Only the first m_count slots are compared, since the rest of the array is uninitialised.
        for (int i = 0; i < m_count; ++i)
            if (m_first[i] == cell)
                return false;
        if (m_rest.contains(cell))
            return false;
        // The first 32 distinct cells fill the array; the 33rd and later ones go into the hash
        // set.
        if (m_count < kInPlace)
            m_first[m_count++] = cell;
        else
            m_rest.insert(cell);
        return true;
    }

private:
    static constexpr int kInPlace = 32;
    T m_first[kInPlace];
    int m_count = 0;
    QSet<T> m_rest;
};

// Walks from the cell's direct master upwards, so a cell does not count as its own master. The
// cell is put into the seen set beforehand, which makes a chain such as A, B, A raise when it
// comes back to A. The walk ends at the first match, so a cycle lying beyond the master found goes
// unnoticed.
template <class Next> bool moveIsMasterOf(IKRTDesignCell *master, IKRTDesignCell *cell, Next next)
{
    if (!master || !cell)
        return false;
    MoveSeen<IKRTDesignCell *> seen;
    seen.insert(cell);
    for (IKRTDesignCell *c = next(cell); c; c = next(c)) {
        if (!seen.insert(c))
            moveCycle(cell);
        if (c == master)
            return true;
    }
    return false;
}

IKRTDesignCell *moveLeftOf(IKRTDesignCell *c) { return c->leftMasterCell(); }
IKRTDesignCell *moveTopOf(IKRTDesignCell *c) { return c->topMasterCell(); }

// Whether the instance's master chain (the instance itself included) holds entry; a null entry
// constrains nothing.
bool moveChainHolds(IKRTExtendCell *cell, IKRTExtendCell *entry, bool left)
{
    if (!entry)
        return true;
    MoveSeen<IKRTExtendCell *> seen;
    // The walk begins at the instance itself, so an instance that is the entry passes without
    // looking at its masters.
    for (IKRTExtendCell *c = cell; c; c = left ? c->leftMasterCell() : c->topMasterCell()) {
        if (c == entry)
            return true;
        if (!seen.insert(c))
            moveCycle(cell->designCell());
    }
    return false;
}

// The child of ancestor on target's master chain: the cell whose master is ancestor.
IKRTDesignCell *moveChildTowards(IKRTDesignCell *ancestor, IKRTDesignCell *target, bool left)
{
    // With the chain C, B, A, where A is the topmost master, target C and ancestor A give B. If A
    // is the direct master of the target, the target itself is returned; if A is not on the chain,
    // the result is null.
    MoveSeen<IKRTDesignCell *> seen;
    for (IKRTDesignCell *c = target; c; c = left ? c->leftMasterCell() : c->topMasterCell()) {
        if (!seen.insert(c))
            moveCycle(target);
        if ((left ? c->leftMasterCell() : c->topMasterCell()) == ancestor)
            return c;
    }
    return nullptr;
}

// Appends instances of the locator's design cell that lie under its entries. An entry that already
// is an instance of the target answers alone; if the target hangs directly under an entry, the
// navigation lists its instances; otherwise the search goes one level down the chain and calls
// itself for each instance there. With all false it stops at the first hit, which it recognises by
// out being non-empty, so out must start empty. A missing navigation, target or current cell, or a
// depth above 256, adds nothing.
void moveSearch(const CKRTCellVariant &locator, QList<IKRTExtendCell *> &out, bool all, int depth,
                const KRTRowWindow *window = nullptr)
{
    IKRTExtendNavigation *nav = krtNavigationOf(locator.extendMatrix);
    IKRTDesignCell *target = locator.designCell;
    IKRTExtendCell *left = locator.leftEntry;
    IKRTExtendCell *top = locator.topEntry;
    if (!nav || !target || !locator.currentCell || depth > 256)
        return;
    if (left && left->designCell() == target) {
        out.append(left);
        return;
    }
    if (top && top->designCell() == target) {
        out.append(top);
        return;
    }
    IKRTDesignCell *leftDesign = left ? left->designCell() : nullptr;
    IKRTDesignCell *topDesign = top ? top->designCell() : nullptr;
    // The left entry supplies the candidates and the top entry only filters them, by having to be
    // on the candidate's top master chain. The left side is tried first, so a target directly
    // under both entries is handled here, and the return keeps the top branch from adding it
    // again.
    if (leftDesign && target->leftMasterCell() == leftDesign) {
        for (IKRTExtendCell *c : window ? nav->instancesUnderLeftIn(left, target, *window) : nav->instancesUnderLeft(left, target))
            if (moveChainHolds(c, top, false)) {
                out.append(c);
                if (!all)
                    return;
            }
        return;
    }
    // The mirror image: candidates come from the top entry and are filtered by the left one.
    if (topDesign && target->topMasterCell() == topDesign) {
        for (IKRTExtendCell *c : window ? nav->instancesUnderTopIn(top, target, *window) : nav->instancesUnderTop(top, target))
            if (moveChainHolds(c, left, true)) {
                out.append(c);
                if (!all)
                    return;
            }
        return;
    }
    // The target is further down than one level. One axis is chosen for the descent, with the left
    // preferred; if neither entry is a master of the target, nothing is found.
    const bool viaLeft = leftDesign && krtIsLeftMasterOf(leftDesign, target);
    const bool viaTop = !viaLeft && topDesign && krtIsTopMasterOf(topDesign, target);
    if (!viaLeft && !viaTop)
        return;
    IKRTDesignCell *child = moveChildTowards(viaLeft ? leftDesign : topDesign, target, viaLeft);
    if (!child)
        return;
    // With the left chain C, B, A, an entry at an instance of A and target C, these are the B
    // instances under that entry. The window is not applied to them but handed on, so that it
    // narrows the listing of C.
    const QList<IKRTExtendCell *> steps = viaLeft ? nav->instancesUnderLeft(left, child) : nav->instancesUnderTop(top, child);
    for (IKRTExtendCell *step : steps) {
        // Each step works on its own copy, in which only the entry of the chosen axis moves down.
        // The other entry stays and goes on filtering at the last level.
        CKRTCellVariant next = locator;
        (viaLeft ? next.leftEntry : next.topEntry) = step;
        moveSearch(next, out, all, depth + 1, window);
        // A step without a match does not end a single search; the next sibling is tried.
        if (!all && !out.isEmpty())
            return;
    }
}

} // namespace

// A null matrix gives null as well, so callers need only test the result.
IKRTExtendNavigation *krtNavigationOf(IKRTExtendMatrix *matrix) { return dynamic_cast<IKRTExtendNavigation *>(matrix); }

bool krtIsLeftMasterOf(IKRTDesignCell *master, IKRTDesignCell *cell) { return moveIsMasterOf(master, cell, moveLeftOf); }
bool krtIsTopMasterOf(IKRTDesignCell *master, IKRTDesignCell *cell) { return moveIsMasterOf(master, cell, moveTopOf); }

CKRTCellVariant::CKRTCellVariant(IKRTExtendCell *cell, IKRTDesignCell *design, IKRTExtendMatrix *matrix)
    : currentCell(cell), designCell(design), extendMatrix(matrix)
{
    computeEntries();
}

// Finds, for each axis, the nearest master that the target shares with the current cell, and the
// instance of it on the current cell's chain. If the current cell's left chain is D, B, A and the
// target's is C, B, A, then C is no master of D but B is, so leftEntry becomes the B instance
// above the current cell. Without a shared master the entry stays null and does not constrain the
// search.
void CKRTCellVariant::computeEntries()
{
    leftEntry = topEntry = nullptr;
    IKRTExtendNavigation *nav = krtNavigationOf(extendMatrix);
    if (!currentCell || !designCell || !nav)
        return;
    IKRTDesignCell *own = currentCell->designCell();
    // Pass 0 handles the left chain and pass 1 the top chain; each starts again at the target with
    // a new seen set.
    for (int pass = 0; pass < 2; ++pass) {
        const bool left = pass == 0;
        MoveSeen<IKRTDesignCell *> seen;
        for (IKRTDesignCell *c = designCell; c; c = left ? c->leftMasterCell() : c->topMasterCell()) {
            if (!seen.insert(c))
                moveCycle(designCell);
            if (left ? krtIsLeftMasterOf(c, own) : krtIsTopMasterOf(c, own)) {
                (left ? leftEntry : topEntry) = left ? nav->leftMasterInstanceOf(currentCell, c) : nav->topMasterInstanceOf(currentCell, c);
                break;
            }
        }
    }
}

CKRTMoveExpr::CKRTMoveExpr(IKRTDesignMatrix *designMatrix, IKRTDesignCell *designCell)
    : m_designMatrix(designMatrix), m_designCell(designCell)
{
}

CKRTMoveExpr::CKRTMoveExpr(const QString &text) { parse(text); }

// A piece is "cell:number", a cell alone or a number alone. "B1:2" gives B1 with Absolute 1, "+1"
// gives no cell with Relative 1, and "B1" gives B1 with None. An empty piece gives None without a
// cell, and move then fills in the default cell.
KRTOffsetItem CKRTMoveExpr::parseItem(const QString &piece) const
{
    const int colon = piece.indexOf(QLatin1Char(':'));
    QString first = colon < 0 ? piece : piece.left(colon);
    QString second = colon < 0 ? QString() : piece.mid(colon + 1);
    // A piece that does not begin with a letter is a bare number, so it is shifted to the number's
    // place and the cell is left open.
    if (!first.isEmpty() && !first.at(0).isLetter() && first != kCorner) {
        second = first;
        first.clear();
    }
    KRTOffsetItem item;
    if (!first.isEmpty()) {
        // Without a design matrix every cell name counts as unknown and raises, so the matrix must
        // be set before parsing a text that names cells.
        item.cell = m_designMatrix ? m_designMatrix->cellsByNotation(first) : nullptr;
        if (!item.cell)
            krtErrorFmt(QString::fromUtf8(kMoveUnknownCell), first);
    }
    if (second.isEmpty()) {
        item.kind = KRTOffsetItem::None;
        return item;
    }
    bool ok = false;
    const int value = (second.at(0) == QLatin1Char('+') ? second.mid(1) : second).toInt(&ok);
    if (!ok)
        krtError(QString::fromUtf8(kMoveBadNumber));
    const QChar lead = second.at(0);
    // The first character decides the kind: a sign or a 0 means relative, any other digit an
    // absolute position. So "0" is "no shift", while "1" is the first instance.
    if (lead == QLatin1Char('+') || lead == QLatin1Char('-') || lead == QLatin1Char('0')) {
        item.kind = KRTOffsetItem::Relative;
        item.offset = value;
    } else {
        item.kind = KRTOffsetItem::Absolute;
        // Positions are written from 1 and kept from 0: "2" is stored as 1, and text() adds the 1
        // again.
        item.offset = value - 1;
    }
    return item;
}

void CKRTMoveExpr::parse(const QString &text)
{
    m_text = text;
    m_xItems.clear();
    m_yItems.clear();
    // The part before the semicolon moves along the left masters, the part after it along the top
    // masters. "B1:2;-1" gives one x item, B1 with Absolute 1, and one y item, Relative -1.
    // Without a semicolon everything belongs to x.
    const int semi = text.indexOf(QLatin1Char(';'));
    const QString x = semi < 0 ? text : text.left(semi);
    const QString y = semi < 0 ? QString() : text.mid(semi + 1);
    if (!x.isEmpty())
        for (const QString &piece : x.split(QLatin1Char(',')))
            m_xItems.push_back(parseItem(piece));
    if (!y.isEmpty())
        for (const QString &piece : y.split(QLatin1Char(',')))
            m_yItems.push_back(parseItem(piece));
}

QString CKRTMoveExpr::text() const
{
    if (m_text == kCorner)
        return kCorner;
    auto write = [](const std::vector<KRTOffsetItem> &items) {
        QStringList parts;
        for (const KRTOffsetItem &item : items) {
            const QString name = item.cell ? item.cell->notation() : QString();
            const QString prefix = item.cell ? name + QStringLiteral(":") : QString();
            if (item.kind == KRTOffsetItem::Absolute)
                parts << prefix + QString::number(item.offset + 1);
            else if (item.kind == KRTOffsetItem::Relative)
                parts << prefix + (item.offset > 0 ? QStringLiteral("+") : QString()) + QString::number(item.offset);
            else
                parts << name;
        }
        return parts.join(QLatin1Char(','));
    };
    const QString y = write(m_yItems);
    return write(m_xItems) + (y.isEmpty() ? QString() : QStringLiteral(";") + y);
}

// Moves entry along one axis, item by item, so each item starts from where the previous one ended.
// The parameter rows selects the left master chain, otherwise the top chain is used. On entry it
// holds the current cell's direct master instance; when false is returned its value is not
// meaningful.
bool CKRTMoveExpr::move(std::vector<KRTOffsetItem> &items, bool rows, IKRTExtendCell *&entry)
{
    IKRTExtendNavigation *nav = krtNavigationOf(m_extendMatrix);
    if (!nav)
        return false;
    if (!rows && items.size() > 1)
        for (const KRTOffsetItem &item : items)
            if (item.cell && item.cell->notation() == kCorner)
                krtError(QString::fromUtf8(kMoveCornerAlone));
    for (KRTOffsetItem &item : items) {
        if (item.cell && item.cell->notation() == kCorner) {
            entry = m_extendMatrix->cells(0, 0);
            return true;
        }
        // An item without a cell refers to the design cell itself if that extends along this axis,
        // otherwise to its direct master on the axis. The choice is stored in the item, so text()
        // afterwards names the cell: "+1" may come back as "B1:+1".
        if (!item.cell && m_designCell)
            item.cell = m_designCell->extendType() == (rows ? etDown : etRight)
                            ? m_designCell
                            : (rows ? m_designCell->leftMasterCell() : m_designCell->topMasterCell());
        if (!item.cell)
            return false;
        IKRTExtendCell *itemEntry = rows ? nav->leftMasterInstanceOf(m_currentCell, item.cell)
                                         : nav->topMasterInstanceOf(m_currentCell, item.cell);
        int32_t index = item.offset;
        // The base index comes from the current cell's own master instance, not from entry. If
        // that instance has index 3, "+1" gives 4, "-1" gives 2 and a cell without a number keeps
        // 3. An absolute item needs no base, so only the other kinds raise when there is none.
        if (item.kind != KRTOffsetItem::Absolute) {
            if (!itemEntry)
                krtError(QString::fromUtf8(kMoveOutOfRange));
            index = nav->instanceIndex(itemEntry) + (item.kind == KRTOffsetItem::Relative ? item.offset : 0);
        }
        if (!entry)
            return false;
        IKRTExtendCell *from = nullptr;
        // siblingAt needs some instance of the item's cell in the region already reached. It is
        // entry itself, a master above entry, or else one looked up from entry's row or column.
        // For "A1:2,B1:+1" the first item leads to the second A1, and the second item then looks
        // for B1 from there.
        if (entry->designCell() == item.cell)
            from = entry;
        else if (rows ? krtIsLeftMasterOf(item.cell, entry->designCell()) : krtIsTopMasterOf(item.cell, entry->designCell()))
            from = rows ? nav->leftMasterInstanceOf(entry, item.cell) : nav->topMasterInstanceOf(entry, item.cell);
        else
            from = rows ? nav->instanceFromRow(entry, item.cell) : nav->instanceFromCol(entry, item.cell);
        if (!from)
            return false;
        // A negative index, such as "-1" applied to the first instance, means that nothing is
        // reached and is not passed to siblingAt.
        entry = index < 0 ? nullptr : nav->siblingAt(from, index);
        if (!entry)
            return false;
    }
    return true;
}

void CKRTMoveExpr::apply(CKRTCellVariant &locator)
{
    locator.extendMatrix = m_extendMatrix;
    if (!m_currentCell) {
        locator.currentCell = nullptr;
        return;
    }
    IKRTExtendCell *left = m_currentCell->leftMasterCell();
    IKRTExtendCell *top = m_currentCell->topMasterCell();
    // An empty list leaves its axis at the current cell's direct master. The x list goes first,
    // and if it reaches nothing the y list is not evaluated.
    if ((!m_xItems.empty() && !move(m_xItems, true, left)) || (!m_yItems.empty() && !move(m_yItems, false, top))) {
        locator.currentCell = nullptr;
        locator.leftEntry = locator.topEntry = nullptr;
        return;
    }
    locator.currentCell = m_currentCell;
    locator.designCell = m_designCell;
    locator.leftEntry = left;
    locator.topEntry = top;
}

IKRTExtendCell *krtFindInstance(const CKRTCellVariant &locator)
{
    QList<IKRTExtendCell *> out;
    moveSearch(locator, out, false, 0);
    // value(0) returns null for an empty list, which is how "not found" is reported.
    return out.value(0);
}

void krtCollectInstances(const CKRTCellVariant &locator, QList<IKRTExtendCell *> &out)
{
    out.clear();
    moveSearch(locator, out, true, 0);
}

void krtCollectInstancesIn(const CKRTCellVariant &locator, const KRTRowWindow &window, QList<IKRTExtendCell *> &out)
{
    out.clear();
    moveSearch(locator, out, true, 0, &window);
    // The steps before the last are not limited: what they found directly is sifted here.
    QList<IKRTExtendCell *> kept;
    kept.reserve(out.size());
    for (IKRTExtendCell *cell : qAsConst(out))
        if (window.holds(cell->row()))
            kept.append(cell);
    // Sifting keeps the order of the search, so the result is the full collection minus the rows
    // outside the window.
    out.swap(kept);
}

// Distinguishes three cases: no offset text uses the shared masters, "00" uses the corner
// instance, and any other text is parsed and applied as a move.
void krtLocate(CKRTCellVar *cellVar, const QString &offsetText, CKRTCellVariant &locator)
{
    CKRTExprParser *owner = cellVar->owner();
    // A context set on the variable takes precedence over the parser's current cell.
    IKRTExtendCell *cell = cellVar->context() ? cellVar->context() : owner->currentCellObj();
    locator.extendMatrix = owner->extendMatrixObj();
    locator.designCell = cellVar->designCell();
    if (!cell) {
        locator.currentCell = nullptr;
        return;
    }
    if (!offsetText.isEmpty() && offsetText != kCorner) {
        // The design matrix is passed in here because parse looks up cell names in it; the current
        // cell and the extended matrix must be set before apply, which starts from them.
        CKRTMoveExpr move(owner->designMatrixObj(), cellVar->designCell());
        move.parse(offsetText);
        move.setCurrentCell(cell);
        move.setExtendMatrix(locator.extendMatrix);
        move.apply(locator);
        return;
    }
    locator.currentCell = cell;
    locator.computeEntries();
    // Overrides what computeEntries has just found, so that the search starts from the corner
    // instance on both axes.
    if (offsetText == kCorner && locator.extendMatrix)
        locator.leftEntry = locator.topEntry = locator.extendMatrix->cells(0, 0);
}
