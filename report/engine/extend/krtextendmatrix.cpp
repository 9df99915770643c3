/*
 * Builds an extended grid from a design grid, calculates its cells and finds the row heights and
 * column widths that fit the results. The matrix constructor makes one cell per unmerged design
 * cell, links it to its left and top masters and files it in an instance index kept per design
 * cell. A value runs from the design cell's parser through calcValue into m_value; calcDisplayText
 * and displayValue then make the text that the fitting code measures. Questions about masters and
 * instances are answered from those indexes, or from lists cached until the change stamp moves.
 * Cells must therefore leave the indexes before the grid drops them.
 */
#include "krtextendmatrix.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdatareader.h"
#include "krtdbhelp.h"
#include "krtdatawithrecord.h"
#include "krtdesignmatrix.h"
#include "krtgroup.h"
#include "krtrecorddata.h"
#include "krttable.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtfunctions.h"
#include "krtimage.h"
#include "krtmoveexpr.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QFont>
#include <QFontMetrics>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace {
// The first two are option numbers looked up through templateOption; the kType values are data
// type codes compared with a design cell's dataType().
constexpr int kZeroAsEmptyText = 7;
constexpr int kAllowNullFormat = 17;
constexpr int kTypeNull = 115;
constexpr int kTypeImage = 117;
constexpr int kTypeVector = 118;
constexpr int kTypeChart = 119;

// Missing metadata, a missing option set and a missing option all give the fallback, so the caller
// picks the answer for an unset option. displayValue passes true for kAllowNullFormat and false
// for kZeroAsEmptyText.
bool templateOption(IKRTMetaData *meta, int option, bool fallback)
{
    if (!meta)
        return fallback;
    IKRTOptions *options = meta->options();
    IKRTOption *o = options ? options->items(KRTOptionType(option)) : nullptr;
    return o ? o->asBoolean() : fallback;
}

// Cells of these two types carry a CKRTImage beside their value, filled by setAsString.
// kTypeVector is left out because its value goes through displayValue as text.
bool isPictureType(int type) { return type == kTypeImage || type == kTypeChart; }
} // namespace

// ---- cells

CKRTExtendCell::CKRTExtendCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool)
    : CKRTViewCell(formatPool, optionPool)
{
    m_value.setSysMacro(this);
}

CKRTExtendCell::~CKRTExtendCell() = default;

// Answers the interfaces this class adds and leaves the rest to the base. The casts matter because
// each interface may sit at a different address inside the object, and the AddRef gives the caller
// a reference it has to release.
HRESULT CKRTExtendCell::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTExtendCell) {
        *out = static_cast<IKRTExtendCell *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IKRTImage) {
        *out = static_cast<IKRTImage *>(this);
        AddRef();
        return S_OK;
    }
    return CKRTViewCell::_QueryInterface(iid, out);
}

// Without an owner the column object isn't set at all, so a new cell needs setOwnerMatrix first;
// the same holds for setRow.
void CKRTExtendCell::setCol(int32_t index)
{
    if (owner())
        setColObj(owner()->colObj(index));
    noteLinkChange();
}

void CKRTExtendCell::setRow(int32_t index)
{
    if (owner())
        setRowObj(owner()->rowObj(index));
    noteLinkChange();
}

IKRTDesignCell *CKRTExtendCell::designCell() { return m_designCell; }

// A null or foreign implementation of the interface ends up as a null design cell. The other
// methods accept that state: the data type falls back to 1 and calcValue stores null.
void CKRTExtendCell::setDesignCell(IKRTDesignCell *cell)
{
    m_designCell = dynamic_cast<CKRTDesignCell *>(cell);
    noteLinkChange();
}

void CKRTExtendCell::clearAssignData() { m_value.freeData(); }

void CKRTExtendCell::setLeftMasterCell(IKRTExtendCell *cell) { linkLeftMaster(dynamic_cast<CKRTExtendCell *>(cell)); }

void CKRTExtendCell::setTopMasterCell(IKRTExtendCell *cell) { linkTopMaster(dynamic_cast<CKRTExtendCell *>(cell)); }

KRTDataType CKRTExtendCell::getDataType() { return m_designCell ? m_designCell->dataType() : KRTDataType(1); }

CKRTExtendMatrix *CKRTExtendCell::extendOwner() const
{
    CKRTMatrix *m = owner();
    return m ? m->asExtendMatrix() : nullptr;
}

// The matrix constructor applies the same two conditions when it chooses CKRTExtendMainCell for a
// position, so a change here has to be made there too.
bool CKRTExtendCell::isExpanding() const
{
    return m_designCell && krt::dataTypeIsList(m_designCell->dataType()) && m_designCell->extendType() != KRTExtendType(1);
}

// Keeps the picture of an image or chart cell in step with its text. Empty text drops the picture,
// after which cellImageHeight and cellImageWidth give 0 and the cell asks for no space.
void CKRTExtendCell::setAsString(const QString &v)
{
    m_value.setAsString(v);
    if (!m_designCell || !isPictureType(m_designCell->dataType()))
        return;
    if (v.isEmpty()) {
        m_picture.reset();
        return;
    }
    if (!m_picture)
        m_picture.reset(new CKRTImage);
    m_picture->setText(v);
}

CKRTDataReader *CKRTExtendCell::evaluate(bool checkCircular) { return evaluate(checkCircular, nullptr); }

// calcCount is the number of evaluations since a caller last set it to 0. With checkCircular the
// first evaluation sees 0 and raises it to 1; if the expression leads back to this cell, the
// second sees 1 and raises the error. A caller that wants a fresh checked calculation must reset
// the count first, as calcCellInRange does.
CKRTDataReader *CKRTExtendCell::evaluate(bool checkCircular, CKRTExprParser::DirectValue *direct)
{
    if (checkCircular && calcCount >= 1)
        krtError(QStringLiteral("Extend Cell %1, Design Cell %2:").arg(notation(), m_designCell ? m_designCell->notation() : QString())
                 + QString::fromUtf8("发生循环计算"));
    ++calcCount;
    CKRTExprParser *parser = m_designCell ? m_designCell->valueParserObj() : nullptr;
    if (!parser)
        return nullptr;
    // The parser belongs to the design cell and serves all cells made from it, so the current cell
    // must be set before every evaluation; otherwise references would be resolved from the cell
    // evaluated before.
    parser->setCurrentCell(this);
    return direct ? parser->evaluateForCell(*direct) : parser->evaluateText(QString());
}

// A negative element asks for the whole list as text, any other for one item. With three items, -1
// stores the joined text, 1 the second item and 3 null. A list of one item gives that item
// whatever element is asked for, and an empty list gives null.
void CKRTExtendCell::assignList(CKRTDataReader *reader, int element)
{
    const int n = reader->count();
    if (n == 0)
        m_value.setIsNull(true);
    else if (n == 1)
        m_value.setAsVariant(reader->variantValues(0));
    else if (element < 0)
        setAsString(reader->asString());
    else if (element < n)
        m_value.setAsVariant(reader->variantValues(element));
    else
        m_value.setIsNull(true);
}

// Stores null when there is no design cell, no expression or a kTypeNull type, and does so without
// evaluating, so calcCount stays as it was. Otherwise the result comes either as a direct value or
// through a reader.
void CKRTExtendCell::calcValue(bool checkCircular)
{
    if (!m_designCell || m_designCell->dataType() == kTypeNull || m_designCell->valueExpr().isEmpty()) {
        m_value.setIsNull(true);
        return;
    }
    // The parser may put a single value here instead of going through a reader. The read flag
    // tells which of the two happened, so it has to be tested before the reader is looked at.
    CKRTExprParser::DirectValue direct;
    CKRTDataReader *r = evaluate(checkCircular, &direct);
    if (direct.read) {
        m_value.setIsNull(direct.null);
        if (direct.null)
            return;
        m_value.setAsVariant(direct.value);
        // Storing the variant alone doesn't touch the picture; passing the text through
        // setAsString creates or updates it.
        if (isPictureType(m_designCell->dataType()))
            setAsString(m_value.asString());
        return;
    }
    if (!r || !r->dataObj()) {
        m_value.setIsNull(true);
        return;
    }
    const bool null = r->isNull();
    m_value.setIsNull(null);
    if (null)
        return;
    if (!r->isList()) {
        m_value.setAsVariant(r->asVariant());
        if (m_designCell && isPictureType(m_designCell->dataType()))
            setAsString(m_value.asString());
        return;
    }
    // A plain cell has no instance number to pick an item by, so it asks for the whole list with
    // -1.
    assignList(r, -1);
}

