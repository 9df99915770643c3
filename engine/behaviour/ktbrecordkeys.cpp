/*
 * Turns chosen fields of records into rows of compact keys, then orders, hashes and groups those
 * rows without going back to the records. append reads a record into one fixed-size part per
 * column and gathers the characters of texts in a shared buffer, which the parts refer to by
 * offset. compare follows column order and direction, while same and hash work on the stored bits
 * and are therefore stricter. KTBKeyGroups appends each record as a trial row and takes it off
 * again when its hash table finds an identical earlier row. sortedRows returns row numbers and
 * leaves the keys in place.
 */
#include "ktbrecordkeys.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include <QHash>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Compares instead of subtracting, so extreme 64-bit values cannot overflow and unsigned ones
// cannot wrap.
template <class T> int sign3(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Values closer than 1e-12 count as equal: 1.0 and 1.0 + 1e-13 give 0 here, although same tells
// them apart by their bits. NaN must not arrive, which append ensures by refusing it.
int floatCompare(double a, double b)
{
    if (std::fabs(a - b) < 1e-12) // no figure summed: a tolerance comparison
        return 0;
    return a < b ? -1 : 1;
}

// The numbers 0 to 4 stand for Text, Boolean, Float, Unsigned and Signed in the private enum Kind,
// which this free function cannot name; a change to the order there must be made here too. For a
// type without a key form it returns false and leaves kind untouched.
bool kindOf(int dataType, uint8_t &kind)
{
    switch (dataType) {
    case dtString:
    case dtText: kind = 0; return true;
    case dtBoolean: kind = 1; return true;
    case dtDouble:
    case dtDecimal:
    case dtDateTime: kind = 2; return true;
    case dtUInt64: kind = 3; return true;
    case dtInt64:
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord: kind = 4; return true;
    default: return false;
    }
}

// Mixed in for a null, so that a null and a stored zero or false add different values to the hash.
constexpr size_t kNullHash = 0x9E3779B97F4A7C15ull;

// Folds one column's value into the running hash. The seed is shifted and combined unevenly with
// the value, so the order of columns matters: (1, 2) and (2, 1) are not bound to collide as they
// would with a plain xor.
size_t mix(size_t seed, size_t value) { return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2)); }
} // namespace

bool KTBRecordKeys::supports(CKTBFieldSchema *field)
{
    uint8_t kind;
    return field && kindOf(field->dataType(), kind);
}

// Every field must be non-null and have passed supports, because the result of kindOf is not
// looked at and an unknown type would be kept as Text. The schema pointers are stored, not owned,
// and append reads through them, so they must outlive the last append. A descending list shorter
// than fields leaves the remaining columns ascending.
KTBRecordKeys::KTBRecordKeys(const std::vector<CKTBFieldSchema *> &fields, const std::vector<bool> &descending)
{
    m_columns.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t kind = 0;
        kindOf(fields[i]->dataType(), kind);
        const bool text = Kind(kind) == Text;
        m_columns.push_back(
            Column{fields[i], Kind(kind), i < descending.size() && descending[i], text && !fields[i]->caseSensitive()});
    }
}

// Makes room for the parts alone; the total length of the texts is not known before the records
// are read.
void KTBRecordKeys::reserve(int rows) { m_parts.reserve(size_t(rows) * m_columns.size()); }

