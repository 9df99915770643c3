/*
 * Keeps the field values of a record in a single heap block and gives access to them by field
 * index, name or primary key. The block starts with the text cells, blob cells and masks, followed
 * by the field slots at the offsets the schema sets and, once texts are packed, a tail of
 * characters. Field objects, modify rules, the detail list and the tag sit in an Extra made on
 * demand. A record without a position (number -1) is listed with its table as unlinked, and
 * setTable and setRecNo keep that list in step. initialise lays out the block before values can be
 * used; release takes everything down while the table is still known.
 */
#include "ktbrecord.h"
#include "ktbparamtransfer.h"
#include "ktbexprevaluator.h"
#include "ktbrecordstream.h"

#include "kconvert.h"
#include "ki18n.h"
#include "ktbcontext.h"
#include "ktbcommandcenter.h"
#include "ktbfield.h"
#include "ktbfieldkinds.h"
#include "ktbcontainers.h"
#include "ktbmodifyrules.h"
#include "ktbruledefs.h"
#include "ktbschemarefgraph.h"
#include "ktbfieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecordcompare.h"
#include "ktbrecordheap.h"
#include "ktbrecordinput.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktextfuncs.h"
#include <QMutexLocker>
#include <new>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ktbslot;
using namespace KTBSlot;

namespace {
// Both pointers hold only the innermost scope of the current thread; the scope objects below
// restore the outer value, so they must be destroyed in reverse order on the thread that made
// them.
thread_local CKTBRecordLayout *t_layout = nullptr;
thread_local CKTBTable *t_attaching = nullptr;
} // namespace

CKTBRecordLayout *ktbSharedLayout(CKTBTableSchema *schema)
{
    // Only the innermost scope counts: a nested scope for another schema hides the outer one, and
    // a record of the outer schema then works out its layout by itself.
    return t_layout && t_layout->schema == schema ? t_layout : nullptr;
}

// While this scope lives, a record constructed for the given table takes the pointer directly and
// skips setTable, so it is not entered in the list of unlinked records.
CKTBRecordAttachScope::CKTBRecordAttachScope(CKTBTable *table) : m_outer(t_attaching) { t_attaching = table; }
CKTBRecordAttachScope::~CKTBRecordAttachScope() { t_attaching = m_outer; }

// Starts with an empty layout; the first record of this schema constructed inside the scope fills
// it, and later ones copy its image.
CKTBRecordLayoutScope::CKTBRecordLayoutScope(CKTBTableSchema *schema) : m_layout(new CKTBRecordLayout), m_outer(t_layout)
{
    m_layout->schema = schema;
    t_layout = m_layout;
}

// Uses a layout that the caller owns. It may already be filled, so one image can serve several
// scopes; it must outlive this one, and its schema must already be set.
CKTBRecordLayoutScope::CKTBRecordLayoutScope(CKTBRecordLayout *kept) : m_layout(kept), m_outer(t_layout), m_owned(false)
{
    t_layout = m_layout;
}

CKTBRecordLayoutScope::~CKTBRecordLayoutScope()
{
    t_layout = m_outer;
    if (m_owned)
        delete m_layout;
}

// Least number of bytes a slot needs: one flag byte plus the payload. A boolean takes 1 + 1 = 2, a
// double 1 + 8 = 9, a GUID 1 + 16 = 17. A text takes 1 + 4 = 5, because the slot holds only the
// number of its text cell.
int ktbSlotSize(int dataType)
{
    switch (dataType) {
    case dtString:
    case dtText: return 5;
    case dtBoolean:
    case dtByte: return 2;
    case dtShortInt:
    case dtSmallInt:
    case dtWord: return 3;
    case dtLongInt: return 5;
    case dtDouble:
    case dtDecimal:
    case dtDateTime:
    case dtInt64:
    case dtUInt64: return 9;
    // A blob slot holds the flag byte, four further bytes and, from offset 5, the four-byte number
    // of its blob cell.
    case dtBlob: return 9;
    case dtTable: return 1;
    case dtGUID: return 17;
    default: return 5;
    }
}

// ---------------------------------------------------------------------------------------------
// Record lists

