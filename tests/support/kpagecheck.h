#pragma once
// What a reader of a result page takes for granted, checked over the rows of its pages (web
// pages, the comparison's tables, workbooks): a row that others are listed under is the sum of
// them, a name means one figure wherever the project's pages show it, and two runs of the same
// file list the same rows in the same order. Each program turns its pages into rows; the checks
// here know nothing of where a row came from.
#include <QList>
#include <QString>
#include <QStringList>

namespace kpagecheck {

// A figure as a page shows it: its value read from the text and the decimals the text carries
// (a share "33.33%" is 0.3333 with four).
struct Figure {
    bool shown = false;
    double value = 0;
    int decimals = 0;
};
// "1250.00", "0.1333", "33.33%", "1,200"; not shown for "", "-" or a text that is no number.
Figure figure(const QString &text);
// A figure known exactly (a workbook's stored number) shown with the decimals given.
Figure exact(double value, int decimals);

struct Row {
    QString project;    // whose figures
    QString page;       // the page, sheet or chart that shows it
    QString table;      // the table's title on that page
    QStringList path;   // the names it is listed under, outermost first, then its own
    QString unit;
    QString basis;      // what the figure per unit is over (计算口径); per-unit figures over different bases do not add
    Figure per, total, share;
};

// Whole-project names: the same thing on every page, and not a part of a name below them.
QString rootName();
// The name a row is known by across pages: its path with the whole project's names as one and
// dropped above a part ("总平米造价 / 土石方工程" is "土石方工程"), and its unit.
QString nameOf(const Row &row);

// A parent that is not the sum of the rows listed directly under it (each figure that the parent
// and all of them show, in the parent's unit; figures per unit only over one basis), within
// half a unit of the last decimal shown for each figure added.
QStringList parentFaults(const QList<Row> &rows);
// A name of a project shown with two figures per unit, or two totals (beyond the rounding of the
// coarser one).
QStringList nameFaults(const QList<Row> &rows);
// The rows of two runs that are not the same names in the same order, page by page.
QStringList orderFaults(const QList<Row> &first, const QList<Row> &second);

} // namespace kpagecheck
