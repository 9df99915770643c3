#pragma once
// Constant format and option expressions carried over into a design cell's concrete format and
// option, and the cell record text: one string holding a design cell's attributes and
// expressions, written before a row or column goes and read back when that is undone.
#include "krtcommonexport.h"
#include "krtenums.h"
#include "krtwrappers.h"
#include <QString>

// One concrete format item from a text; an empty text gives the item's default, a text that is
// no number counts as 0. Item 4 (picture opacity) is not carried over.
KRTCOMMON_EXPORT void evaluateFormatItem(KRTCellFormat format, KRTFormatType item, const QString &text);
// Every item 0 to 27 from the expression format.
KRTCOMMON_EXPORT void evaluateFormatItems(KRTCellFormat format, KRTCellExprFormat exprFormat);
KRTCOMMON_EXPORT void evaluateOptionItem(KRTCellOption option, KRTCellOptionType item, const QString &text);
KRTCOMMON_EXPORT void evaluateOptionItems(KRTCellOption option, KRTCellExprOption exprOption);

// The record text of a cell: "key|value^" parts, texts as Base64 of their UTF-8 bytes.
KRTCOMMON_EXPORT QString cellRecordText(KRTDesignCell cell);
// Restores what the record text holds; parts that are missing, unknown or do not parse leave
// the cell as it was.
KRTCOMMON_EXPORT void applyCellRecordText(KRTDesignCell cell, const QString &text);

namespace krt {
// A format or option text read as a number: its decimal value, 0 when it is none.
KRTCOMMON_EXPORT qint64 designTextNumber(const QString &text);
// Column header text of the design grids: "@" for column 0, then "A".."Z", "AA", ... as the
// engine's cell addresses name columns.
KRTCOMMON_EXPORT QString designColumnTitle(int column);
} // namespace krt