bool KTBRecordKeys::append(CKTBRecord *record)
{
    // The sizes on entry are the rollback point: each failing exit below cuts both arrays back to
    // them, so a half-read row never shifts the rows after it.
    const size_t partsBefore = m_parts.size(), textsBefore = m_texts.size();
    try {
        for (const Column &c : m_columns) {
            Part p;
            // Clears all eight bytes of the union, so a null part holds a defined value.
            p.i = 0;
            p.null = record->isFieldNull(c.field);
            if (!p.null) {
                switch (c.kind) {
                case Text: {
                    const QString value = record->fieldAsString(c.field);
                    const QChar *from = value.constData();
                    const int n = value.size();
                    bool ascii = true;
                    // Stops at the first character outside ASCII; the result matters just for
                    // folded columns.
                    for (int k = 0; k < n && ascii; ++k)
                        ascii = from[k].unicode() < 0x80;
                    // Texts are referred to by offset rather than by pointer, since m_texts may
                    // move its storage as it grows. Offsets have 32 bits, hence the limit checked
                    // next.
                    p.text.offset = uint32_t(m_texts.size());
                    if (m_texts.size() + size_t(n) > std::numeric_limits<uint32_t>::max()) {
                        m_parts.resize(partsBefore);
                        m_texts.resize(textsBefore);
                        return false;
                    }
                    if (!c.folded) {
                        m_texts.insert(m_texts.end(), from, from + n);
                    } else if (ascii) {
                        // Upper-casing plain ASCII changes only a to z; anything else goes
                        // through the full mapping, which may change the length.
                        for (int k = 0; k < n; ++k) {
                            const ushort u = from[k].unicode();
                            m_texts.push_back(QChar(ushort(u >= 'a' && u <= 'z' ? u - 32 : u)));
                        }
                    } else {
                        const QString upper = value.toUpper();
                        m_texts.insert(m_texts.end(), upper.constData(), upper.constData() + upper.size());
                    }
                    // Measured from what was stored, not from n, because folding can lengthen a
                    // text: "straße" has 6 characters and is stored as "STRASSE" with 7.
                    p.text.length = uint32_t(m_texts.size() - p.text.offset);
                    break;
                }
                case Boolean: p.i = record->fieldAsBoolean(c.field) ? 1 : 0; break;
                case Float:
                    p.d = record->fieldAsFloat(c.field);
                    if (std::isnan(p.d)) {
                        m_parts.resize(partsBefore);
                        m_texts.resize(textsBefore);
                        return false;
                    }
                    // Negative zero equals 0 but has another bit pattern, and same and hash look
                    // at the bits.
                    if (p.d == 0)
                        p.d = 0; // one zero, so that equal keys hash alike
                    break;
                case Unsigned: p.u = record->fieldAsUInt64(c.field); break;
                case Signed:
                    // The two reading calls end in one 64-bit form, so all signed types share a
                    // single comparison.
                    p.i = c.field->dataType() == dtInt64 ? record->fieldAsInt64(c.field)
                                                         : int64_t(record->fieldAsInteger(c.field));
                    break;
                }
            }
            m_parts.push_back(p);
        }
    } catch (...) {
        m_parts.resize(partsBefore);
        m_texts.resize(textsBefore);
        throw;
    }
    ++m_rows;
    return true;
}

// Undoes the latest append; with no rows it does nothing. The last row's characters form the tail
// of m_texts, so the smallest offset among its non-null texts is where to cut. If it has no such
// text, textStart stays at the full size and nothing is cut.
void KTBRecordKeys::removeLast()
{
    if (m_rows == 0)
        return;
    --m_rows;
    size_t textStart = m_texts.size();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // m_rows has already been lowered, so it is now the index of the row being removed.
        const Part &p = part(m_rows, c);
        if (m_columns[c].kind == Text && !p.null)
            textStart = std::min(textStart, size_t(p.text.offset));
    }
    m_parts.resize(size_t(m_rows) * m_columns.size());
    m_texts.resize(textStart);
}

// Nulls equal each other and come before every value. Direction is left to compare, which
// therefore puts nulls last in a descending column.
int KTBRecordKeys::comparePart(const Column &c, const Part &x, const Part &y) const
{
    if (x.null)
        return y.null ? 0 : -1;
    if (y.null)
        return 1;
    switch (c.kind) {
    case Text: {
        const QChar *a = m_texts.data() + x.text.offset, *b = m_texts.data() + y.text.offset;
        // Identical characters settle the matter without the costlier locale comparison. Folded
        // texts were upper-cased in append, so this catches texts that differ in case alone.
        if (x.text.length == y.text.length && std::memcmp(a, b, x.text.length * sizeof(QChar)) == 0)
            return 0;
        // fromRawData wraps the buffer without copying it; the two strings live no longer than
        // this call, during which m_texts does not change.
        const int r = QString::localeAwareCompare(QString::fromRawData(a, int(x.text.length)),
                                                  QString::fromRawData(b, int(y.text.length)));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case Boolean:
    case Signed: return sign3(x.i, y.i);
    case Float: return floatCompare(x.d, y.d);
    case Unsigned: return sign3(x.u, y.u);
    }
    return 0;
}

int KTBRecordKeys::compare(int a, int b) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const int r = comparePart(m_columns[c], part(a, c), part(b, c));
        if (r != 0)
            return m_columns[c].descending ? -r : r;
    }
    return 0;
}