// Takes the item at instanceIndex() instead of the whole list, so the instances of an expanding
// cell share one list expression and each show a different item. With a list of two, an instance
// with index 2 becomes null. A missing reader or a result that is neither null nor a list leaves
// the value as it was.
void CKRTExtendAwareCell::calcValue(bool checkCircular)
{
    CKRTDataReader *r = evaluate(checkCircular);
    if (!r || !r->dataObj())
        return;
    if (r->isNull()) {
        setIsNull(true);
        return;
    }
    if (!r->isList())
        return;
    assignList(r, instanceIndex());
}

// An empty m_displayText means there is no display text of its own, and displayValue then falls
// back to the value. recalcDependents runs this after calcValue, so a display expression that uses
// the cell's value sees the new one.
void CKRTExtendCell::calcDisplayText()
{
    if (!m_designCell || m_designCell->displayValueExpr().isEmpty()) {
        m_displayText.clear();
        return;
    }
    CKRTExprParser *parser = m_designCell->displayValueParserObj();
    if (!parser) {
        m_displayText.clear();
        return;
    }
    parser->setCurrentCell(this);
    CKRTDataReader *r = parser->evaluateText(QString());
    m_displayText = r && r->dataObj() ? r->asString() : QString();
}

// Works in three steps whose order matters: choose the display text or the value, apply the format
// pattern, then blank zeros if the template asks for it.
QString CKRTExtendCell::displayValue()
{
    QString text = m_displayText;
    const int designType = m_designCell ? int(m_designCell->dataType()) : 1;
    if (text.isEmpty())
        text = designType == kTypeVector ? QString::fromUtf8(m_value.asVariant().toByteArray()) : m_value.asString();
    // The format follows the display data type, which may differ from the data type of the value.
    // The code below formats 2 and 3 as numbers and 6 as date and time; other types keep their
    // text even with a pattern set.
    const int t = m_designCell ? int(krt::baseDataTypeIncludeDateTimeOf(m_designCell->displayDataType())) : 1;
    CKRTExtendMatrix *m = extendOwner();
    IKRTMetaData *meta = m ? m->metaData() : nullptr;
    CKRTCellFormat *f = formatObj();
    const QString pattern = f ? f->formatString() : QString();
    bool apply = !pattern.isEmpty();
    // With kAllowNullFormat off, a null cell keeps its text unformatted. With it on or unset,
    // empty text of a numeric type is read as 0 and formatted like any zero.
    if (apply && meta && !templateOption(meta, kAllowNullFormat, true) && isNull())
        apply = false;
    if (apply && (t == 2 || t == 3))
        text = formatFloat(pattern, strToFloatDef(text, 0));
    else if (apply && t == 6)
        text = dateTimeToStr(doubleToDateTime(chsStrToDateTime(text)), pattern);
    // Runs on the formatted text, so a small number that the pattern rounds to 0.00 is blanked as
    // well. The default of 1 keeps text that can't be read as a number, since only a parsed 0
    // counts as zero.
    if (meta && templateOption(meta, kZeroAsEmptyText, false) && (t == 2 || t == 3))
        if (text.isEmpty() || strToFloatDef(text, 1) == 0)
            text.clear();
    return text;
}

CKRTExtendCell *CKRTExtendCell::clone()
{
    auto *c = new CKRTExtendCell(formatObj() ? formatObj()->pool() : nullptr, optionObj() ? optionObj()->pool() : nullptr);
    c->copyFrom(this);
    return c;
}

// The design cell is copied separately from what assign takes over, and the link change is noted
// because master and instance lookups compare design cells.
void CKRTExtendCell::copyFrom(CKRTExtendCell *other)
{
    assign(*other);
    m_designCell = other->m_designCell;
    noteLinkChange();
}

namespace {
// Chains are a few cells long; only a longer one pays for the cycle check.
constexpr int kShortChain = 64;
} // namespace

// The walk starts at this cell, so a cell counts as its own ancestor, and the nearest match wins.
// After 64 cells without a match it hands over to the slow walk, which starts again from this cell
// and so finds the same answer.
CKRTExtendCell *CKRTExtendCell::leftAncestorOfDesign(CKRTDesignCell *design)
{
    int steps = 0;
    for (CKRTExtendCell *c = this; c; c = c->m_leftMaster) {
        if (c->m_designCell == design)
            return c;
        if (++steps > kShortChain)
            return slowLeftAncestorOfDesign(design);
    }
    return nullptr;
}

// Same walk as leftAncestorOfDesign, along the top masters.
CKRTExtendCell *CKRTExtendCell::topAncestorOfDesign(CKRTDesignCell *design)
{
    int steps = 0;
    for (CKRTExtendCell *c = this; c; c = c->m_topMaster) {
        if (c->m_designCell == design)
            return c;
        if (++steps > kShortChain)
            return slowTopAncestorOfDesign(design);
    }
    return nullptr;
}

// The design test comes before the cycle test, so a looping chain that contains a match still
// returns it. The error is raised only when the walk meets a cell for the second time, which
// proves that no cell of the loop matches.
CKRTExtendCell *CKRTExtendCell::slowLeftAncestorOfDesign(CKRTDesignCell *design)
{
    QSet<CKRTExtendCell *> seen;
    for (CKRTExtendCell *c = this; c; c = c->m_leftMaster) {
        if (c->m_designCell == design)
            return c;
        if (seen.contains(c))
            krtError(QString::fromUtf8("单元格的主格链构成循环: %1").arg(notation()));
        seen.insert(c);
    }
    return nullptr;
}

CKRTExtendCell *CKRTExtendCell::slowTopAncestorOfDesign(CKRTDesignCell *design)
{
    QSet<CKRTExtendCell *> seen;
    for (CKRTExtendCell *c = this; c; c = c->m_topMaster) {
        if (c->m_designCell == design)
            return c;
        if (seen.contains(c))
            krtError(QString::fromUtf8("单元格的主格链构成循环: %1").arg(notation()));
        seen.insert(c);
    }
    return nullptr;
}

// Compares half-open column ranges. A cell at column 2 with span 3 ends before 5: it contains one
// at column 3 with span 2, which also ends at 5, but not one at column 3 with span 3, which ends
// at 6.
bool CKRTExtendCell::containsColsOf(CKRTExtendCell *other)
{
    return colSpan() >= other->colSpan() && other->col() >= col() && other->col() + other->colSpan() <= col() + colSpan();
}

bool CKRTExtendCell::containsRowsOf(CKRTExtendCell *other)
{
    return rowSpan() >= other->rowSpan() && other->row() >= row() && other->row() + other->rowSpan() <= row() + rowSpan();
}

// Looks one level down only: the design cell's direct left master must be this cell's design cell,
// or the answer is null. Of several slaves the one filed first in the index is returned.
CKRTExtendCell *CKRTExtendCell::leftSlaveFor(CKRTDesignCell *design)
{
    if (!design || design->leftMasterCell() != m_designCell)
        return nullptr;
    CKRTExtendMatrix *m = extendOwner();
    CKRTExtendInstanceIndex *index = m ? m->instanceIndexOf(design) : nullptr;
    const QList<CKRTExtendCell *> list = index ? index->leftSlavesOf(this) : QList<CKRTExtendCell *>();
    return list.isEmpty() ? nullptr : list.first();
}

CKRTExtendCell *CKRTExtendCell::topSlaveFor(CKRTDesignCell *design)
{
    if (!design || design->topMasterCell() != m_designCell)
        return nullptr;
    CKRTExtendMatrix *m = extendOwner();
    CKRTExtendInstanceIndex *index = m ? m->instanceIndexOf(design) : nullptr;
    const QList<CKRTExtendCell *> list = index ? index->topSlavesOf(this) : QList<CKRTExtendCell *>();
    return list.isEmpty() ? nullptr : list.first();
}

// Starts with the cell's own rectangle and grows it by the area of each slave, which in turn
// includes its slaves. A master at row 2, column 1 with left slaves in column 2 at rows 2 to 4
// gives rows 2 to 4 and columns 1 to 2.
CKRTCellRange CKRTExtendCell::dependentArea(bool left)
{
    CKRTCellRange range(CKRTCellPos(row(), col()), rowSpan(), colSpan());
    CKRTExtendMatrix *m = extendOwner();
    if (!m || !m_designCell)
        return range;
    const QList<CKRTDesignCell *> &slaves = left ? m_designCell->leftChildCells() : m_designCell->topChildCells();
    for (CKRTDesignCell *d : slaves) {
        CKRTExtendInstanceIndex *index = m->instanceIndexOf(d);
        if (!index)
            continue;
        // The test against this stops a cell that is filed as its own slave from recursing into
        // itself.
        for (CKRTExtendCell *s : left ? index->leftSlavesOf(this) : index->topSlavesOf(this))
            if (s != this)
                range.unite(s->dependentArea(left));
    }
    return range;
}

