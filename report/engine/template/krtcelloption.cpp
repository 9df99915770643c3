/*
 * Interns cell option values: equal combinations share one record in a pool, and an option object
 * holds just a counted pointer to its record. A setter copies the current values, changes one,
 * looks the result up in the pool and moves the object to the record it gets back. The pool keeps
 * records in a list, which owns them and fixes their positions, and in a hash index whose keys
 * point into those records, so both must change together. Loading and saving go through the same
 * records, and the pool must outlive the option objects, whose destructors release into it.
 */
#include "krtcelloption.h"
#include "krtpoolhash.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <QHash>
#include <stdexcept>

namespace {

const QString kOptBreakAfterRow = QStringLiteral("BreakAfterRow");
const QString kOptBreakAfterCol = QStringLiteral("BreakAfterCol");
// The attribute name differs from the field it carries, cellVisible.
const QString kOptVisible = QStringLiteral("Visible");
const QString kOptRowVisible = QStringLiteral("RowVisible");
const QString kOptColVisible = QStringLiteral("ColVisible");
const QString kOptLeastExtendCount = QStringLiteral("LeastExtendCount");
const QString kOptCanSort = QStringLiteral("CanSort");
const QString kOptContentMergeDirection = QStringLiteral("ContentMergeDirection");

} // namespace

bool CKRTCellOptionValues::operator==(const CKRTCellOptionValues &o) const
{
    // The count is compared as text, so "1" and "01" give two records. A field added to the values
    // must be compared here, or records differing only in it would merge.
    return breakAfterRow == o.breakAfterRow && breakAfterCol == o.breakAfterCol && cellVisible == o.cellVisible &&
           rowVisible == o.rowVisible && colVisible == o.colVisible && canSort == o.canSort &&
           contentMergeDirection == o.contentMergeDirection && leastExtendCount == o.leastExtendCount;
}

size_t CKRTCellOptionValues::hash() const
{
    // Bits 0 to 5 hold the flags and the direction starts at bit 8. The defaults give 4 + 8 + 16 +
    // 32 = 60; direction 1 makes it 316. The cast through uint32_t keeps a negative direction from
    // spreading its sign over the upper bits.
    const uint64_t flags = uint64_t(breakAfterRow) | uint64_t(breakAfterCol) << 1 | uint64_t(cellVisible) << 2 |
                           uint64_t(rowVisible) << 3 | uint64_t(colVisible) << 4 | uint64_t(canSort) << 5 |
                           uint64_t(uint32_t(contentMergeDirection)) << 8;
    return krtMixHash(qHash(leastExtendCount), flags);
}

// The default record is created first and release never removes it, so first() has a record for
// each new option object.
CKRTCellOptionPool::CKRTCellOptionPool() { findOrAdd(CKRTCellOptionValues()); }

CKRTCellOptionPool::~CKRTCellOptionPool() = default;

CKRTCellOptionRecord *CKRTCellOptionPool::findOrAdd(const CKRTCellOptionValues &values)
{
    const size_t hash = values.hash();
    // This key borrows the caller's values for the lookup only; the stored key below points at the
    // record itself, which lives as long as its entry.
    const auto found = m_index.find(Key{&values, hash});
    if (found != m_index.end())
        return found->second;
    std::unique_ptr<CKRTCellOptionRecord> record(new CKRTCellOptionRecord(values, this, hash));
    CKRTCellOptionRecord *added = record.get();
    m_records.push_back(std::move(record));
    // A list iterator stays valid while other records come and go, so release can erase without
    // searching.
    added->m_place = std::prev(m_records.end());
    try {
        m_index.emplace(Key{added, hash}, added);
    } catch (...) {
        // Without its index entry the record could never be found again, so it is taken back out
        // before the error goes on.
        m_records.pop_back();
        throw;
    }
    return added;
}

void CKRTCellOptionPool::release(CKRTCellOptionRecord *record)
{
    // The first record stays even at a count of zero.
    if (--record->m_refCount > 0 || record->m_place == m_records.begin())
        return;
    // The index goes first, because its key reads the values inside the record that the next line
    // destroys.
    m_index.erase(Key{record, record->m_hash});
    m_records.erase(record->m_place);
}

const CKRTCellOptionRecord *CKRTCellOptionPool::recordAt(int index) const
{
    if (index < 0 || index >= count())
        throw std::out_of_range("option record index out of range");
    // Walks the list from the front, so the cost grows with the index. Removing a record shifts
    // the positions of those after it.
    auto it = m_records.begin();
    std::advance(it, index);
    return it->get();
}

CKRTCellOptionRecord *CKRTCellOptionPool::first() const
{
    if (m_records.empty())
        throw std::out_of_range("option pool without records");
    return m_records.front().get();
}

CKRTCellOption::CKRTCellOption(CKRTCellOptionPool *pool) : m_record(pool->first()) { pool->addRef(m_record); }