// Direction and tolerance play no part here: two rows are the same when each column has equal
// nullness and equal bits. hash is built from the same data, so rows that are the same have the
// same hash, as KTBKeyGroups requires.
bool KTBRecordKeys::same(int a, int b) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const Part &x = part(a, c), &y = part(b, c);
        if (x.null != y.null)
            return false;
        if (x.null)
            continue;
        if (m_columns[c].kind == Text) {
            if (x.text.length != y.text.length ||
                std::memcmp(m_texts.data() + x.text.offset, m_texts.data() + y.text.offset,
                            x.text.length * sizeof(QChar)) != 0)
                return false;
        } else if (x.u != y.u) {
            return false;
        }
    }
    return true;
}

size_t KTBRecordKeys::hash(int row) const
{
    size_t h = 0;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const Part &p = part(row, c);
        if (p.null)
            h = mix(h, kNullHash);
        else if (m_columns[c].kind == Text)
            h = mix(h, qHashBits(m_texts.data() + p.text.offset, p.text.length * sizeof(QChar)));
        else
            h = mix(h, size_t(p.u * 0xFF51AFD7ED558CCDull));
    }
    return h;
}

// A group's number is also the row of its first record in m_keys. That holds because duplicates
// are removed at once, and it needs m_keys to start empty and to receive rows through this method
// alone.
int KTBKeyGroups::add(CKTBRecord *record)
{
    if (!m_keys.append(record))
        return -1;
    if (m_slots.empty())
        m_slots.assign(64, -1);
    const int row = m_keys.count() - 1;
    const size_t h = m_keys.hash(row);
    // The slot count starts at 64 and doubles, so it stays a power of two and the mask replaces a
    // division.
    const size_t mask = m_slots.size() - 1;
    size_t at = h & mask;
    while (m_slots[at] >= 0) {
        const int group = m_slots[at];
        // The stored hash is tested first, so the columns are compared just for likely matches.
        if (m_hashes[size_t(group)] == h && m_keys.same(group, row)) {
            m_keys.removeLast();
            return group;
        }
        at = (at + 1) & mask;
    }
    m_slots[at] = row;
    m_hashes.push_back(h);
    // Keeps at most half of the slots taken, so probing always meets a free one. With 64 slots the
    // 33rd group triggers growth to 128.
    if (m_hashes.size() * 2 > m_slots.size())
        grow();
    return row;
}

void KTBKeyGroups::grow()
{
    std::vector<int> slots(m_slots.size() * 2, -1);
    const size_t mask = slots.size() - 1;
    // The kept hashes suffice to place the groups again. No keys are compared, since each group is
    // already known to be distinct.
    for (size_t g = 0; g < m_hashes.size(); ++g) {
        size_t at = m_hashes[g] & mask;
        while (slots[at] >= 0)
            at = (at + 1) & mask;
        slots[at] = int(g);
    }
    m_slots.swap(slots);
}