CKRTExtendMainCell::CKRTExtendMainCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool)
    : CKRTExtendAwareCell(formatPool, optionPool)
{
}

CKRTExtendMainCell::~CKRTExtendMainCell() = default;

// The main cell is instance 0 and so reads entry 0 of its own list; further instances read theirs
// through CKRTExtendedCell with m_index.
CKRTGroup *CKRTExtendMainCell::group() { return m_groups && m_groups->count() > 0 ? m_groups->groupAt(0) : nullptr; }

CKRTDataWithRecord *CKRTExtendMainCell::record() { return m_records && m_records->count() > 0 ? m_records->itemAt(0) : nullptr; }

// Copies the entries into a new list object, so later additions to or removals from the caller's
// list don't change this cell. Both lists are reset first: a cell holds records or groups, not
// both, and null or any other kind of data leaves it with neither.
void CKRTExtendMainCell::setListData(IKXPData *list)
{
    m_groups.reset();
    m_records.reset();
    if (auto *records = dynamic_cast<CKRTRecordListData *>(list)) {
        m_records.reset(static_cast<CKRTRecordListData *>(records->createNewData()));
        for (int i = 0; i < records->count(); ++i)
            m_records->addRecord(records->itemAt(i));
    } else if (auto *groups = dynamic_cast<CKRTGroupListData *>(list)) {
        m_groups.reset(static_cast<CKRTGroupListData *>(groups->createNewData()));
        for (int i = 0; i < groups->count(); ++i)
            m_groups->addGroup(groups->groupAt(i));
    }
}

// Reads the main cell's list at this instance's index. With three groups, index 2 gives the third,
// while index 3 gives a null group that still carries the table name and data type of the first,
// so expressions on a surplus instance keep a typed, empty source. Null is returned only when
// there is no list or it is empty.
CKRTGroup *CKRTExtendedCell::group()
{
    CKRTGroupListData *list = m_main ? m_main->groupList() : nullptr;
    if (!list || list->count() == 0)
        return nullptr;
    if (m_index < list->count())
        return list->groupAt(m_index);
    CKRTGroup *first = list->groupAt(0);
    return CKRTDBHelp::instance().nullGroup(first->tableObj() ? first->tableObj()->name() : QString(), first->dataType());
}

// Follows the same rule as group(), with a null record standing in for an index past the end of
// the list.
CKRTDataWithRecord *CKRTExtendedCell::record()
{
    CKRTRecordListData *list = m_main ? m_main->recordList() : nullptr;
    if (!list || list->count() == 0)
        return nullptr;
    if (m_index < list->count())
        return list->itemAt(m_index);
    CKRTDataWithRecord *first = list->itemAt(0);
    return CKRTDBHelp::instance().nullValue(first->tableObj() ? first->tableObj()->name() : QString(), first->dataType());
}

// Number 0 is the main cell itself and isn't kept in the index; the added instances are numbered
// from 1 to instanceCount. Anything outside that range gives null.
CKRTExtendCell *CKRTExtendMainCell::instanceAt(int n)
{
    if (n == 0)
        return this;
    CKRTExtendMatrix *m = extendOwner();
    CKRTExtendInstanceIndex *index = m ? m->instanceIndexOf(designCellObj()) : nullptr;
    if (!index || n < 1 || n > index->instanceCount(this))
        return nullptr;
    return index->instance(this, n);
}

// Overrides the base version so that the copy is again a main cell, able to hold list data and
// instances.
CKRTExtendCell *CKRTExtendMainCell::clone()
{
    auto *c = new CKRTExtendMainCell(formatObj() ? formatObj()->pool() : nullptr, optionObj() ? optionObj()->pool() : nullptr);
    c->copyFrom(this);
    return c;
}

// Keeps no list data of its own, just its position and the main cell whose lists it reads, so it
// follows any new list given to the main cell.
CKRTExtendedCell::CKRTExtendedCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, CKRTExtendMainCell *main,
                                   int index)
    : CKRTExtendAwareCell(formatPool, optionPool), m_index(index), m_main(main)
{
}

// ---- cell list map

template <class List> size_t CKRTCellMap<List>::home(CKRTExtendCell *key) const
{
    // Every bit of the address mixed into the low ones the table uses: a multiply alone left
    // those to a few address bits, and some heap layouts piled the keys into long runs.
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    // The mask replaces a modulo and works only for a power of two, which rehash keeps by starting
    // at 16 and doubling. The table must not be empty here, or size() - 1 would wrap around.
    return size_t(h) & (m_slots.size() - 1);
}

// Walks on from the home slot until it meets the key or an empty slot. Removed slots are stepped
// over, since a key may have been placed beyond them while they were in use. The marker for
// removed slots is refused as a key because it would match one of them.
template <class List> size_t CKRTCellMap<List>::find(CKRTExtendCell *key) const
{
    if (m_slots.empty() || !key || key == goneKey())
        return kNone;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(key);; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.key == key)
            return i;
        if (!slot.key)
            return kNone;
    }
}

// The capacity must be a power of two with room to spare for the live keys. Removed slots aren't
// carried over, so m_taken, which counts live and removed slots, equals m_full afterwards. Lists
// are swapped across rather than copied, and the old slots are destroyed, so references to lists
// taken earlier are no longer valid.
template <class List> void CKRTCellMap<List>::rehash(size_t capacity)
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(capacity);
    m_full = m_taken = 0;
    const size_t mask = capacity - 1;
    for (Slot &slot : old) {
        if (!isFull(slot))
            continue;
        size_t i = home(slot.key);
        while (m_slots[i].key)
            i = (i + 1) & mask;
        m_slots[i].key = slot.key;
        m_slots[i].list.swap(slot.list);
        ++m_full;
        ++m_taken;
    }
}

// Adds an empty list when the key is missing. The returned reference holds until a later insertion
// rehashes the table, so use it at once, as the index does with append.
template <class List> List &CKRTCellMap<List>::operator[](CKRTExtendCell *key)
{
    if (!key || key == goneKey())
        throw std::invalid_argument("cell list key");
    // One walk finds the key or where it goes: the first removed slot on the way, else the
    // empty slot that ends the walk.
    if (!m_slots.empty()) {
        const size_t mask = m_slots.size() - 1;
        size_t reuse = kNone;
        size_t i = home(key);
        for (;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.key == key)
                return slot.list;
            if (!slot.key)
                break;
            if (slot.key == goneKey() && reuse == kNone)
                reuse = i;
        }
        // A removed slot is already counted in m_taken, so reusing it needs no room check. In a
        // table of 16 the 12th taken slot still passes, as 12 * 4 equals 16 * 3; the 13th leads to
        // a rehash, to 32 if all 12 keys are live, but to 16 again if only 3 are, since (3 + 1) *
        // 2 is not above 16.
        if (reuse != kNone || (m_taken + 1) * 4 <= m_slots.size() * 3) {
            if (reuse == kNone)
                ++m_taken;
            Slot &slot = m_slots[reuse != kNone ? reuse : i];
            slot.key = key;
            slot.list.clear();
            ++m_full;
            return slot.list;
        }
    }
    // At most three quarters taken, so every walk ends at an empty slot; a table mostly of
    // removed keys is cleaned at its size rather than grown.
    if (m_slots.empty())
        rehash(16);
    else
        rehash((m_full + 1) * 2 > m_slots.size() ? m_slots.size() * 2 : m_slots.size());
    // The rebuilt table has no removed slots and the walk above showed that the key isn't in it,
    // so the first empty slot from its home is the right place.
    const size_t mask = m_slots.size() - 1;
    size_t i = home(key);
    while (m_slots[i].key)
        i = (i + 1) & mask;
    ++m_taken;
    ++m_full;
    m_slots[i].key = key;
    return m_slots[i].list;
}

namespace {
// The two overloads let value() return a QList for both kinds of list the map is built with.
const QList<CKRTExtendCell *> &cellList(const QList<CKRTExtendCell *> &list) { return list; }
QList<CKRTExtendCell *> cellList(const CKRTCellRun &run) { return run.toList(); }
} // namespace

// Unlike operator[], a lookup here leaves the table unchanged when the key is missing and returns
// an empty list.
template <class List> QList<CKRTExtendCell *> CKRTCellMap<List>::value(CKRTExtendCell *key) const
{
    const size_t at = find(key);
    return at == kNone ? QList<CKRTExtendCell *>() : cellList(m_slots[at].list);
}

// The slot gets the removed marker rather than null, because null would end the walk for keys
// placed behind it and make them unfindable. m_taken stays unchanged, since the slot still
// lengthens walks until a rehash or a reuse.
template <class List> void CKRTCellMap<List>::remove(CKRTExtendCell *key)
{
    const size_t at = find(key);
    if (at == kNone)
        return;
    m_slots[at].key = goneKey();
    m_slots[at].list.clear();
    --m_full;
}

