// Feeds the fuzzer's bytes as a cell record text to a fresh cell of a template: bad Base64,
// unknown items, numbers out of range and stray separators are skipped; nothing crashes, spans
// stay positive and the cell still writes its own record text, which reads back the same.
#include "krtdesigncellrecord.h"
#include "krtengineloader.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KRTMetaData report = krtEngine().createMetaData(ritGrid);
    static KRTDesignMatrix matrix = report.body().designMatrix();
    if (matrix.isNull())
        __builtin_trap();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    // Fresh rows for every input.
    matrix.setRowCount(1);
    matrix.setRowCount(5);
    matrix.setColCount(5);
    KRTDesignCell cell = matrix.cells(2, 2);
    applyCellRecordText(cell, text);
    if (cell.colSpan() < 1 || cell.rowSpan() < 1)
        __builtin_trap();
    const QString record = cellRecordText(cell);
    KRTDesignCell copy = matrix.cells(1, 4);
    applyCellRecordText(copy, record);
    if (copy.valueExpr() != cell.valueExpr() || copy.displayValueExpr() != cell.displayValueExpr())
        __builtin_trap();
    return 0;
}
