#pragma once
// The values of some fields of records, read once from their slots into a flat array: sorting
// compares these instead of the records, and grouping hashes them. Comparison gives what the
// records' own field comparison gives; texts compared without case are folded once per value.
#include <QChar>
#include <cstddef>
#include <cstdint>
#include <vector>

class CKTBRecord;
class CKTBFieldSchema;

class KTBRecordKeys {
public:
    // Whether the field's values have a key form; callers compare records for the others.
    static bool supports(CKTBFieldSchema *field);

    // descending may be empty (all ascending) or one flag per field.
    KTBRecordKeys(const std::vector<CKTBFieldSchema *> &fields, const std::vector<bool> &descending);

    void reserve(int rows);
    // Reads the record's values as the next row. False, with nothing added, when a value has no
    // exact key form (a floating value that is not a number); reading errors are the record's.
    bool append(CKTBRecord *record);
    void removeLast();
    int count() const { return m_rows; }

    // -1, 0 or 1 in the order of the fields and their directions.
    int compare(int a, int b) const;
    // Identical key values (which compare equal), and the hash that goes with that.
    bool same(int a, int b) const;
    size_t hash(int row) const;
    // The rows (0..count-1) in key order, equal ones in their own order.
    std::vector<int> sortedRows() const;

private:
    enum Kind : uint8_t { Text, Boolean, Float, Unsigned, Signed };
    struct Part {
        union {
            int64_t i;
            uint64_t u;
            double d;
            struct {
                uint32_t offset, length;
            } text;
        };
        bool null;
    };
    struct Column {
        CKTBFieldSchema *field;
        Kind kind;
        bool descending;
        bool folded; // compared without case: the text is stored upper-cased
    };

    const Part &part(int row, size_t column) const { return m_parts[size_t(row) * m_columns.size() + column]; }
    int comparePart(const Column &c, const Part &x, const Part &y) const;

    std::vector<Column> m_columns;
    std::vector<Part> m_parts;
    std::vector<QChar> m_texts;
    int m_rows = 0;
};

// Rows with the same key values, numbered in the order they first appear.
class KTBKeyGroups {
public:
    explicit KTBKeyGroups(KTBRecordKeys &keys) : m_keys(keys) {}
    // The record's group, a new one when no earlier record had its values; -1 when the record's
    // values have no key form. The keys keep one row per group, in group order.
    int add(CKTBRecord *record);
    int count() const { return m_keys.count(); }

private:
    void grow();
    KTBRecordKeys &m_keys;
    std::vector<int> m_slots; // group numbers by hash, -1 for free
    std::vector<size_t> m_hashes;
};

// Sorts the rows of keys (0..count-1) into order, stably.
std::vector<int> sortedKeyRows(const KTBRecordKeys &keys);