// The member templates are defined in this source file, so other files can link only to the list
// types instantiated here. A map with a new list type needs its own line.
template class CKRTCellMap<QList<CKRTExtendCell *>>;
template class CKRTCellMap<CKRTCellRun>;

// A single cell sits in m_one without a list; the second one moves both into m_many and clears
// m_one, so at most one of the two is in use. Null is refused because a null m_one stands for an
// empty run.
void CKRTCellRun::append(CKRTExtendCell *cell)
{
    if (!cell)
        throw std::invalid_argument("cell list item");
    if (!m_many.isEmpty()) {
        m_many.append(cell);
    } else if (!m_one) {
        m_one = cell;
    } else {
        m_many = {m_one, cell};
        m_one = nullptr;
    }
}

// A run that shrinks stays in m_many even with one cell left. Once m_many is empty, m_one is null
// as well, so the next append starts over with a single cell.
void CKRTCellRun::removeAll(CKRTExtendCell *cell)
{
    if (!m_many.isEmpty())
        m_many.removeAll(cell);
    else if (m_one == cell)
        m_one = nullptr;
}

// ---- instance index

void CKRTExtendInstanceIndex::addUnderMasters(CKRTExtendCell *cell)
{
    // Files the cell under the masters it has at this moment, so they must be linked before the
    // cell is added; the matrix constructor sets both before addMain. A cell without masters is
    // filed nowhere.
    if (CKRTExtendCell *l = cell->leftMasterCell())
        m_byLeft[l].append(cell);
    if (CKRTExtendCell *t = cell->topMasterCell())
        m_byTop[t].append(cell);
}

void CKRTExtendInstanceIndex::addMain(CKRTExtendCell *cell)
{
    // A main cell without instances needs no entry: every query answers the same without one,
    // and most cells of a grid never get instances.
    addUnderMasters(cell);
}

// The order of the calls sets the numbers: the first instance added for a main cell answers to 1,
// the second to 2.
void CKRTExtendInstanceIndex::addInstance(CKRTExtendCell *main, CKRTExtendCell *instance)
{
    m_byMain[main].append(instance);
    addUnderMasters(instance);
}

// The list holds only the added instances, so number 2 is at position 1. Numbers below 0 or past
// the end give null.
CKRTExtendCell *CKRTExtendInstanceIndex::instance(CKRTExtendCell *main, int n)
{
    if (n == 0)
        return main;
    if (n < 0)
        return nullptr;
    const QList<CKRTExtendCell *> *list = m_byMain.listOf(main);
    return list && n <= list->size() ? list->at(n - 1) : nullptr;
}

// A cell can be the key of a list and an item in others, so both are cleared from all three maps.
// This goes through every list in the index, which makes it costly per cell.
void CKRTExtendInstanceIndex::forget(CKRTExtendCell *cell)
{
    m_byMain.remove(cell);
    m_byLeft.remove(cell);
    m_byTop.remove(cell);
    const auto drop = [cell](auto &list) { list.removeAll(cell); };
    m_byMain.forEachList(drop);
    m_byLeft.forEachList(drop);
    m_byTop.forEachList(drop);
}

// Looks in the same six places that forget clears, so it answers false for a cell straight after
// forget.
bool CKRTExtendInstanceIndex::holds(CKRTExtendCell *cell) const
{
    const auto has = [cell](const auto &list) { return list.contains(cell); };
    return m_byMain.contains(cell) || m_byMain.anyList(has) || m_byLeft.contains(cell) || m_byLeft.anyList(has)
           || m_byTop.contains(cell) || m_byTop.anyList(has);
}

// ---- merge map

void CKRTCellMergeIndex::build(CKRTMatrix *matrix)
{
    // The map is a snapshot: merges changed after a build aren't seen by the fitting code until
    // the next one. m_byPos points into m_ranges, so both are emptied together.
    m_ranges.clear();
    m_byPos.clear();
    const int cols = matrix->colCount();
    for (int r = 0; r < matrix->rowCount(); ++r) {
        // One row lookup per row: the scan visits every position of the grid.
        const CKRTRow *row = matrix->rowObj(r);
        for (int c = 0; c < cols; ++c) {
            CKRTCell *cell = row->cellObj(c);
            // Positions covered by a merge have no cell of their own and are skipped here; they
            // are entered from the cell at the merge's top left. Single cells get no range.
            if (!cell || (cell->rowSpan() == 1 && cell->colSpan() == 1))
                continue;
            // Each range is allocated separately, so the pointers put into m_byPos stay valid
            // while m_ranges grows.
            m_ranges.emplace_back(new CKRTMergeRange{r, c, cell->rowSpan(), cell->colSpan()});
            CKRTMergeRange *range = m_ranges.back().get();
            // Every covered position leads to the range, keyed column first. A 2 by 2 cell at row
            // 3, column 2 gives the keys (2,3), (2,4), (3,3) and (3,4).
            for (int i = 0; i < range->colSpan; ++i)
                for (int k = 0; k < range->rowSpan; ++k)
                    m_byPos.insert(qMakePair(c + i, r + k), range);
        }
    }
}

const CKRTMergeRange *CKRTCellMergeIndex::rangeAt(int col, int row) const { return m_byPos.value(qMakePair(col, row)); }

// A position outside any merge is its own top left, so callers can use the result without a test.
QPair<int, int> CKRTCellMergeIndex::topLeftOf(int col, int row) const
{
    const CKRTMergeRange *range = rangeAt(col, row);
    return range ? qMakePair(range->col, range->row) : qMakePair(col, row);
}

// ---- matrix

CKRTExtendMatrix::CKRTExtendMatrix(CKRTDesignMatrix *design)
    : CKRTViewMatrix(design->formatPool(), design->optionPool(), 0, 0), m_designRaw(design), m_design(design)
{
    // This reference keeps the design matrix alive, since cells, rows and columns here point into
    // it. The destructor gives it back.
    m_design->AddRef();
    setColCount(design->colCount());
    setRowCount(design->rowCount());
    setFixedRows(design->fixedRows());
    setFixedCols(design->fixedCols());
    // Only rows of a type other than rtData are recorded.
    for (int i = 0; i < rowCount(); ++i)
        if (auto *d = dynamic_cast<CKRTDesignRow *>(design->rowObj(i)); d && d->rowType != rtData)
            m_rowTypes.insert(d, d->rowType);
    for (int i = 0; i < rowCount(); ++i)
        for (int j = 0; j < colCount(); ++j) {
            extRow(i)->designRow = dynamic_cast<CKRTDesignRow *>(design->rowObj(i));
            extCol(j)->designCol = dynamic_cast<CKRTDesignCol *>(design->colObj(j));
            auto *dc = dynamic_cast<CKRTDesignCell *>(design->cellObj(j, i));
            // A covered design position gets no cell, and the null left in the grid is what the
            // fitting code takes as a sign to look in the merge map.
            if (!dc || dc->isMerged())
                continue;
            if (!m_indexes.contains(dc))
                m_indexes.insert(dc, new CKRTExtendInstanceIndex);
            CKRTExtendCell *cell;
            // Inside the grid, only expanding design cells get a main cell. Row 0 and column 0 get
            // main cells whatever their type, and take over no format or option.
            if (i > 0 && j > 0) {
                const bool expanding = krt::dataTypeIsList(dc->dataType()) && dc->extendType() != KRTExtendType(1);
                cell = expanding ? new CKRTExtendMainCell(formatPool(), optionPool()) : new CKRTExtendCell(formatPool(), optionPool());
                cell->assignFormat(dc->formatObj());
                cell->assignOption(dc->optionObj());
            } else {
                cell = new CKRTExtendMainCell(formatPool(), optionPool());
            }
            // The owner has to come first, because setRow and setCol find their row and column
            // objects through it.
            cell->setOwnerMatrix(this);
            setCell(j, i, cell);
            // The qualified calls store the span through CKRTViewCell itself, without running an
            // override.
            cell->CKRTViewCell::setRowSpan(dc->rowSpan());
            cell->CKRTViewCell::setColSpan(dc->colSpan());
            cell->setRow(i);
            cell->setCol(j);
            cell->setDesignCell(dc);
        }
    // Masters can lie anywhere in the grid, so they are linked in a second pass, once every cell
    // exists.
    for (int i = 0; i < rowCount(); ++i)
        for (int j = 0; j < colCount(); ++j) {
            CKRTExtendCell *c = extCell(j, i);
            if (!c)
                continue;
            CKRTDesignCell *dc = c->designCellObj();
            // Nothing has been expanded yet, so a position in the design grid is the same position
            // here and the master's notation finds its cell.
            if (CKRTDesignCell *l = dc->leftMasterCell())
                c->setLeftMasterCell(cellsByNotation(l->notation()));
            if (CKRTDesignCell *t = dc->topMasterCell())
                c->setTopMasterCell(cellsByNotation(t->notation()));
            // Comes after the masters are set, because the index files the cell under them.
            m_indexes.value(dc)->addMain(c);
        }
}

