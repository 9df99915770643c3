/*
 * Keeps the row numbers of a row-reference macro right while rows are inserted, taken away or
 * moved. The list parses a text such as "3,5:8,?" into single and range items, forwards each row
 * event to them and writes the text back with text(). An item whose rows are gone has first row 0,
 * is shown as "?" and ignores later events. A move can split a range, in which case the item
 * inserts the extra piece into the list that holds it, and ranges reduced to one row are then
 * replaced by single items.
 */
#include "ktbrowrefparams.h"
#include "kconvert.h"
#include "ktbmacrodefs.h"
#include <algorithm>

namespace {
// How many of rows lie below row, and whether row itself is one of them.
int32_t countBelow(const std::vector<int32_t> &rows, int32_t row, bool &hit)
{
    // The rows may come in any order, but each should appear once: a row listed twice below the
    // reference is counted twice.
    int32_t below = 0;
    hit = false;
    for (int32_t r : rows) {
        if (r < row)
            ++below;
        else if (r == row)
            hit = true;
    }
    return below;
}
} // namespace

QString CKTBRowRefParam::fieldName() const { return m_list ? m_list->fieldName() : QString(); }

// ---------------------------------------------------------------------------------------------
// Single row

bool CKTBSingleRowRefParam::rowInserted(int32_t row)
{
    // Inserting at the referenced row itself pushes it down: for row 5, an insert at 5 gives 6,
    // while an insert at 6 changes nothing.
    if (m_row == 0 || row > m_row)
        return false;
    ++m_row;
    return true;
}

bool CKTBSingleRowRefParam::adjustToRows(const std::vector<int32_t> &rows)
{
    if (m_row == 0)
        return false;
    bool hit = false;
    const int32_t below = countBelow(rows, m_row, hit);
    // The referenced row itself was taken away, so the reference is lost for good; 0 is never
    // shifted back to a real row.
    if (hit) {
        m_row = 0;
        return true;
    }
    // With rows 2, 4 and 9 gone, a reference to row 5 has two of them below it and becomes 3.
    m_row -= below;
    return below > 0;
}

bool CKTBSingleRowRefParam::rowMoved(int32_t a, int32_t b)
{
    // Here a is the old position and b the final one. A reference to row 5 follows its row; a move
    // from 2 to 7 closes the gap and gives 4, a move from 8 to 3 opens one and gives 6.
    if (m_row == 0 || a == b)
        return false;
    if (a == m_row)
        m_row = b;
    else if (a < m_row && m_row <= b)
        --m_row;
    else if (b <= m_row && m_row < a)
        ++m_row;
    else
        return false;
    return true;
}

QString CKTBSingleRowRefParam::codeText() const
{
    return m_row == 0 ? fieldName() + QLatin1Char('?') : fieldName() + QString::number(m_row);
}

QString CKTBSingleRowRefParam::rowsText() const
{
    return m_row == 0 ? QStringLiteral("?") : QString::number(m_row);
}

// ---------------------------------------------------------------------------------------------
// Range

CKTBRangeRowRefParam::CKTBRangeRowRefParam(CKTBRowRefParams *list, int32_t a, int32_t b)
    : CKTBRowRefParam(list), m_first(b < a ? b : a), m_last(b < a ? a : b), m_reversed(b < a)
{
    // The initialisers order the ends so that m_first <= m_last, and m_reversed remembers the
    // written order: "8:5" is held as 5 to 8 and still printed as "8:5". A negative lower end is
    // treated as a lost reference.
    if (m_first < 0)
        m_first = 0;
}

bool CKTBRangeRowRefParam::rowInserted(int32_t row)
{
    // An insert inside the range widens it and one at or before its start shifts it: 5:8 becomes
    // 5:9 for row 6 and 6:9 for row 5, while row 9 lies behind it and changes nothing.
    if (m_first == 0 || row > m_last)
        return false;
    ++m_last;
    if (row <= m_first)
        ++m_first;
    return true;
}

bool CKTBRangeRowRefParam::adjustToRows(const std::vector<int32_t> &rows)
{
    if (m_first == 0)
        return false;
    // Rows before the range shift it, rows inside shorten it. For 5:8 with rows 2 and 6 gone, one
    // is before and one inside, so the result is 4:6.
    int32_t before = 0, inside = 0;
    for (int32_t r : rows) {
        if (r < m_first)
            ++before;
        else if (r <= m_last)
            ++inside;
    }
    if (before == 0 && inside == 0)
        return false;
    // Every row of the range is gone. Only m_first is cleared, so m_last is meaningless from here
    // on and m_first must be tested first.
    if (inside >= m_last - m_first + 1) {
        m_first = 0;
        return true;
    }
    // What remains of the range stays one block once the gaps close.
    m_first -= before;
    m_last -= before + inside;
    return true;
}

