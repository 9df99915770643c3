/*
 * Scans a matrix once, at construction, and writes the id of each merged cell into the table
 * entries it covers. Lookups then take two steps: mergeIDs turns a position into an id, and
 * mergeCell turns that id into the cell.
 */
#include "krtmergemaps.h"
#include <algorithm>
#include <stdexcept>

namespace krt {

KRTMergeMaps::KRTMergeMaps(KRTExtendMatrix matrix)
{
    fillMatrix(matrix);
}

KRTMergeMaps::~KRTMergeMaps()
{
    m_colCount = 0;
    m_rowCount = 0;
}

void KRTMergeMaps::fillMatrix(KRTExtendMatrix matrix)
{
    m_ids.clear();
    m_cells.clear();
    m_areas.clear();
    m_overlapping = false;
    m_colCount = 0;
    m_rowCount = 0;
    if (matrix.isNull())
        return;
    const int32_t cols = std::max(0, matrix.colCount());
    const int32_t rows = std::max(0, matrix.rowCount());
    m_ids.assign(size_t(cols) * size_t(rows), 0);
    m_colCount = cols;
    m_rowCount = rows;
    // The interface is asked straight: a wrapper per position costs more than the question.
    IKRTExtendMatrix *face = matrix;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            IKRTExtendCell *cell = face->cells(c, r);
            if (!cell)
                continue;
            const int32_t rowSpan = cell->rowSpan();
            const int32_t colSpan = cell->colSpan();
            if (rowSpan <= 1 && colSpan <= 1)
                continue;
            m_cells.push_back(cell);
            // Taken after the push, so id n sits at index n - 1 of both m_cells and m_areas.
            const int32_t id = int32_t(m_cells.size());
            // A merge reaching past the matrix is clipped to it.
            const int32_t top = std::max(0, cell->row()), left = std::max(0, cell->col());
            const int32_t bottom = std::min(rows, top + std::max(1, rowSpan));
            const int32_t right = std::min(cols, left + std::max(1, colSpan));
            // A merge starting past the edge gets an empty area, not an inverted one: with 5
            // columns, left 7 and span 2, right is first 5, then stored as 7.
            m_areas.push_back({left, top, std::max(left, right), std::max(top, bottom)});
            for (int32_t j = top; j < bottom; ++j)
                for (int32_t k = left; k < right; ++k) {
                    int32_t &at = m_ids[size_t(k) + size_t(j) * size_t(cols)];
                    m_overlapping = m_overlapping || at != 0;
                    // Where merges overlap, the one met later in the row-by-row scan wins.
                    at = id;
                }
        }
    }
}

int KRTMergeMaps::mergeIDs(int column, int row) const
{
    // Checked per axis, since at() alone would miss it: with 4 columns, (5, 0) would read the
    // entry of (1, 1).
    if (column < 0 || row < 0 || column >= m_colCount || row >= m_rowCount)
        throw std::out_of_range("vector::_M_range_check");
    return m_ids.at(size_t(column) + size_t(row) * size_t(m_colCount));
}

IKRTExtendCell *KRTMergeMaps::mergeCell(int id) const
{
    // Id 0 must stop here, or the subtraction below would wrap to a huge index.
    if (id <= 0 || size_t(id) > m_cells.size())
        return nullptr;
    return m_cells[size_t(id) - 1];
}

} // namespace krt