// The indexes belong to the matrix and are deleted here; the cells they point to are not. The two
// Release calls match the AddRef calls in setMetaData and the constructor.
CKRTExtendMatrix::~CKRTExtendMatrix()
{
    qDeleteAll(m_indexes);
    m_indexes.clear();
    if (m_metaData)
        m_metaData->Release();
    m_design->Release();
}

HRESULT CKRTExtendMatrix::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTExtendMatrix || iid == IID_IKRTExtendMatrix2) {
        *out = static_cast<IKRTExtendMatrix2 *>(this);
        AddRef();
        return S_OK;
    }
    return CKRTViewMatrix::_QueryInterface(iid, out);
}

CKRTExtendCol *CKRTExtendMatrix::extCol(int col) const { return static_cast<CKRTExtendCol *>(colObj(col)); }

CKRTExtendCell *CKRTExtendMatrix::cells(int32_t col, int32_t row)
{
    checkCol(col);
    return extCell(col, row);
}

// Gives null for empty or unreadable notation and for a position outside the grid, so the result
// must be tested or passed on where null is allowed.
CKRTExtendCell *CKRTExtendMatrix::cellsByNotation(const QString &text)
{
    int row = 0, col = 0;
    if (text.isEmpty() || !parseCellNotation(text, row, col) || row >= rowCount() || col >= colCount())
        return nullptr;
    return extCell(col, row);
}

CKRTExtendCell *CKRTExtendMatrix::mergedCells(int32_t col, int32_t row) { return static_cast<CKRTExtendCell *>(mergedCellObj(col, row)); }

IKRTDesignMatrix *CKRTExtendMatrix::designMatrix() { return m_design; }

void CKRTExtendMatrix::setCells(int32_t col, int32_t row, IKRTExtendCell *cell)
{
    putCell(col, row, dynamic_cast<CKRTExtendCell *>(cell));
}

// A different cell already at the position is taken out of the indexes and master links before
// setCell replaces it. Putting the same cell back skips this, so it keeps its instances and
// slaves.
void CKRTExtendMatrix::putCell(int col, int row, CKRTExtendCell *c)
{
    if (CKRTExtendCell *old = extCell(col, row); old && old != c)
        forgetCell(old);
    setCell(col, row, c);
}

void CKRTExtendMatrix::setMetaData(IKRTMetaData *metaData)
{
    // The new reference is taken before the old one is released. If the same object is set again
    // and this matrix holds its last reference, the other order would destroy it.
    if (metaData)
        metaData->AddRef();
    if (m_metaData)
        m_metaData->Release();
    m_metaData = metaData;
}

bool CKRTExtendMatrix::isPageTotalRows(int32_t row)
{
    return rowTypeAt(row) == rtPageTotal;
}

int32_t CKRTExtendMatrix::designColWidth(int32_t col) { return extCol(col)->designCol->width(); }

int32_t CKRTExtendMatrix::designRowHeigh(int32_t row) { return extRow(row)->designRow->height; }

// The row number is read from the first cell of the design row; without such a cell the answer is
// -1.
int32_t CKRTExtendMatrix::designRows(int32_t row)
{
    CKRTDesignRow *d = extRow(row)->designRow;
    auto *c = dynamic_cast<CKRTViewCell *>(d->cellObj(0));
    return c ? c->row() : -1;
}

// Writes into the design column itself, so every extended column that refers to it reads the new
// width. setDesignRowHeigh does the same for rows.
void CKRTExtendMatrix::setDesignColWidth(int32_t col, int32_t width) { extCol(col)->designCol->setWidth(width); }

void CKRTExtendMatrix::setDesignRowHeigh(int32_t row, int32_t height) { extRow(row)->designRow->height = height; }

void CKRTExtendMatrix::calcCellInRange(int32_t col, int32_t row, int32_t a, int32_t b, int32_t firstRow, int32_t lastRow,
                                       int32_t c, int32_t d)
{
    CKRTExtendCell *cell = extCell(col, row);
    CKRTExprParser *parser = cell && cell->designCellObj() ? cell->designCellObj()->valueParserObj() : nullptr;
    if (!parser)
        return;
    // The page range bounds the cell lists of the expression; the first number has no slot
    // of its own in the parser.
    (void)a;
    parser->restrictCellLists({}, b, firstRow, lastRow, c, d);
    // Clears the count left by an earlier calculation, which would otherwise be reported as a
    // circular one. A reference back to this cell during the calculation is still caught.
    cell->calcCount = 0;
    cell->calcValue(true);
}

// Goes up to the nearest visible row with a lower level and takes the cell in the same column.
// With levels 0, 1, 2, 2 in rows 3 to 6, the parent of row 6 is in row 4; if row 4 is hidden, it
// is in row 3. The result is null if there is no such row or it has no cell there.
CKRTExtendCell *CKRTExtendMatrix::treeParentCell(CKRTExtendCell *cell)
{
    const int level = rowLevels(cell->row());
    for (int n = cell->row() - 1; n >= 0; --n)
        if (rowLevels(n) < level && rowVisibles(n))
            return extCell(cell->col(), n);
    return nullptr;
}

// Deleted cells leave every index first, so no index hands out a destroyed cell.
void CKRTExtendMatrix::forgetCell(CKRTExtendCell *cell)
{
    for (CKRTExtendInstanceIndex *index : qAsConst(m_indexes))
        index->forget(cell);
    // Other cells may still name this one as their master, and that pointer would dangle once the
    // cell is gone.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < colCount(); ++c)
            if (CKRTExtendCell *other = extCell(c, r)) {
                if (other->leftMasterCell() == cell)
                    other->setLeftMasterCell(nullptr);
                if (other->topMasterCell() == cell)
                    other->setTopMasterCell(nullptr);
            }
}

// Does the work of forgetCell for a whole block, with one scan of the grid for all its cells
// instead of one per cell. The block must lie inside the grid; the callers check that.
void CKRTExtendMatrix::forgetCellsOf(int col, int row, int cols, int rows)
{
    QSet<CKRTExtendCell *> doomed;
    for (int r = row; r < row + rows; ++r)
        for (int c = col; c < col + cols; ++c)
            if (CKRTExtendCell *cell = extCell(c, r))
                doomed.insert(cell);
    if (doomed.isEmpty())
        return;
    for (CKRTExtendInstanceIndex *index : qAsConst(m_indexes))
        for (CKRTExtendCell *cell : qAsConst(doomed))
            index->forget(cell);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < colCount(); ++c)
            if (CKRTExtendCell *other = extCell(c, r)) {
                // The set holds no null, so cells without a master are left alone.
                if (doomed.contains(other->leftMasterCell()))
                    other->setLeftMasterCell(nullptr);
                if (doomed.contains(other->topMasterCell()))
                    other->setTopMasterCell(nullptr);
            }
}

// The cells must be forgotten while they still exist, so this comes before the base method. A
// range outside the grid skips that step, and the base method decides what to do with it.
void CKRTExtendMatrix::deleteRows(int32_t row, int32_t count)
{
    if (count > 0 && row >= 0 && row + count <= rowCount())
        forgetCellsOf(0, row, colCount(), count);
    CKRTViewMatrix::deleteRows(row, count);
}

void CKRTExtendMatrix::deleteCols(int32_t col, int32_t count)
{
    if (count > 0 && col >= 0 && col + count <= colCount())
        forgetCellsOf(col, 0, count, rowCount());
    CKRTViewMatrix::deleteCols(col, count);
}

// Follows left and top slaves down through all levels and adds the row of each. A row appears once
// for every cell found in it, so the caller has to remove duplicates.
void CKRTExtendMatrix::collectDependentRows(CKRTExtendCell *cell, std::vector<int> &rows)
{
    CKRTDesignCell *dc = cell->designCellObj();
    if (!dc)
        return;
    for (bool left : {true, false})
        for (CKRTDesignCell *d : left ? dc->leftChildCells() : dc->topChildCells()) {
            CKRTExtendInstanceIndex *index = instanceIndexOf(d);
            if (!index)
                continue;
            for (CKRTExtendCell *s : left ? index->leftSlavesOf(cell) : index->topSlavesOf(cell)) {
                rows.push_back(s->row());
                collectDependentRows(s, rows);
            }
        }
}