bool CKTBRangeRowRefParam::rowMoved(int32_t a, int32_t b)
{
    if (m_first == 0 || a == b)
        return false;
    CKTBRowRefParams *owner = list();
    const int32_t f = m_first, l = m_last;
    // The row comes from before the range. For 5:8, a move from 2 to 6 lands inside and splits it
    // into 4:5 and 7:8; a move from 2 to 9 passes it and gives 4:7.
    if (a < f) {
        if (b < f)
            return false;
        if (b < l) {
            m_first = f - 1;
            m_last = b - 1;
            if (owner)
                owner->insertAfter(this, owner->newRows(b + 1, l));
            return true;
        }
        m_first = f - 1;
        m_last = l - 1;
        return true;
    }
    if (a <= l) {
        // A one-row range simply follows its row, so the splitting below always leaves at least
        // one row behind.
        if (f == l) {
            m_first = m_last = b;
            return true;
        }
        // The moved row leaves the range but is still referenced, so it becomes an item of its
        // own: 5:8 with row 6 moved to 2 gives 2,6:8, and moved to 10 gives 5:7,10.
        if (b < f) {
            if (owner)
                owner->insertBefore(this, owner->newRows(b, b));
            m_first = f + 1;
            return true;
        }
        if (b > l) {
            if (owner)
                owner->insertAfter(this, owner->newRows(b, b));
            m_last = l - 1;
            return true;
        }
        // A move within the range changes the order of its rows but not which rows it covers.
        return false;
    }
    // a > l
    if (b <= f) {
        m_first = f + 1;
        m_last = l + 1;
        return true;
    }
    // Landing inside splits the range: for 5:8, a move from 10 to 7 puts 5:6 in front and leaves
    // 8:9 here.
    if (b <= l) {
        if (owner)
            owner->insertBefore(this, owner->newRows(f, b - 1));
        m_first = b + 1;
        m_last = l + 1;
        return true;
    }
    return false;
}

QString CKTBRangeRowRefParam::codeText() const
{
    const QString name = fieldName();
    if (m_first == 0)
        return name + QLatin1Char('?');
    // The field name is repeated at both ends, and a reversed range is printed with its higher row
    // first.
    const int32_t from = m_reversed ? m_last : m_first, to = m_reversed ? m_first : m_last;
    return name + QString::number(from) + QLatin1Char(':') + name + QString::number(to);
}

QString CKTBRangeRowRefParam::rowsText() const
{
    if (m_first == 0)
        return QStringLiteral("?");
    const int32_t from = m_reversed ? m_last : m_first, to = m_reversed ? m_first : m_last;
    return QString::number(from) + QLatin1Char(':') + QString::number(to);
}

// ---------------------------------------------------------------------------------------------
// List

CKTBRowRefParams::CKTBRowRefParams(CKTBRowRefMacroDef *definition, int32_t firstRow, int32_t lastRow)
    : m_definition(definition)
{
    // A last row of -1 asks for a single row instead of a range.
    if (lastRow == -1)
        m_items.push_back(new CKTBSingleRowRefParam(this, firstRow));
    else
        m_items.push_back(new CKTBRangeRowRefParam(this, firstRow, lastRow));
}

CKTBRowRefParams::~CKTBRowRefParams() { clearItems(); }

void CKTBRowRefParams::clearItems()
{
    // Without ownership the items stay alive and only the pointers are dropped.
    if (m_ownsItems)
        for (CKTBRowRefParam *item : m_items)
            delete item;
    m_items.clear();
}

QString CKTBRowRefParams::fieldName() const { return m_definition ? m_definition->fieldName() : QString(); }

void CKTBRowRefParams::parse(const QString &text)
{
    clearItems();
    int start = 0;
    bool range = false;
    // One pass cuts the text at commas and notes whether the current part contained a colon.
    // "3,5:8,?" yields a single row 3, a range 5 to 8 and a lost reference.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(':')) {
            range = true;
        } else if (c == QLatin1Char(',')) {
            parsePart(text.mid(start, i - start), range);
            range = false;
            start = i + 1;
        }
    }
    if (start < text.size())
        parsePart(text.mid(start), range);
}

