#pragma once
// Reads a workbook back with openpyxl (a real spreadsheet reader) into JSON: per sheet its name,
// used range, page settings, widths, heights and every written cell with its format.
#include <QJsonObject>
#include <QString>

namespace kxr {

// {"sheets": [{"name", "range", "grid", "hcenter", "vcenter", "widths": {"B": w}, "heights":
// {"2": h}, "cells": {"B2": {"v", "shown", "type", "num", "fmt", "fill", "bold", "diag", "wrap",
// "indent", "h"}}}]}: "v" the value as text, "shown" as a spreadsheet shows it (a number in a
// fixed-decimals format with those decimals), "type" the reader's cell type ("n" a number, "s" a
// text), "num" a number's value (null otherwise), "fmt" the number format; an object with
// "error" when the reader fails.
QJsonObject read(const QString &path);

} // namespace kxr