void CKRTExtendMatrix::collectDependentCols(CKRTExtendCell *cell, std::vector<int> &cols)
{
    CKRTDesignCell *dc = cell->designCellObj();
    if (!dc)
        return;
    for (bool left : {true, false})
        for (CKRTDesignCell *d : left ? dc->leftChildCells() : dc->topChildCells()) {
            CKRTExtendInstanceIndex *index = instanceIndexOf(d);
            if (!index)
                continue;
            for (CKRTExtendCell *s : left ? index->leftSlavesOf(cell) : index->topSlavesOf(cell)) {
                cols.push_back(s->col());
                collectDependentCols(s, cols);
            }
        }
}

// Deletes the row and the rows of all cells that depend on its cells, and returns the smallest row
// number deleted, which may lie above the given row. All rows are collected first, because each
// deletion changes the indexes the search relies on.
int CKRTExtendMatrix::deleteRowWithDependents(int row, const std::function<void(int)> &beforeDelete)
{
    std::vector<int> v;
    for (int c = 0; c < colCount(); ++c)
        if (CKRTExtendCell *cell = extCell(c, row))
            collectDependentRows(cell, v);
    v.push_back(row);
    std::sort(v.begin(), v.end());
    int last = -1;
    // Going from the bottom up keeps the remaining numbers valid: 5, 7, 7, 9 is deleted as 9, 7,
    // 5. The repeated 7 must be skipped, or the row that moved up into its place would go too.
    // beforeDelete runs while the row is still there.
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (*it == last)
            continue;
        last = *it;
        if (beforeDelete)
            beforeDelete(last);
        deleteRows(last, 1);
    }
    return last;
}

// The column counterpart of deleteRowWithDependents, deleting from right to left for the same
// reason.
int CKRTExtendMatrix::deleteColWithDependents(int col, const std::function<void(int)> &beforeDelete)
{
    std::vector<int> v;
    for (int r = 0; r < rowCount(); ++r)
        if (CKRTExtendCell *cell = extCell(col, r))
            collectDependentCols(cell, v);
    v.push_back(col);
    std::sort(v.begin(), v.end());
    int last = -1;
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (*it == last)
            continue;
        last = *it;
        if (beforeDelete)
            beforeDelete(last);
        deleteCols(last, 1);
    }
    return last;
}

// Gathers the cells to recalculate when the given cell changes. The list out doubles as the record
// of visited cells: one already in it isn't followed again, so circular dependencies come to an
// end. With climb, the tree parents of each cell are treated as changed too.
void CKRTExtendMatrix::collectDependentCells(QList<CKRTExtendCell *> &out, CKRTExtendCell *cell, bool climb, bool include)
{
    QList<CKRTExtendCell *> chain{cell};
    if (climb)
        while (CKRTExtendCell *p = treeParentCell(chain.last())) {
            if (chain.contains(p))
                break;
            chain.append(p);
        }
    QList<CKRTExtendCell *> found;
    // The chain's own cells are recalculated along with their dependents, except expanding ones.
    for (CKRTExtendCell *k : chain)
        if (!k->isExpanding())
            found.append(k);
    CKRTDesignCell *dc = cell->designCellObj();
    QList<CKRTDesignCell *> deps = dc ? dc->dependentCells() : QList<CKRTDesignCell *>();
    // A cell bound to a table field also affects expressions that read the field directly. For
    // table Orders and field Amount the text searched for is Orders.Amount, in both value and
    // display expressions of the whole design grid.
    if (dc && dc->updateTableObj() && dc->updateFieldSchema()) {
        const QString needle = dc->updateTableObj()->name() + QLatin1Char('.') + dc->updateFieldSchema()->fieldName();
        for (int r = 0; r < m_designRaw->rowCount(); ++r)
            for (int c = 0; c < m_designRaw->colCount(); ++c)
                if (auto *d = dynamic_cast<CKRTDesignCell *>(m_designRaw->cellObj(c, r)))
                    if (d->valueExpr().contains(needle) || d->displayValueExpr().contains(needle))
                        deps.append(d);
    }
    // Each dependent design cell as a cell reference seen from each chain cell.
    for (CKRTDesignCell *e : qAsConst(deps))
        for (CKRTExtendCell *k : qAsConst(chain)) {
            // The locator finds the instances of e that belong to k through the masters they
            // share, so a change in one group doesn't drag in the instances of the others.
            const CKRTCellVariant locator(k, e, this);
            if (!locator.leftEntry && !locator.topEntry) {
                // No master in common (a grid whose masters were never worked out): the
                // reference means every instance, as it would under the corner cell.
                for (int r = 0; r < rowCount(); ++r)
                    for (int c = 0; c < colCount(); ++c)
                        if (CKRTExtendCell *g = extCell(c, r); g && g->designCellObj() == e)
                            found.append(g);
                continue;
            }
            QList<IKRTExtendCell *> hits;
            krtCollectInstances(locator, hits);
            for (IKRTExtendCell *h : qAsConst(hits))
                if (auto *g = dynamic_cast<CKRTExtendCell *>(h))
                    found.append(g);
        }
    for (CKRTExtendCell *g : qAsConst(found)) {
        if (out.contains(g))
            continue;
        out.append(g);
        if (include || g != cell)
            collectDependentCells(out, g, climb, false);
    }
}

// Clears every listed value before calculating any, so no cell is worked out from another's
// outdated value. The value of a cell comes before its display text, and row visibility is settled
// last because it may depend on both.
void CKRTExtendMatrix::recalcDependents(CKRTExtendCell *cell, bool climb, bool include)
{
    QList<CKRTExtendCell *> list;
    collectDependentCells(list, cell, climb, include);
    for (CKRTExtendCell *c : qAsConst(list)) {
        c->clearAssignData();
        c->calcCount = 0;
    }
    for (CKRTExtendCell *q : qAsConst(list)) {
        q->calcValue(false);
        q->calcDisplayText();
        const int row = q->row();
        setRowVisibles(row, true);
        // Every column but the title column, the last one included.
        for (int j = 1; j < colCount(); ++j) {
            CKRTExtendCell *c = extCell(j, row);
            // The row was shown again just above, so one cell that asks for hiding is enough to
            // hide it, along with the other rows of its span: in row 4 with a row span of 3, rows
            // 4 to 6. No further cell needs a look after that.
            if (c && c->optionObj() && !c->optionObj()->rowVisible()) {
                for (int r = row; r < row + c->rowSpan() && r < rowCount(); ++r)
                    setRowVisibles(r, false);
                break;
            }
        }
    }
}

void CKRTExtendMatrix::calcDependedCell(IKRTExtendCell *cell)
{
    if (auto *c = dynamic_cast<CKRTExtendCell *>(cell))
        recalcDependents(c, true, true);
}

// ---- navigation

CKRTExtendCell *CKRTExtendMatrix::masterInstance(IKRTExtendCell *cell, IKRTDesignCell *design, bool left)
{
    // The search starts at the master, not at the cell, so asking for the cell's own design cell
    // finds an instance higher up the chain or null.
    auto *c = dynamic_cast<CKRTExtendCell *>(cell);
    if (!c)
        return nullptr;
    CKRTExtendCell *m = left ? c->leftMasterCell() : c->topMasterCell();
    auto *d = dynamic_cast<CKRTDesignCell *>(design);
    return m ? (left ? m->leftAncestorOfDesign(d) : m->topAncestorOfDesign(d)) : nullptr;
}

IKRTExtendCell *CKRTExtendMatrix::leftMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design)
{
    return masterInstance(cell, design, true);
}

IKRTExtendCell *CKRTExtendMatrix::topMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design)
{
    return masterInstance(cell, design, false);
}

// Siblings share the design cell and both masters, and the cell itself is among them. The pool
// comes from the index of one master where there is one, otherwise from the whole grid; the final
// filter is needed because slaves of one left master can have different top masters.
QList<CKRTExtendCell *> CKRTExtendMatrix::siblings(CKRTExtendCell *cell)
{
    QList<CKRTExtendCell *> out;
    CKRTExtendInstanceIndex *index = instanceIndexOf(cell->designCellObj());
    if (!index)
        return out;
    QList<CKRTExtendCell *> pool;
    if (CKRTExtendCell *l = cell->leftMasterCell())
        pool = index->leftSlavesOf(l);
    else if (CKRTExtendCell *t = cell->topMasterCell())
        pool = index->topSlavesOf(t);
    else
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < colCount(); ++c)
                if (CKRTExtendCell *g = extCell(c, r); g && g->designCellObj() == cell->designCellObj())
                    pool.append(g);
    for (CKRTExtendCell *g : qAsConst(pool))
        if (g->leftMasterCell() == cell->leftMasterCell() && g->topMasterCell() == cell->topMasterCell())
            out.append(g);
    return out;
}