CKRTCellOption::~CKRTCellOption() { m_record->pool()->release(m_record); }

HRESULT CKRTCellOption::_QueryInterface(REFIID iid, void **out)
{
    // The cast picks the interface base, whose address can differ from that of the object. No
    // reference is counted on this path.
    if (iid == IID_IKRTCellOption) {
        *out = static_cast<IKRTCellOption *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTCellOption::moveTo(CKRTCellOptionRecord *record)
{
    CKRTCellOptionRecord *old = m_record;
    // The new reference is taken before the old one is dropped, so moving to the current record
    // cannot destroy it. A record fresh from findOrAdd has a count of zero and gets its first
    // reference here. Each record is counted by its own pool.
    record->pool()->addRef(record);
    m_record = record;
    old->pool()->release(old);
}

void CKRTCellOption::assign(const CKRTCellOption &other)
{
    if (other.m_record != m_record)
        moveTo(other.m_record);
}

void CKRTCellOption::setValues(const CKRTCellOptionValues &values)
{
    if (values != *m_record)
        moveTo(m_record->pool()->findOrAdd(values));
}

// Setting an unchanged value returns before any copy or lookup. For example, setCanSort(false) on
// the default record appends a record with canSort false if none exists, moves the object there
// and leaves the default record in place.
#define KRT_OPTION_SETTER(Setter, field, Type)                                                                   \
    void CKRTCellOption::Setter(Type value)                                                                       \
    {                                                                                                             \
        if (m_record->field == value)                                                                             \
            return;                                                                                               \
        moveTo(m_record->pool()->derive(m_record, [&](CKRTCellOptionValues &v) { v.field = value; }));            \
    }

KRT_OPTION_SETTER(setBreakAfterCol, breakAfterCol, bool)
KRT_OPTION_SETTER(setBreakAfterRow, breakAfterRow, bool)
KRT_OPTION_SETTER(setCellVisible, cellVisible, bool)
KRT_OPTION_SETTER(setColVisible, colVisible, bool)
KRT_OPTION_SETTER(setRowVisible, rowVisible, bool)
KRT_OPTION_SETTER(setCanSort, canSort, bool)
KRT_OPTION_SETTER(setContentMergeDirection, contentMergeDirection, KRTContentMergeDirection)
KRT_OPTION_SETTER(setLeastExtendCount, leastExtendCount, const QString &)

#undef KRT_OPTION_SETTER

void CKRTCellOption::loadFromXML(const QDomElement &e)
{
    const CKRTCellOptionValues d;
    // Values are gathered here and applied once at the end, so no records arise for half-read
    // combinations and the object keeps its old record until then.
    CKRTCellOptionValues v;
    v.breakAfterRow = readBoolFromXMLAttr(e, kOptBreakAfterRow, d.breakAfterRow);
    v.breakAfterCol = readBoolFromXMLAttr(e, kOptBreakAfterCol, d.breakAfterCol);
    v.cellVisible = readBoolFromXMLAttr(e, kOptVisible, d.cellVisible);
    v.rowVisible = readBoolFromXMLAttr(e, kOptRowVisible, d.rowVisible);
    v.colVisible = readBoolFromXMLAttr(e, kOptColVisible, d.colVisible);
    v.leastExtendCount = readStrFromXMLAttr(e, kOptLeastExtendCount, d.leastExtendCount);
    v.canSort = readBoolFromXMLAttr(e, kOptCanSort, d.canSort);
    v.contentMergeDirection = readIntFromXMLAttr(e, kOptContentMergeDirection, d.contentMergeDirection);
    setValues(v);
}

void CKRTCellOption::saveToXML(QDomElement &e) const
{
    static const CKRTCellOptionValues d;
    const CKRTCellOptionValues &v = *m_record;
    // Nothing to write: every value is the default and none is written yet.
    if (v == d && !e.hasAttributes())
        return;
    // An element that already has attributes passes through all the writers even when the values
    // are defaults. The names must stay the same as in loadFromXML.
    writeBoolToXMLAttr(e, kOptBreakAfterRow, v.breakAfterRow, d.breakAfterRow);
    writeBoolToXMLAttr(e, kOptBreakAfterCol, v.breakAfterCol, d.breakAfterCol);
    writeBoolToXMLAttr(e, kOptVisible, v.cellVisible, d.cellVisible);
    writeBoolToXMLAttr(e, kOptRowVisible, v.rowVisible, d.rowVisible);
    writeBoolToXMLAttr(e, kOptColVisible, v.colVisible, d.colVisible);
    writeStrToXMLAttr(e, kOptLeastExtendCount, v.leastExtendCount, d.leastExtendCount);
    writeBoolToXMLAttr(e, kOptCanSort, v.canSort, d.canSort);
    writeIntToXMLAttr(e, kOptContentMergeDirection, v.contentMergeDirection, d.contentMergeDirection);
}