void CKTBRowRefParams::parsePart(const QString &part, bool range)
{
    const QString trimmed = part.trimmed();
    // Blank parts are skipped, so "3,,5" gives two items.
    if (trimmed.isEmpty())
        return;
    if (range) {
        const int colon = trimmed.indexOf(QLatin1Char(':'));
        const int32_t a = strToInt(trimmed.left(colon).trimmed());
        const int32_t b = strToInt(trimmed.mid(colon + 1).trimmed());
        m_items.push_back(new CKTBRangeRowRefParam(this, a, b));
        return;
    }
    // Matches what rowsText writes for a lost reference, so it survives a round trip through text;
    // a lost range comes back as a single item.
    if (trimmed == QLatin1String("?")) {
        m_items.push_back(new CKTBSingleRowRefParam(this, 0));
        return;
    }
    m_items.push_back(new CKTBSingleRowRefParam(this, strToInt(trimmed)));
}

QString CKTBRowRefParams::text() const
{
    QString out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += m_items[i]->rowsText();
    }
    return out;
}

bool CKTBRowRefParams::rowInserted(int32_t row)
{
    bool changed = false;
    // The item is called before changed is tested, so the short circuit cannot skip later items.
    for (CKTBRowRefParam *item : m_items)
        changed = item->rowInserted(row) || changed;
    return changed;
}

bool CKTBRowRefParams::adjustToRows(const std::vector<int32_t> &rows)
{
    if (rows.empty())
        return false;
    bool changed = false;
    // Each item is taken by value first: collapsing replaces it in the vector.
    const std::vector<CKTBRowRefParam *> snapshot = m_items;
    for (CKTBRowRefParam *item : snapshot)
        if (item->adjustToRows(rows)) {
            changed = true;
            // May delete item, so it must not be used after this call.
            collapse(item);
        }
    return changed;
}

bool CKTBRowRefParams::rowMoved(int32_t from, int32_t to)
{
    bool changed = false;
    // From the last item to the first, so that items a split inserts are not visited again.
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        // The pieces a split inserts already have their final row numbers; visiting them would
        // shift them a second time.
        CKTBRowRefParam *item = m_items[size_t(i)];
        if (item->rowMoved(from, to)) {
            changed = true;
            collapse(item);
        }
        // An item a split inserted sits at i or above; everything below i is still unvisited.
    }
    return changed;
}

bool CKTBRowRefParams::containsRow(int32_t row) const
{
    // The test against 0 is needed because a lost range keeps its old last row and would otherwise
    // still match.
    for (CKTBRowRefParam *item : m_items)
        if (item->firstRow() != 0 && item->firstRow() <= row && row <= item->lastRow())
            return true;
    return false;
}

int CKTBRowRefParams::indexOf(CKTBRowRefParam *item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void CKTBRowRefParams::insertBefore(CKTBRowRefParam *at, CKTBRowRefParam *item)
{
    // An unknown at puts the item at the front here, and at the end in insertAfter.
    const int index = indexOf(at);
    item->setList(this);
    m_items.insert(m_items.begin() + (index < 0 ? 0 : index), item);
}

void CKTBRowRefParams::insertAfter(CKTBRowRefParam *at, CKTBRowRefParam *item)
{
    const int index = indexOf(at);
    item->setList(this);
    m_items.insert(index < 0 ? m_items.end() : m_items.begin() + index + 1, item);
}

CKTBRowRefParam *CKTBRowRefParams::newRows(int32_t first, int32_t last)
{
    // A piece of one row is made a single item at once. first must not exceed last, or the piece
    // would count as reversed.
    if (first == last)
        return new CKTBSingleRowRefParam(this, first);
    return new CKTBRangeRowRefParam(this, first, last);
}

void CKTBRowRefParams::collapse(CKTBRowRefParam *item)
{
    // Only a live range covering exactly one row is replaced; single items, lost references and
    // longer ranges stay.
    if (!item->isRange() || item->firstRow() == 0 || item->firstRow() != item->lastRow())
        return;
    const int index = indexOf(item);
    if (index < 0)
        return;
    // The replacement takes the same slot, which keeps the order of the text and the indexes a
    // running loop relies on.
    m_items[size_t(index)] = new CKTBSingleRowRefParam(this, item->firstRow());
    if (m_ownsItems)
        delete item;
}