// Counts from 0 among the siblings and gives -1 for a cell that isn't found or isn't a
// CKRTExtendCell.
int32_t CKRTExtendMatrix::instanceIndex(IKRTExtendCell *cell)
{
    auto *c = dynamic_cast<CKRTExtendCell *>(cell);
    return c ? int32_t(siblings(c).indexOf(c)) : -1;
}

// QList::value returns null for an index outside the list, so no range check is needed.
IKRTExtendCell *CKRTExtendMatrix::siblingAt(IKRTExtendCell *cell, int32_t index)
{
    auto *c = dynamic_cast<CKRTExtendCell *>(cell);
    return c ? siblings(c).value(index) : nullptr;
}

// Matches by left master rather than by row number and returns the first hit, going row by row.
// Two cells without a left master count as having the same one.
IKRTExtendCell *CKRTExtendMatrix::instanceFromRow(IKRTExtendCell *cell, IKRTDesignCell *design)
{
    auto *d = dynamic_cast<CKRTDesignCell *>(design);
    auto *c = dynamic_cast<CKRTExtendCell *>(cell);
    if (!c || !d)
        return nullptr;
    for (int r = 0; r < rowCount(); ++r)
        for (int k = 0; k < colCount(); ++k)
            if (CKRTExtendCell *g = extCell(k, r); g && g->designCellObj() == d && g->leftMasterCell() == c->leftMasterCell())
                return g;
    return nullptr;
}

IKRTExtendCell *CKRTExtendMatrix::instanceFromCol(IKRTExtendCell *cell, IKRTDesignCell *design)
{
    auto *d = dynamic_cast<CKRTDesignCell *>(design);
    auto *c = dynamic_cast<CKRTExtendCell *>(cell);
    if (!c || !d)
        return nullptr;
    for (int r = 0; r < rowCount(); ++r)
        for (int k = 0; k < colCount(); ++k)
            if (CKRTExtendCell *g = extCell(k, r); g && g->designCellObj() == d && g->topMasterCell() == c->topMasterCell())
                return g;
    return nullptr;
}

// Finds the instances of a design cell at any depth below a master, along left or top links. The
// lists for all masters of one design cell are built together and kept in m_under; a window then
// cuts the wanted rows out of a list.
QList<IKRTExtendCell *> CKRTExtendMatrix::instancesUnder(IKRTExtendCell *master, IKRTDesignCell *design, bool left,
                                                         const KRTRowWindow *window)
{
    auto *d = dynamic_cast<CKRTDesignCell *>(design);
    auto *m = dynamic_cast<CKRTExtendCell *>(master);
    if (!d || !m)
        return {};
    // Page totals ask once per page: one pass over the grid answers every master.
    CKRTDesignCell *masterDesign = m->designCellObj();
    UnderIndex &index = m_under[UnderKey{d, masterDesign, left}];
    // A different stamp means the grid has changed since the lists were built, so they may hold
    // cells that have moved or gone and must be rebuilt before use.
    if (index.stamp != changeStamp()) {
        index.byMaster.clear();
        index.rowsKnown = true;
        for (int r = 0; r < rowCount(); ++r)
            for (int k = 0; k < colCount(); ++k) {
                CKRTExtendCell *g = extCell(k, r);
                if (!g || g->designCellObj() != d)
                    continue;
                // Starting from the master keeps a cell from being listed under itself when both
                // design cells are the same.
                CKRTExtendCell *up = left ? g->leftMasterCell() : g->topMasterCell();
                CKRTExtendCell *hit = up ? (left ? up->leftAncestorOfDesign(masterDesign) : up->topAncestorOfDesign(masterDesign)) : nullptr;
                if (!hit)
                    continue;
                UnderList &list = index.byMaster[hit];
                list.cells.append(g);
                // rows runs parallel to cells and is in ascending order because the outer loop
                // goes down the grid; the binary searches below depend on that.
                list.rows.push_back(r);
                // If a cell reports another row than the one it was found in, the sorted rows
                // can't stand in for g->row(), and the window is tested cell by cell instead.
                if (g->row() != r)
                    index.rowsKnown = false;
            }
        index.stamp = changeStamp();
    }
    const auto found = index.byMaster.constFind(m);
    if (found == index.byMaster.constEnd())
        return {};
    const UnderList &list = found.value();
    if (!window)
        return list.cells;
    QList<IKRTExtendCell *> out;
    if (!index.rowsKnown) {
        for (IKRTExtendCell *g : list.cells)
            if (window->holds(g->row()))
                out.append(g);
        return out;
    }
    // The stretches of the list whose rows the window holds, taken in list order.
    std::vector<std::pair<size_t, size_t>> spans;
    // Turns a range of rows into a half-open stretch of the list. With rows 3, 3, 5, 8 a window
    // from 3 to 5 gives positions 0 up to, but not including, 3. An empty or reversed range adds
    // nothing.
    const auto span = [&](int32_t first, int32_t last) {
        if (first > last)
            return;
        const auto from = std::lower_bound(list.rows.begin(), list.rows.end(), first);
        const auto to = std::upper_bound(from, list.rows.end(), last);
        if (from != to)
            spans.emplace_back(size_t(from - list.rows.begin()), size_t(to - list.rows.begin()));
    };
    span(window->firstRow, window->lastRow);
    // Single rows inside the main range are already covered by its stretch and are left out.
    for (int32_t row : window->rows)
        if (row < window->firstRow || row > window->lastRow)
            span(row, row);
    std::sort(spans.begin(), spans.end());
    // A row listed twice gives the same stretch twice; each cell is taken once.
    size_t done = 0;
    for (const auto &s : spans) {
        for (size_t n = std::max(s.first, done); n < s.second; ++n)
            out.append(list.cells.at(int(n)));
        done = std::max(done, s.second);
    }
    return out;
}

QList<IKRTExtendCell *> CKRTExtendMatrix::instancesUnderLeft(IKRTExtendCell *master, IKRTDesignCell *design)
{
    return instancesUnder(master, design, true, nullptr);
}

QList<IKRTExtendCell *> CKRTExtendMatrix::instancesUnderTop(IKRTExtendCell *master, IKRTDesignCell *design)
{
    return instancesUnder(master, design, false, nullptr);
}

QList<IKRTExtendCell *> CKRTExtendMatrix::instancesUnderLeftIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                               const KRTRowWindow &window)
{
    return instancesUnder(master, design, true, &window);
}

QList<IKRTExtendCell *> CKRTExtendMatrix::instancesUnderTopIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                              const KRTRowWindow &window)
{
    return instancesUnder(master, design, false, &window);
}

// ---- fitting

namespace {
QFont cellFont(CKRTCellFormat *f)
{
    QFont font(f ? f->fontName() : QString());
    if (f) {
        // Qt accepts only point sizes above 0, hence the lower limit of 1.
        font.setPointSize(std::max(1, int(f->fontSize())));
        font.setBold(f->fontIsBold());
        font.setItalic(f->fontIsItalic());
        font.setUnderline(f->fontIsUnderLine());
        font.setStrikeOut(f->fontIsStrikeOut());
    }
    return font;
}
// The fitting code reads 0, also given for a cell without a format, as no fitting at all. Text
// with style 1 is fitted in height only and with style 2 in width only; drawings are fitted both
// ways for any style but 0.
int styleOf(CKRTExtendCell *c) { return c->formatObj() ? int(c->formatObj()->cellStyle()) : 0; }
int typeOf(CKRTExtendCell *c) { return c->designCellObj() ? int(c->designCellObj()->dataType()) : 1; }
bool isDrawing(int t) { return t == kTypeImage || t == kTypeVector || t == kTypeChart; }
bool cellShown(CKRTExtendCell *c) { return !c->optionObj() || c->optionObj()->cellVisible(); }
} // namespace

// Measures the text wrapped at the given width, in a rectangle tall enough not to matter. The
// width is held to at least 1 because callers subtract margins and indent, which can exceed a
// narrow column. Empty text still counts with the font's point size.
int CKRTExtendMatrix::cellTextHeight(CKRTExtendCell *cell, int width)
{
    CKRTCellFormat *f = cell->formatObj();
    const QFont font = cellFont(f);
    const QString text = cell->displayValue();
    int h;
    if (text.isEmpty())
        h = font.pointSize();
    else
        h = QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
    return h + (f ? f->topMargin() + f->bottomMargin() : 0);
}

