#include "kxlsxread.h"
#include "ktestsupport.h"

#include <QJsonDocument>
#include <QProcess>

namespace {

const char *const kScript = R"PY(
import json, re, sys
import openpyxl

def shown(c):
    # What a spreadsheet shows: a number in a fixed-decimals format with those decimals.
    if c.value is None:
        return ""
    if c.data_type == "n":
        m = re.fullmatch(r"0(?:\.(0+))?", c.number_format or "")
        if m:
            return "%.*f" % (len(m.group(1) or ""), c.value)
    return str(c.value)

book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": []}
for ws in book.worksheets:
    sheet = {"name": ws.title, "range": ws.dimensions,
             "grid": bool(ws.sheet_view.showGridLines),
             "hcenter": bool(ws.print_options.horizontalCentered),
             "vcenter": bool(ws.print_options.verticalCentered),
             "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.width},
             "heights": {str(k): v.height for k, v in ws.row_dimensions.items() if v.height},
             "cells": {}}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            sheet["cells"][c.coordinate] = {
                "v": "" if c.value is None else str(c.value),
                "shown": shown(c),
                "type": c.data_type,
                "num": c.value if c.data_type == "n" and c.value is not None else None,
                "fmt": c.number_format,
                "fill": c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == "solid" else "",
                "bold": bool(c.font.b),
                "diag": bool(c.border.diagonalDown) and c.border.diagonal is not None and c.border.diagonal.style == "thin",
                "wrap": bool(c.alignment.wrap_text),
                "indent": int(c.alignment.indent or 0),
                "h": c.alignment.horizontal or ""}
    out["sheets"].append(sheet)
print(json.dumps(out, ensure_ascii=False))
)PY";

} // namespace

namespace kxr {

QJsonObject read(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    if (!python.waitForFinished(ktest::kEventWaitMs) || python.exitCode() != 0)
        return QJsonObject{{"error", QString::fromUtf8(python.readAllStandardError())}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace kxr