int CKTBRecordObjectList::compare(CKTBRecord *a, CKTBRecord *b)
{
    // Compared rather than subtracted, because a 64-bit difference might not fit the int result.
    const int64_t x = a->recNo64(), y = b->recNo64();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Looks for a descending pair first, so a list already in order costs one pass and no sort. Equal
// numbers count as ordered: 3, 5, 5 returns at once, while 5, 3 is sorted. The sort is stable, and
// unlinked records (-1) come to the front.
void CKTBRecordObjectList::sortByRecNo()
{
    bool ordered = true;
    for (int i = 1; i < count() && ordered; ++i)
        ordered = (*this)[i - 1]->recNo64() <= (*this)[i]->recNo64();
    if (ordered)
        return;
    std::stable_sort(begin(), end(), [](CKTBRecord *a, CKTBRecord *b) { return a->recNo64() < b->recNo64(); });
}

// ---------------------------------------------------------------------------------------------
// Construction, owner, position

void *CKTBRecord::operator new(size_t size) { return ktbheap::allocate(size); }
void CKTBRecord::operator delete(void *p, size_t size) noexcept { ktbheap::deallocate(p, size); }

namespace {
// The record's table of field objects, made and dropped as often as the objects themselves.
CKTBField **newObjectArray(int slots)
{
    // The trailing parentheses set each entry to null, which fieldAt and the lookups read as "no
    // object made yet".
    return new CKTBField *[size_t(slots)]();
}

void freeObjectArray(CKTBField **objects, int slots)
{
    (void)slots;
    delete[] objects;
}
} // namespace

// Outside an attach scope the record registers itself with the table as unlinked before its block
// exists, so a failure later in construction has to undo that.
CKTBRecord::CKTBRecord(CKTBTable *table)
{
    if (table && table == t_attaching)
        m_table = table;
    else
        setTable(table);
    // A refused layout or a failing default must not leave the table holding a dead record.
    try {
        initialise();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so its cleanup is
        // repeated here. The table pointer is cleared only after release, which needs it for the
        // context and the lock.
        if (m_table && m_recNo == -1)
            unregisterUnlinked();
        release();
        m_table = nullptr;
        if (m_extra)
            delete m_extra->varValueEvent;
        delete m_extra;
        m_extra = nullptr;
        throw;
    }
}

// Lays out the block, then applies defaults, then clears the key in operating mode. Without a
// schema nothing is allocated and m_values stays null, which the other methods test for.
void CKTBRecord::initialise()
{
    CKTBTableSchema *ts = tableSchema();
    if (!ts)
        return;
    CKTBRecordLayout *shared = ktbSharedLayout(ts);
    // A finished shared layout is copied without repeating the checks below, since they passed
    // when the first record built it.
    if (shared && shared->ready) {
        m_textCount = shared->texts;
        m_blobCount = shared->blobs;
        m_refMaskCount = shared->masks;
        m_valuesSize = shared->valuesSize;
        const size_t bytes = shared->image.size();
        uint8_t *block = static_cast<uint8_t *>(ktbheap::allocate(bytes));
        // The image's text cells hold empty strings, which own nothing.
        std::memcpy(block, shared->image.data(), bytes);
        m_values = block + cellBytes();
    } else {
        const int size = std::max(0, ts->recordSize());
        const int count = schemaCount(ts);
        // The layout comes from the schema; a slot that cannot hold its value on this platform
        // would be written past its end (into the next field's slot or off the buffer), so such a
        // layout is refused before anything is stored.
        for (int i = 0; i < count; ++i) {
            CKTBFieldSchema *fs = schemaItem(ts, i);
            // A nested table keeps only the flag byte in its slot. For the others, a long integer
            // at offset 10 needs 5 bytes: with a storage size of 5 the slot ends at 15 and fits,
            // with 4 it ends at 14 and is refused.
            const int need = fs->fieldKind() == fkNestedTable ? 1 : ktbSlotSize(slotType(fs));
            const int offset = fs->recordOffset();
            const int end = offset + fs->cachedStorageSize();
            bool fits = offset >= 0 && end <= size && offset + need <= end;
            // An expression field also stores the four-byte number of the cell with its expression
            // text, which must lie behind the value and inside the slot. A long integer expression
            // therefore needs at least 5 + 4 = 9 bytes.
            if (fs->fieldKind() == fkExpr)
                fits = fits && fs->auxiliaryOffset() >= offset + need && fs->auxiliaryOffset() + 4 <= end;
            if (!fits) {
                QString message =
                    format(getKTBi18nStr(KTBMsg::FieldIndexInvalid), m_table->fullName(), QStringLiteral("%s"));
                ktbTableError(format(message, QString::number(i), QStringLiteral("%s")), m_table,
                              KTBCode::FieldIndexInvalid);
            }
        }
        int textCount = 0, blobCount = 0;
        for (int i = 0; i < count; ++i) {
            CKTBFieldSchema *fs = schemaItem(ts, i);
            if (fs->fieldKind() == fkNestedTable)
                continue;
            // This count must match the numbers given out in the loop further down, or a slot
            // would name a cell that does not exist. An expression field with a text value counts
            // twice, once for the value and once for the expression.
            textCount += (holdsText(fs) ? 1 : 0) + (fs->fieldKind() == fkExpr ? 1 : 0);
            blobCount += slotType(fs) == dtBlob ? 1 : 0;
        }
        const int maskCount = std::max(0, ts->optimalFieldCount());
        // The counts live in 16 bits; a schema beyond them has no room in a record.
        if (textCount > 0xFFFF || blobCount > 0xFFFF || maskCount > 0xFFFF) {
            QString message =
                format(getKTBi18nStr(KTBMsg::FieldIndexInvalid), m_table->fullName(), QStringLiteral("%s"));
            ktbTableError(format(message, QString::number(count - 1), QStringLiteral("%s")), m_table,
                          KTBCode::FieldIndexInvalid);
        }
        m_textCount = uint16_t(textCount);
        m_blobCount = uint16_t(blobCount);
        m_refMaskCount = uint16_t(maskCount);
        m_valuesSize = size;
        const size_t cells = cellBytes();
        // The value area gets at least one byte, so m_values points inside the block even when the
        // schema has size 0.
        const size_t bytes = cells + size_t(size > 0 ? size : 1);
        uint8_t *block = static_cast<uint8_t *>(ktbheap::allocate(bytes));
        std::memset(block, 0, bytes);
        m_values = block + cells;
        for (int i = 0; i < m_textCount; ++i)
            new (textCells() + 8 * size_t(i)) QString();
        // Cells are numbered in schema order. A string, a long integer expression and another
        // string get text cells 0, 1 and 2: the first and last numbers go behind the flag byte,
        // the middle one to the auxiliary offset.
        int texts = 0, blobs = 0;
        for (int i = 0; i < count; ++i) {
            CKTBFieldSchema *fs = schemaItem(ts, i);
            uint8_t *s = m_values + fs->recordOffset();
            if (fs->fieldKind() == fkNestedTable)
                continue;
            s[0] = Null | DataNull;
            if (holdsText(fs))
                setCellNumber(s + 1, texts++);
            else if (slotType(fs) == dtBlob)
                setCellNumber(s + 5, blobs++);
            if (fs->fieldKind() == fkExpr)
                setCellNumber(m_values + fs->auxiliaryOffset(), texts++);
        }
        if (shared) {
            // The image is taken before defaults are applied: its text cells are all still empty
            // strings, so a plain byte copy is valid, and no value of this record reaches the next
            // one.
            shared->image.assign(block, block + bytes);
            shared->texts = m_textCount;
            shared->blobs = m_blobCount;
            shared->masks = m_refMaskCount;
            shared->valuesSize = m_valuesSize;
            shared->ready = true;
        }
    }
    if (!ts->defaultFieldIndexes().isEmpty()) {
        CKTBModel *model = ownerModel();
        CKTBContext *context = model ? model->context() : nullptr;
        // Defaults are left out only when both settings are on. With just one of them, or without
        // a model or context, they are applied.
        const bool skipDefaults = context && context->skipFieldRefresh() && context->suspendDeferredRules();
        if (!skipDefaults) {
            for (int index : ts->defaultFieldIndexes())
                acquireField(index, false)->applyDefault();
        }
    }
    // Comes after the defaults, so in operating mode a default on the primary key does not
    // survive.
    if (m_table->mode() == CKTBTable::mdOperating) {
        if (CKTBFieldSchema *pk = primaryKeySchema())
            acquireField(pk->index(), false)->setIsNull(true);
    }
}

CKTBRecord::~CKTBRecord()
{
    if (m_table) {
        if (m_recNo == -1)
            unregisterUnlinked();
        // Must run before m_table is cleared: releasing the modify rules takes the context from
        // the table, and the lock is the table's too.
        release();
        m_table = nullptr;
    }
    // After release the block is already gone and this returns at once, because freeBlock leaves
    // m_values null.
    freeBlock();
    if (m_extra)
        delete m_extra->varValueEvent;
    delete m_extra;
}

// The event object has no reference count of its own; references taken on it count for the record.
// The two therefore live equally long, and the record deletes the event in its destructor.
HRESULT CKTBRecordVarValueEvent::QueryInterface(REFIID iid, void **out) { return m_record->QueryInterface(iid, out); }
ULONG CKTBRecordVarValueEvent::AddRef() { return m_record->AddRef(); }
ULONG CKTBRecordVarValueEvent::Release() { return m_record->Release(); }
void CKTBRecordVarValueEvent::onQueryVarValue(IKXPVarNode *node, void *context) { m_record->onQueryVarValue(node, context); }

CKTBRecord::Extra &CKTBRecord::ensureExtra()
{
    if (Extra *e = extra())
        return *e;
    QMutexLocker lock(mutex());
    // Looked at again under the lock, since another thread may have made the Extra after the first
    // test. The release store publishes the pointer only when the object is complete.
    if (!m_extra)
        __atomic_store_n(&m_extra, new Extra, __ATOMIC_RELEASE);
    return *m_extra;
}

// Null without a table, in which case QMutexLocker locks nothing. The table's mutex must let the
// same thread lock it again: fieldRef holds it while fieldAt takes it, and forgetFieldObject does
// the same with freeFieldObjects.
QMutex *CKTBRecord::mutex() const { return m_table ? m_table->mutex() : nullptr; }

void CKTBRecord::freeBlock()
{
    if (!m_values)
        return;
    for (int i = 0; i < m_textCount; ++i) {
        uint8_t *cell = textCells() + 8 * size_t(i);
        // A packed cell is a plain word and owns nothing; running the QString destructor on it
        // would treat that word as a pointer.
        if (!packedCell(cellWord(cell)))
            reinterpret_cast<QString *>(cell)->~QString();
    }
    for (int i = 0; i < m_blobCount; ++i)
        freeBlobBlock(blobs()[i]);
    // Address and size are taken before the counts are reset, because both depend on them.
    uint8_t *block = blockStart();
    const size_t bytes = blockBytes();
    m_values = nullptr;
    m_valuesSize = 0;
    m_textCount = m_blobCount = m_refMaskCount = 0;
    m_tailBytes = 0;
    ktbheap::deallocate(block, bytes);
}

void CKTBRecord::packTexts()
{
    // One tail per block: a record that already has one is left as it is, so texts set later stay
    // QStrings.
    if (!m_values || m_textCount == 0 || m_tailBytes != 0)
        return;
    CKTBTextTail tail(blockBytes());
    commitTail(tail);
}

void CKTBRecord::commitTail(CKTBTextTail &tail)
{
    const size_t base = tail.base;
    for (int i = 0; i < m_textCount; ++i) {
        uint8_t *cell = textCells() + 8 * size_t(i);
        if (packedCell(cellWord(cell)))
            continue;
        QString *text = reinterpret_cast<QString *>(cell);
        const int n = text->size();
        if (n == 0)
            continue;
        const QChar *from = text->constData();
        // A text whose characters are all at most 0xFF is stored with one byte each, others with
        // two. Three characters with an accented e (0xE9) take 3 bytes; a euro sign (0x20AC) among
        // them makes it 6.
        bool latin1 = true;
        for (int c = 0; c < n && latin1; ++c)
            latin1 = from[c].unicode() <= 0xFF;
        uint64_t word = 0;
        uint8_t *to = tail.take(n, latin1, word);
        // No room was granted for this text, so it stays a QString in its cell while later,
        // shorter ones may still be packed.
        if (!to)
            continue;
        if (latin1) {
            for (int c = 0; c < n; ++c)
                to[c] = uint8_t(from[c].unicode());
        } else {
            std::memcpy(to, from, size_t(n) * 2);
        }
        // The characters have been copied by now. The QString must be destroyed before the word
        // overwrites it, or its buffer would leak.
        text->~QString();
        std::memcpy(cell, &word, 8);
    }
    if (tail.end == base)
        return;
    // The block end is rounded up to a multiple of 8 and the gap is zeroed. With base 61 and tail
    // end 70 the total is 72 and the tail 11 bytes: two are padding, and the copy below moves one
    // word and then three single bytes.
    const size_t total = (tail.end + 7) & ~size_t(7);
    for (size_t at = tail.end - base; at < total - base; ++at)
        tail.bytes[at] = 0;
    uint8_t *old = blockStart();
    uint8_t *block = old;
    // A block just made by a bulk load's run grows in place; another moves (the cells'
    // QStrings move with their bytes, and the old block is given back unread).
    if (!ktbheap::extendLast(old, base, total)) {
        block = static_cast<uint8_t *>(ktbheap::allocate(total));
        std::memcpy(block, old, base);
    }
    // Tails are short: copied a word at a time.
    const size_t length = total - base;
    size_t at = 0;
    for (; at + 8 <= length; at += 8)
        std::memcpy(block + base + at, tail.bytes + at, 8);
    for (; at < length; ++at)
        block[base + at] = tail.bytes[at];
    m_values = block + cellBytes();
    m_tailBytes = uint8_t(total - base);
    if (block != old)
        ktbheap::deallocate(old, base);
}

// Acts only when the tail length is 0. A cell still marked as packed then has no characters behind
// it, so it is made an empty QString again.
void CKTBRecord::dropTail()
{
    if (!m_values || m_tailBytes != 0)
        return;
    for (int i = 0; i < m_textCount; ++i) {
        uint8_t *cell = textCells() + 8 * size_t(i);
        if (packedCell(cellWord(cell)))
            new (cell) QString();
    }
}

// QString shares its characters between copies. Detaching gives this record a buffer of its own; a
// text that is not shared stays where it is.
void CKTBRecord::ownTexts()
{
    if (!m_values)
        return;
    for (int i = 0; i < m_textCount; ++i) {
        uint8_t *cell = textCells() + 8 * size_t(i);
        if (packedCell(cellWord(cell)))
            continue;
        QString &text = *reinterpret_cast<QString *>(cell);
        // The shared empty string would be copied too.
        if (!text.isEmpty())
            text.detach();
    }
}

void CKTBRecord::prefetchTexts() const
{
    if (!m_values)
        return;
    for (int i = 0; i < m_textCount; ++i) {
        const uint8_t *cell = textCells() + 8 * size_t(i);
        const uint64_t v = cellWord(cell);
        // A QString cell holds its data pointer; a packed one lies in the block already asked for.
        if (v && !packedCell(v))
            __builtin_prefetch(reinterpret_cast<const void *>(uintptr_t(v)));
    }
}

// The masks follow the last blob cell directly. Null means that there is no block or that the
// schema asks for no masks.
quintptr *CKTBRecord::refMasks() const
{
    return m_values && m_refMaskCount > 0 ? reinterpret_cast<quintptr *>(blobs() + m_blobCount) : nullptr;
}

HRESULT CKTBRecord::_QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IKTBRecord) {
        *out = static_cast<IKTBRecord *>(this);
        _AddRef();
        return S_OK;
    }
    // The event object is made on the first request, and the test under the lock keeps two threads
    // from making two. The reference is added to the record, which the event forwards to.
    if (iid == IID_IKXPQueryVarValueEvent) {
        Extra &e = ensureExtra();
        {
            QMutexLocker lock(mutex());
            if (!e.varValueEvent)
                e.varValueEvent = new CKTBRecordVarValueEvent(this);
        }
        *out = static_cast<IKXPQueryVarValueEvent *>(e.varValueEvent);
        _AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKTBTableSchema *CKTBRecord::tableSchema() const
{
    return m_table ? m_table->schema() : nullptr;
}

CKTBModel *CKTBRecord::ownerModel() const
{
    return m_table ? m_table->ownerModel() : nullptr;
}

void CKTBRecord::registerUnlinked()
{
    if (m_table)
        m_table->addUnlinkedRecord(this);
}

void CKTBRecord::unregisterUnlinked()
{
    if (m_table)
        m_table->removeUnlinkedRecord(this);
}

void CKTBRecord::setTable(CKTBTable *table)
{
    if (table == m_table)
        return;
    if (!table) {
        if (m_recNo == -1)
            unregisterUnlinked();
        release();
        m_table = nullptr;
        return;
    }
    // Leaves the old table's list while m_table still points to it. In a constructor there is no
    // table yet and nothing happens. Moving to another table keeps the block and the field
    // objects; only a null table releases them.
    if (m_recNo == -1)
        unregisterUnlinked();
    m_table = table;
    if (m_recNo == -1)
        registerUnlinked();
}

void CKTBRecord::setRecNo(int64_t n)
{
    if (n == m_recNo)
        return;
    // Position -1 and membership in the unlinked list go together, so the record leaves the list
    // before it gets a number and joins it again when it loses one. The detail list is dropped
    // with the position.
    if (m_recNo == -1)
        unregisterUnlinked();
    m_recNo = int32_t(n);
    if (n == -1) {
        registerUnlinked();
        if (m_extra) {
            delete m_extra->detailList;
            m_extra->detailList = nullptr;
        }
    }
}

void CKTBRecord::setDetailList(CKTBRecordDetailList *list)
{
    // The record owns the list and deletes the former one; without this test, setting the same
    // list again would delete the list being set.
    if (list == detailList())
        return;
    Extra &e = ensureExtra();
    delete e.detailList;
    e.detailList = list;
}

void CKTBRecord::setTag(int32_t value)
{
    // A zero tag does not cause an Extra to be made.
    if (value != 0 || m_extra)
        ensureExtra().tag = value;
    if (m_recNo == -1 || !m_table)
        return;
    // A table sorted by "@Tag" may no longer be in order after this change, so its sort fields are
    // cleared. An unlinked record has no place in that order and returned earlier.
    KStringObjectList &sortFields = m_table->sortFields();
    if (sortFields.count() > 0 && sortFields.indexOf(QStringLiteral("@Tag")) >= 0)
        sortFields.clear();
}

// Binds expression fields, then the context's macros for this record, then the modify rules, and
// finally the records of nested tables, which run through the same steps.
void CKTBRecord::bindAll()
{
    CKTBTableSchema *ts = tableSchema();
    if (!ts || !m_values || !m_table)
        return;
    for (int index : ts->exprFieldIndexes())
        if (schemaItem(ts, index))
            fieldAt(index)->bind();
    {
        QMutexLocker lock(mutex());
        if (m_extra && m_extra->fieldObjects && m_extra->fieldObjectCount == 0)
            freeFieldObjects();
    }
    CKTBContext *context = m_table->context();
    if (context) {
        // The macros the context keeps for this record and not yet bound.
        if (CKTBMacroSet *set = context->customMacros()->find(this))
            for (int i = 0; i < set->count(); ++i) {
                auto *provider = dynamic_cast<CKTBProvider *>(set->items(i));
                if (provider && !provider->refsAttached())
                    set->items(i)->bind();
            }
    }
    CKTBModifyRuleDefs *rules = ts->modifyRuleDefsObject();
    // Rules are made once; a record that already has a list keeps it. The new list is attached
    // only when it is complete, so after a failure the record has none and a later call starts
    // over.
    if (rules && rules->ruleCount() > 0 && !modifyRules()) {
        auto *list = new CKTBRecordModifyRuleObjectList();
        try {
            for (int32_t i = 0; i < rules->ruleCount(); ++i) {
                CKTBRecordModifyRule *rule = CKTBRecordModifyRule::create(this, rules->modifyRuleAt(i));
                list->append(rule);
                // Gives back the reference that came from create, now that the list holds the
                // rule.
                static_cast<IKTBProvider *>(rule)->Release();
            }
        } catch (...) {
            releaseModifyRules(list, false);
            throw;
        }
        ensureExtra().modifyRules = list;
    }
    for (int index : ts->nestedFieldPositions()) {
        CKTBFieldSchema *fs = schemaItem(ts, index);
        if (CKTBTable *nested = fs ? nestedTable(fs) : nullptr)
            for (int r = 0; r < nested->recordCount(); ++r)
                nested->recordAt(r)->bindAll();
    }
}

void CKTBRecord::releaseModifyRules(CKTBRecordModifyRuleObjectList *list, bool full)
{
    if (!list)
        return;
    CKTBContext *context = m_table ? m_table->context() : nullptr;
    for (int i = 0; i < list->count(); ++i) {
        CKTBRecordModifyRule *rule = (*list)[i];
        // An exception from one rule is swallowed, so that the remaining rules are still unbound
        // and the list is still deleted.
        try {
            rule->unbind(full);
        } catch (...) {
        }
        // The graphs hold the rule too; it must not outlive this record there.
        if (context)
            removeObject(context->mainRefGraph, context->conditionRefGraph, context->branchRefGraph, rule);
    }
    delete list;
}

// The flag decides how deep this goes: a full unbind also drops the detail list, clears the Bound
// flags in the slots and zeroes the masks. Values and field objects stay in both cases.
void CKTBRecord::unbindAll(bool full)
{
    CKTBTableSchema *ts = tableSchema();
    if (!ts || !m_values)
        return;
    if (full && m_extra) {
        delete m_extra->detailList;
        m_extra->detailList = nullptr;
    }
    for (int index : ts->exprFieldIndexes()) {
        CKTBFieldSchema *fs = schemaItem(ts, index);
        if (!fs)
            continue;
        // fieldObject only looks the object up, so none is created just to be unbound.
        if (fs->fieldKind() == fkExpr) {
            if (CKTBField *f = fieldObject(index))
                f->unbind(full);
        } else if (full) {
            m_values[fs->recordOffset()] &= uint8_t(~Bound);
        } else if (CKTBField *f = fieldObject(index)) {
            f->unbind(false);
        }
    }
    // Heap blocks of masks beyond one machine word belong to the expression layer that
    // allocated them; the record only clears its cells.
    if (full && refMasks())
        std::memset(refMasks(), 0, sizeof(quintptr) * size_t(m_refMaskCount));
    if (CKTBContext *context = m_table ? m_table->context() : nullptr)
        if (CKTBMacroSet *set = context->customMacros()->find(this))
            for (int i = 0; i < set->count(); ++i)
                set->items(i)->unbind();
    // The pointer is cleared before the rules are unbound, so code that runs meanwhile finds no
    // list instead of one being taken apart.
    CKTBRecordModifyRuleObjectList *rules = modifyRules();
    if (rules)
        m_extra->modifyRules = nullptr;
    releaseModifyRules(rules, full);
    for (int index : ts->nestedFieldPositions()) {
        CKTBFieldSchema *fs = schemaItem(ts, index);
        if (CKTBTable *nested = fs ? nestedTable(fs) : nullptr) {
            for (int r = 0; r < nested->recordCount(); ++r)
                nested->recordAt(r)->unbindAll(full);
        }
    }
}

// Drops the detail list, rules, field objects, block and nested tables, but not the Extra itself
// or its event object. A second call finds nothing left to free.
void CKTBRecord::release()
{
    Extra *e = m_extra;
    if (e) {
        delete e->detailList;
        e->detailList = nullptr;
        CKTBRecordModifyRuleObjectList *rules = e->modifyRules;
        e->modifyRules = nullptr;
        releaseModifyRules(rules, false);
        if (e->fieldObjects) {
            for (int i = 0; i < e->fieldObjectSlots; ++i) {
                CKTBField *f = e->fieldObjects[i];
                if (!f)
                    continue;
                // The entry is cleared but the count is not lowered inside the loop. If detaching
                // leads back to forgetFieldObject, the count is still above zero there and the
                // array being walked is not freed.
                e->fieldObjects[i] = nullptr;
                f->detachRecord();
                // An object that others still reference lives on without a record; it is deleted
                // here only when nobody holds it.
                if (f->refCount() == 0)
                    delete f;
            }
        }
        e->fieldObjectCount = 0;
    }
    freeBlock();
    if (e) {
        freeObjectArray(e->fieldObjects, e->fieldObjectSlots);
        __atomic_store_n(&e->fieldObjects, static_cast<CKTBField **>(nullptr), __ATOMIC_RELEASE);
        __atomic_store_n(&e->fieldObjectSlots, 0, __ATOMIC_RELEASE);
    }
    releaseNestedTables();
}

quintptr *CKTBRecord::refMask(int maskIndex) const
{
    quintptr *masks = refMasks();
    return masks && maskIndex >= 0 && maskIndex < m_refMaskCount ? masks + maskIndex : nullptr;
}

// With null as the answer, bindAll and unbindAll pass over the nested field positions.
CKTBTable *CKTBRecord::nestedTable(CKTBFieldSchema *) { return nullptr; }
void CKTBRecord::createNestedTable(CKTBFieldSchema *) {}
void CKTBRecord::releaseNestedTables() {}

void CKTBRecord::Delete()
{
    if (m_recNo != -1 && m_table)
        m_table->removeAt(static_cast<int32_t>(m_recNo));
}

IKTBTable *CKTBRecord::table()
{
    if (!m_table)
        return nullptr;
    IKTBTable *t = static_cast<IKTBTable *>(m_table);
    // The caller receives a reference and has to release it.
    t->AddRef();
    return t;
}

// ---------------------------------------------------------------------------------------------
// Field schemas and field objects

CKTBFieldSchema *CKTBRecord::primaryKeySchema() const
{
    CKTBTableSchema *ts = tableSchema();
    return ts ? ts->primaryKeyFieldSchema() : nullptr;
}

int32_t CKTBRecord::fieldCount()
{
    CKTBTableSchema *ts = tableSchema();
    return ts ? schemaCount(ts) : 0;
}

CKTBFieldSchema *CKTBRecord::schemaByName(const QString &name)
{
    CKTBTableSchema *ts = tableSchema();
    CKTBFieldSchema *fs = ts ? schemaFind(ts, name) : nullptr;
    // Callers use the result without testing it, so the error must leave by an exception; the same
    // holds for schemaAt and fieldAt.
    if (!fs) {
        QString message = format(getKVNi18nStr(KVNMsg::InvalidEditFieldName), name, QStringLiteral("%s"));
        message = format(message, m_table ? m_table->name() : QString(), QStringLiteral("%s"));
        ktbRecordError(message, this, KTBCode::InvalidEditFieldName);
    }
    return fs;
}

CKTBFieldSchema *CKTBRecord::schemaAt(int index)
{
    CKTBTableSchema *ts = tableSchema();
    if (!ts || index < 0 || index >= schemaCount(ts)) {
        QString message = format(getKTBi18nStr(KTBMsg::FieldIndexInvalid), m_table ? m_table->fullName() : QString(),
                                 QStringLiteral("%s"));
        message = format(message, QString::number(index), QStringLiteral("%s"));
        ktbRecordError(message, this, KTBCode::FieldIndexInvalid);
    }
    return schemaItem(ts, index);
}

CKTBField *CKTBRecord::createFieldObject(int index)
{
    CKTBFieldSchema *fs = schemaItem(tableSchema(), index);
    return createField(fs->fieldKind(), this, index);
}

CKTBField *CKTBRecord::fieldAt(int index)
{
    CKTBTableSchema *ts = tableSchema();
    if (!ts || !m_values || index < 0 || index >= schemaCount(ts))
        ktbRecordError(getKTBi18nStr(KTBMsg::IndexOutOfBound), this, KTBCode::IndexOutOfBound);
    // A field object that exists is read without the lock: the threads of a refresh read the
    // same master fields over and over. The array and its entries are published after they
    // are set up, and none of them goes while those threads run.
    if (CKTBField *existing = existingFieldObject(index))
        return existing;
    Extra &e = ensureExtra();
    QMutexLocker lock(mutex());
    if (!e.fieldObjects) {
        const int slots = schemaCount(ts);
        CKTBField **objects = newObjectArray(slots);
        // The slot count is stored before the array pointer. existingFieldObject reads them in the
        // opposite order, so a thread that sees the array also sees its size.
        __atomic_store_n(&e.fieldObjectSlots, slots, __ATOMIC_RELEASE);
        __atomic_store_n(&e.fieldObjects, objects, __ATOMIC_RELEASE);
    }
    // The array keeps the size it was made with; an index that is valid in a schema grown since
    // then would lie beyond it.
    if (index >= e.fieldObjectSlots)
        ktbRecordError(getKTBi18nStr(KTBMsg::IndexOutOfBound), this, KTBCode::IndexOutOfBound);
    CKTBField *entry = e.fieldObjects[index];
    // Another thread may have made the object between the unlocked look and the lock. The count
    // goes up only after creation, so a failure in createFieldObject leaves count and entry
    // unchanged.
    if (!entry) {
        entry = createFieldObject(index);
        ++e.fieldObjectCount;
        __atomic_store_n(&e.fieldObjects[index], entry, __ATOMIC_RELEASE);
    }
    return entry;
}

CKTBField *CKTBRecord::existingFieldObject(int index) const
{
    if (Extra *e = extra())
        if (CKTBField **objects = __atomic_load_n(&e->fieldObjects, __ATOMIC_ACQUIRE))
            if (index >= 0 && index < __atomic_load_n(&e->fieldObjectSlots, __ATOMIC_ACQUIRE))
                return __atomic_load_n(&objects[index], __ATOMIC_ACQUIRE);
    return nullptr;
}

CKTBField *CKTBRecord::fieldRef(int index)
{
    // The lock spans both the lookup and AddRef, so forgetFieldObject cannot drop the entry in
    // between.
    QMutexLocker lock(mutex());
    CKTBField *f = fieldAt(index);
    static_cast<IKTBField *>(f)->AddRef();
    return f;
}

CKTBField *CKTBRecord::fieldByName(const QString &name)
{
    return fieldAt(schemaByName(name)->index());
}

CKTBField *CKTBRecord::fieldRefByName(const QString &name)
{
    return fieldRef(schemaByName(name)->index());
}

CKTBField *CKTBRecord::acquireField(int index, bool)
{
    Extra *e = extra();
    if (e && e->fieldObjects && index >= 0 && index < e->fieldObjectSlots) {
        QMutexLocker lock(mutex());
        if (CKTBField *f = e->fieldObjects[index])
            return f;
    }
    // The table keeps no shared field objects: the record makes its own, which no other
    // record can hold, so there is nothing to claim.
    return fieldAt(index);
}

// Has nothing to hand back, because acquireField gives out the record's own objects.
void CKTBRecord::releaseSharedField(CKTBTable *, int) {}

// Returns null for a field that has no object yet, where fieldAt would create one.
CKTBField *CKTBRecord::fieldObject(int index) const
{
    Extra *e = extra();
    if (!e || !e->fieldObjects || index < 0 || index >= e->fieldObjectSlots)
        return nullptr;
    QMutexLocker lock(mutex());
    return e->fieldObjects[index];
}

// Removes the entry without deleting the object, which is left to whoever calls this.
void CKTBRecord::forgetFieldObject(int index)
{
    Extra *e = extra();
    if (!e || !e->fieldObjects || index < 0 || index >= e->fieldObjectSlots)
        return;
    QMutexLocker lock(mutex());
    if (e->fieldObjects[index]) {
        __atomic_store_n(&e->fieldObjects[index], static_cast<CKTBField *>(nullptr), __ATOMIC_RELEASE);
        --e->fieldObjectCount;
    }
    // The table goes with the last object, under the same lock.
    if (e->fieldObjectCount == 0)
        freeFieldObjects();
}

void CKTBRecord::freeFieldObjects()
{
    QMutexLocker lock(mutex());
    Extra *e = extra();
    // Frees the array only when no object is left in it, so calling this at any time loses no
    // entry.
    if (!e || e->fieldObjectCount != 0 || !e->fieldObjects)
        return;
    CKTBField **objects = e->fieldObjects;
    const int slots = e->fieldObjectSlots;
    __atomic_store_n(&e->fieldObjects, static_cast<CKTBField **>(nullptr), __ATOMIC_RELEASE);
    __atomic_store_n(&e->fieldObjectSlots, 0, __ATOMIC_RELEASE);
    freeObjectArray(objects, slots);
}

IKTBField *CKTBRecord::fields(int32_t index)
{
    return fieldRef(index);
}

IKTBField *CKTBRecord::findField(const QString &name)
{
    return fieldRefByName(name);
}

// Takes field names separated by semicolons: "A" gives the plain value of A, "A;B" a list of two.
// An invalid field contributes an empty variant, an unknown name raises an error, and no names at
// all give an empty variant.
QVariant CKTBRecord::valuesOf(const QString &fieldNames)
{
    const QStringList names = splitString(fieldNames, QStringLiteral(";"));
    if (names.isEmpty())
        return QVariant();
    CKTBTableSchema *ts = tableSchema();
    QVariantList values;
    values.reserve(names.size());
    for (const QString &name : names) {
        CKTBFieldSchema *fs = ts ? schemaFind(ts, name) : nullptr;
        if (!fs) {
            QString message = format(getKVNi18nStr(KVNMsg::InvalidEditFieldName), name, QStringLiteral("%s"));
            message = format(message, m_table ? m_table->name() : QString(), QStringLiteral("%s"));
            ktbTableError(message, m_table, KTBCode::InvalidEditFieldName);
        }
        values.append(isInvalid(fs) ? QVariant() : fieldAsVariant(fs));
    }
    return values.size() == 1 ? values.first() : QVariant(values);
}

// ---------------------------------------------------------------------------------------------
// Keys

int32_t CKTBRecord::id()
{
    // The result -1 stands both for a missing key and for a key that is not an integer, such as
    // text or GUID.
    CKTBFieldSchema *pk = primaryKeySchema();
    if (!pk)
        return -1;
    switch (pk->valueCategory()) {
    case dcInteger: return fieldAsInteger(pk);
    // Only the low 32 bits survive: a key of 4294967297 gives 1. id64 returns it whole.
    case dcInt64: return static_cast<int32_t>(fieldAsInt64(pk));
    default: return -1;
    }
}

void CKTBRecord::setID(int32_t value)
{
    CKTBFieldSchema *pk = primaryKeySchema();
    if (!pk)
        ktbRecordError(getKTBi18nStr(KTBMsg::NoMainKey), this, KTBCode::NoMainKey);
    fieldAt(pk->index())->setAsInteger(value);
}

QVariant CKTBRecord::idValue()
{
    CKTBFieldSchema *pk = primaryKeySchema();
    if (!pk)
        return QVariant(int(-1));
    switch (pk->valueCategory()) {
    case dcInteger: return QVariant(int(fieldAsInteger(pk)));
    case dcText: return QVariant(fieldAsString(pk));
    // The variant is unsigned, so a stored -1 comes out as 18446744073709551615, whereas a record
    // without a key gives the int -1.
    case dcInt64: return QVariant(qulonglong(fieldAsInt64(pk)));
    case dcGUID: return QVariant(GUIDToUuid(fieldAsGUID(pk)));
    default: return QVariant(int(-1));
    }
}

void CKTBRecord::setIDValue(const QVariant &value)
{
    CKTBFieldSchema *pk = primaryKeySchema();
    if (!pk)
        ktbRecordError(getKTBi18nStr(KTBMsg::NoMainKey), this, KTBCode::NoMainKey);
    fieldAt(pk->index())->setAsVariant(value);
}

int64_t CKTBRecord::id64()
{
    CKTBFieldSchema *pk = primaryKeySchema();
    if (!pk)
        return -1;
    switch (pk->valueCategory()) {
    // Widened without the sign: a 32-bit key of -1 gives 4294967295, which keeps it apart from the
    // -1 for "no key".
    case dcInteger: return int64_t(uint32_t(fieldAsInteger(pk)));
    case dcInt64: return fieldAsInt64(pk);
    default: return -1;
    }
}

void CKTBRecord::setID64(int64_t value)
{
    // Goes through a variant, so the key field does the conversion to its own type; a missing key
    // raises the error in setIDValue.
    setIDValue(QVariant(qlonglong(value)));
}

// ---------------------------------------------------------------------------------------------
// Operations of the evaluation and parameter layers.

QString CKTBRecord::transferParams(const QString &text) { return ::transferParams(this, text); }
IKTBExprEvaluator *CKTBRecord::createExprEvaluator(const QString &text) { return ktbCreateRecordEvaluator(this, text); }

// ---------------------------------------------------------------------------------------------
// Comparisons live with the field layer.

int CKTBRecord::compareFields(CKTBFieldSchema *fs, CKTBRecord *other, CKTBFieldSchema *otherFs)
{
    return KTBRecordCompare::compareFields(this, fs, other, otherFs);
}

int CKTBRecord::compareVariant(CKTBFieldSchema *fs, const QVariant &value)
{
    return KTBRecordCompare::compareVariant(this, fs, value);
}

int CKTBRecord::compareData(CKTBFieldSchema *fs, IKXPData *value)
{
    return KTBRecordCompare::compareData(this, fs, value);
}