// Measures the text on one line with 6 to spare. Text 80 wide with margins of 2 and 2 asks for 90;
// fitRowHeight then wraps at 90 + 6 - 4 = 92, so the text stays on one line.
int CKRTExtendMatrix::cellTextWidth(CKRTExtendCell *cell)
{
    CKRTCellFormat *f = cell->formatObj();
    const QFont font = cellFont(f);
    const QString text = cell->displayValue();
    const int w = text.isEmpty() ? font.pointSize() : QFontMetrics(font).horizontalAdvance(text) + 6;
    return w + (f ? f->leftMargin() + f->rightMargin() : 0);
}

// Without a picture the result is 0 with no margins added, which callers take as nothing to fit.
int CKRTExtendMatrix::cellImageHeight(CKRTExtendCell *cell)
{
    CKRTImage *p = cell->picture();
    CKRTCellFormat *f = cell->formatObj();
    return p && !p->isEmpty() ? p->height() + (f ? f->topMargin() + f->bottomMargin() : 0) : 0;
}

int CKRTExtendMatrix::cellImageWidth(CKRTExtendCell *cell)
{
    CKRTImage *p = cell->picture();
    CKRTCellFormat *f = cell->formatObj();
    return p && !p->isEmpty() ? p->width() + (f ? f->leftMargin() + f->rightMargin() : 0) : 0;
}

// Hidden columns add no width, and a span reaching past the grid is cut at its edge.
int CKRTExtendMatrix::visibleSpanWidth(CKRTExtendCell *cell)
{
    int w = 0;
    for (int c = cell->col(); c < cell->col() + cell->colSpan() && c < colCount(); ++c)
        if (colVisibles(c))
            w += colWidths(c);
    return w;
}

int CKRTExtendMatrix::visibleSpanDesignHeight(CKRTExtendCell *cell)
{
    int h = 0;
    for (int r = cell->row(); r < cell->row() + cell->rowSpan() && r < rowCount(); ++r)
        if (rowVisibles(r) && extRow(r)->designRow)
            h += designRowHeigh(r);
    return h;
}

// True also for a cell of one row. If it holds, the cell's first row has to carry the whole
// height; if not, the height is settled later, at the last visible row of the merge.
bool CKRTExtendMatrix::spanTailRowsHidden(CKRTExtendCell *cell)
{
    for (int r = cell->row() + 1; r < cell->row() + cell->rowSpan() && r < rowCount(); ++r)
        if (rowVisibles(r))
            return false;
    return true;
}

bool CKRTExtendMatrix::spanTailColsHidden(CKRTExtendCell *cell)
{
    for (int c = cell->col() + 1; c < cell->col() + cell->colSpan() && c < colCount(); ++c)
        if (colVisibles(c))
            return false;
    return true;
}

// The indent belongs to the first visible column after the title column, and only in rows of level
// 1 or more. With column 1 hidden, column 2 takes it.
bool CKRTExtendMatrix::isTreeIndentCol(int row, int col)
{
    if (rowLevels(row) <= 0 || col <= 0 || !colVisibles(col))
        return false;
    for (int c = 1; c < col; ++c)
        if (colVisibles(c))
            return false;
    return true;
}

// Asks whether all rows of the merge below this one are hidden. For a merge over rows 3 to 5 with
// row 5 hidden, row 4 answers true and row 3 false. A position with no cell at its top left gives
// false.
bool CKRTExtendMatrix::isLastVisibleRowOfMerge(int col, int row)
{
    const QPair<int, int> tl = m_mergeMap.topLeftOf(col, row);
    CKRTExtendCell *s = extCell(tl.first, tl.second);
    if (!s)
        return false;
    for (int r = row + 1; r < tl.second + s->rowSpan() && r < rowCount(); ++r)
        if (rowVisibles(r))
            return false;
    return true;
}

// Gives the height that the merged cell still needs from this row: its full height less the
// visible rows above. A cell that needs 70 over two rows of 20 leaves 30. The result can be
// negative when those rows are enough, and the caller's maximum then ignores it.
int CKRTExtendMatrix::mergedCellHeight(int col, int row, IKRTTreeIndentCalculator *indents)
{
    const QPair<int, int> tl = m_mergeMap.topLeftOf(col, row);
    CKRTExtendCell *s = extCell(tl.first, tl.second);
    if (!s || !cellShown(s) || !colVisibles(col) || styleOf(s) == 0)
        return 0;
    const int t = typeOf(s);
    int h;
    if (t == kTypeVector)
        h = rowHeights(s->row());
    else if (isDrawing(t))
        h = cellImageHeight(s);
    else {
        if (styleOf(s) != 1)
            return 0;
        int indent = 0;
        if (indents && indents->indentEnabled() && isTreeIndentCol(s->row(), s->col()))
            indent = indents->indent(rowLevels(s->row()));
        CKRTCellFormat *f = s->formatObj();
        h = cellTextHeight(s, visibleSpanWidth(s) - indent - (f ? f->leftMargin() + f->rightMargin() : 0));
    }
    if (h == 0)
        return 0;
    for (int r = s->row(); r < row; ++r)
        if (rowVisibles(r))
            h -= rowHeights(r);
    return h;
}

// The same remainder for columns: the full width less the visible columns of the merge to the
// left. Text counts only with style 2.
int CKRTExtendMatrix::mergedCellWidth(int col, int row)
{
    const QPair<int, int> tl = m_mergeMap.topLeftOf(col, row);
    CKRTExtendCell *s = extCell(tl.first, tl.second);
    if (!s || !cellShown(s) || !rowVisibles(row) || styleOf(s) == 0)
        return 0;
    const int t = typeOf(s);
    int w;
    if (t == kTypeVector)
        w = colWidths(s->col());
    else if (isDrawing(t))
        w = cellImageWidth(s);
    else {
        if (styleOf(s) != 2)
            return 0;
        w = cellTextWidth(s);
    }
    if (w == 0)
        return 0;
    for (int c = s->col(); c < col; ++c)
        if (colVisibles(c))
            w -= colWidths(c);
    return w;
}

// Returns the largest height any cell of the row asks for, but at least base. Positions without a
// cell are looked up in the merge map and count only in the last visible row of their merge, so
// the rows above it aren't stretched for the same cell.
int CKRTExtendMatrix::fitRowHeight(int row, int base, IKRTTreeIndentCalculator *indents)
{
    for (int c = 1; c < colCount(); ++c) {
        CKRTExtendCell *s = extCell(c, row);
        int h = 0;
        if (!s) {
            if (!isLastVisibleRowOfMerge(c, row))
                continue;
            h = mergedCellHeight(c, row, indents);
        } else {
            const int t = typeOf(s);
            if ((s->designCellObj() && s->designCellObj()->isMerged()) || (styleOf(s) == 2 && !isDrawing(t)) || !cellShown(s)
                || !colVisibles(c) || !spanTailRowsHidden(s) || styleOf(s) == 0)
                continue;
            // A vector cell asks for the height its row already has, so it holds the row at that
            // height without making it grow.
            if (t == kTypeVector)
                h = rowHeights(s->row());
            else if (isDrawing(t))
                h = cellImageHeight(s);
            else {
                CKRTCellFormat *f = s->formatObj();
                const int margins = f ? f->leftMargin() + f->rightMargin() : 0;
                int w;
                if (indents && indents->indentEnabled() && isTreeIndentCol(row, s->col()))
                    w = visibleSpanWidth(s) - indents->indent(rowLevels(row)) - margins;
                else
                    w = visibleSpanWidth(s) + 6 - margins;
                h = cellTextHeight(s, w);
            }
        }
        base = std::max(base, h);
    }
    return base;
}

// Starts from the current width, so a column can grow here but not shrink, whereas fitRowHeight
// starts from the base it is given. Row 0 is left out of the measuring.
int CKRTExtendMatrix::fitColWidth(int col)
{
    int result = colWidths(col);
    for (int r = 1; r < rowCount(); ++r) {
        CKRTExtendCell *s = extCell(col, r);
        int w = 0;
        if (!s) {
            const CKRTMergeRange *range = m_mergeMap.rangeAt(col, r);
            // A merged cell widens only the last column of its range, by whatever the visible
            // columns before it leave short.
            if (!range || col != range->col + range->colSpan - 1)
                continue;
            w = mergedCellWidth(col, r);
        } else {
            const int t = typeOf(s);
            if ((s->designCellObj() && s->designCellObj()->isMerged()) || (styleOf(s) == 1 && !isDrawing(t)) || !cellShown(s)
                || !rowVisibles(r) || !spanTailColsHidden(s) || styleOf(s) == 0)
                continue;
            if (t == kTypeVector)
                w = colWidths(s->col());
            else if (isDrawing(t))
                w = cellImageWidth(s);
            else
                w = cellTextWidth(s);
        }
        result = std::max(result, w);
    }
    return result;
}
