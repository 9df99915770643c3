#pragma once
// Which merged cell covers each position of an expanded report matrix, filled once per matrix:
// the matrix keeps a cell object only at a merge's top-left position.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include <cstdint>
#include <vector>

namespace krt {

class KRTCOMMON_EXPORT KRTMergeMaps {
public:
    explicit KRTMergeMaps(KRTExtendMatrix matrix);
    virtual ~KRTMergeMaps();
    // One owner for the id table.
    KRTMergeMaps(const KRTMergeMaps &) = delete;
    KRTMergeMaps &operator=(const KRTMergeMaps &) = delete;

    // The id of the merged cell covering the position, 0 where none does; a position outside
    // the table raises std::out_of_range.
    int mergeIDs(int column, int row) const;
    // The merged cell of a non-zero id (not counted: the matrix keeps it alive), null for 0 or
    // an id this map never gave.
    IKRTExtendCell *mergeCell(int id) const;
    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }

    // The positions each id was written to, clipped to the matrix: ends are exclusive.
    struct Area {
        int32_t left, top, right, bottom;
    };
    // Per id, from id 1 on.
    const std::vector<Area> &areas() const { return m_areas; }
    // Whether a merge was written over another's positions; then an id's area is only an
    // upper bound of where it stays in the table.
    bool overlapping() const { return m_overlapping; }

private:
    void fillMatrix(KRTExtendMatrix matrix);

    int32_t m_colCount = 0;
    int32_t m_rowCount = 0;
    // Row-major: the entry of (c, r) at c + r * column count. Ids count from 1 in the order
    // the merges are met; a pointer does not fit the 32-bit id on a 64-bit build.
    std::vector<int32_t> m_ids;
    std::vector<IKRTExtendCell *> m_cells;
    std::vector<Area> m_areas;
    bool m_overlapping = false;
};

} // namespace krt