namespace {
// A stable sort of rows by 64-bit keys, least significant byte first; passes in which every
// key has the same byte are skipped, so small integers take one or two.
struct KeyedRow {
    uint64_t key;
    int row;
};

void radixSort(std::vector<KeyedRow> &items)
{
    // Only the bytes in which some key differs from the first need a pass.
    uint64_t differ = 0;
    // items must not be empty; the caller checks this.
    const uint64_t first = items[0].key;
    for (const KeyedRow &item : items)
        differ |= item.key ^ first;
    std::vector<KeyedRow> other;
    size_t count[256];
    // Ends once no higher byte differs. Keys 5 and 260 differ in bits 0x101, so two passes run;
    // keys 1 to 200 need one.
    for (int shift = 0; shift < 64 && (differ >> shift) != 0; shift += 8) {
        if (((differ >> shift) & 0xFF) == 0)
            continue;
        std::fill(count, count + 256, size_t(0));
        for (const KeyedRow &item : items)
            ++count[(item.key >> shift) & 0xFF];
        size_t at = 0;
        // Turns counts into starting positions: with two keys of byte 3 and one of byte 7, they
        // start at 0 and 2.
        for (size_t &c : count) {
            const size_t n = c;
            c = at;
            at += n;
        }
        other.resize(items.size());
        // Going forward keeps rows with equal bytes in their earlier order, on which the result of
        // the previous passes depends.
        for (const KeyedRow &item : items)
            other[count[(item.key >> shift) & 0xFF]++] = item;
        items.swap(other);
    }
}
} // namespace

std::vector<int> KTBRecordKeys::sortedRows() const
{
    std::vector<int> rows(static_cast<size_t>(m_rows));
    for (int i = 0; i < m_rows; ++i)
        rows[size_t(i)] = i;
    if (m_columns.size() == 1 && m_columns[0].kind != Text) {
        // One plain key, the common case: compared inline, with the same outcome as compare.
        const Column &c = m_columns[0];
        const Part *parts = m_parts.data();
        const bool down = c.descending;
        // Builds a row comparison from a value comparison, adding the null and direction rules of
        // compare. With a single column, the row number is directly the index into parts.
        auto less = [parts, down](auto value) {
            return [parts, down, value](int a, int b) {
                const Part &x = parts[a], &y = parts[b];
                int r;
                if (x.null || y.null)
                    r = x.null == y.null ? 0 : (x.null ? -1 : 1);
                else
                    r = value(x, y);
                return (down ? -r : r) < 0;
            };
        };
        if (c.kind != Float && m_rows >= 64) {
            // Integers in an order-keeping unsigned form; nulls stand before every value, and
            // after them going down.
            std::vector<KeyedRow> items;
            items.reserve(size_t(m_rows));
            std::vector<int> nulls;
            for (int i = 0; i < m_rows; ++i) {
                const Part &x = parts[i];
                if (x.null) {
                    nulls.push_back(i);
                    continue;
                }
                // Flipping the sign bit makes signed order match unsigned order: -1 becomes
                // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000. Inverting all bits for a
                // descending sort reverses the values but leaves equal rows in their own order,
                // which reversing the sorted list would not.
                uint64_t key = c.kind == Unsigned ? x.u : uint64_t(x.i) ^ (uint64_t(1) << 63);
                items.push_back(KeyedRow{down ? ~key : key, i});
            }
            if (!items.empty())
                radixSort(items);
            size_t at = 0;
            if (!down)
                for (int i : nulls)
                    rows[at++] = i;
            for (const KeyedRow &item : items)
                rows[at++] = item.row;
            if (down)
                for (int i : nulls)
                    rows[at++] = i;
            return rows;
        }
        switch (c.kind) {
        case Boolean:
        case Signed:
            std::stable_sort(rows.begin(), rows.end(),
                             less([](const Part &x, const Part &y) { return sign3(x.i, y.i); }));
            return rows;
        case Unsigned:
            std::stable_sort(rows.begin(), rows.end(),
                             less([](const Part &x, const Part &y) { return sign3(x.u, y.u); }));
            return rows;
        case Float:
            std::stable_sort(rows.begin(), rows.end(),
                             less([](const Part &x, const Part &y) { return floatCompare(x.d, y.d); }));
            return rows;
        case Text:
            break;
        }
    }
    // Several columns, or a text column, go through compare; the stable sort keeps equal rows in
    // row order.
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) { return compare(a, b) < 0; });
    return rows;
}

std::vector<int> sortedKeyRows(const KTBRecordKeys &keys) { return keys.sortedRows(); }
