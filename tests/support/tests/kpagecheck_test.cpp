// The page check against pages built to hold each fault it is to find, and pages without one:
// every program's page tests expect its lists empty, so a checker that found nothing would pass
// them all.
#include "kpagecheck.h"

#include <gtest/gtest.h>

#include <cmath>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpagecheck_test {

using kpagecheck::Figure;
using kpagecheck::Row;

namespace {

// A row of the project "P" on the page "page", table "t", in 元 unless told.
Row row(const QStringList &path, const QString &total, const QString &per = QString(), const QString &share = QString())
{
    Row r;
    r.project = QStringLiteral("P");
    r.page = QStringLiteral("page");
    r.table = QStringLiteral("t");
    r.path = path;
    r.unit = QStringLiteral("元");
    r.total = kpagecheck::figure(total);
    r.per = kpagecheck::figure(per);
    r.share = kpagecheck::figure(share);
    return r;
}

Row onPage(Row r, const QString &page)
{
    r.page = page;
    return r;
}

QString joined(const QStringList &faults) { return faults.join(QStringLiteral("\n")); }

} // namespace

TEST(PageCheckFindsFaults, FiguresReadAsThePageShowsThem)
{
    const struct {
        const char *text;
        bool shown;
        double value;
        int decimals;
    } cases[] = {
        {"1250.00", true, 1250, 2}, {"1,200", true, 1200, 0}, {" 12 ", true, 12, 0},
        // A share is its fraction: two more decimals than the text shows.
        {"33.33%", true, 0.3333, 4}, {"0.1333", true, 0.1333, 4}, {"-5.5", true, -5.5, 1},
        {"", false, 0, 0},           {"-", false, 0, 0},          {"n/a", false, 0, 0},
    };
    for (const auto &c : cases) {
        const Figure f = kpagecheck::figure(QString::fromUtf8(c.text));
        EXPECT_EQ(f.shown, c.shown) << c.text;
        if (!c.shown)
            continue;
        EXPECT_DOUBLE_EQ(f.value, c.value) << c.text;
        EXPECT_EQ(f.decimals, c.decimals) << c.text;
    }
    const Figure known = kpagecheck::exact(48.34355, 4);
    EXPECT_TRUE(known.shown);
    EXPECT_EQ(known.decimals, 4);
    EXPECT_FALSE(kpagecheck::exact(std::nan(""), 2).shown);
}

TEST(PageCheckFindsFaults, AParentThatIsNotTheSumOfItsParts)
{
    const QStringList a{QStringLiteral("A")};
    const QStringList b{QStringLiteral("A"), QStringLiteral("b")};
    const QStringList c{QStringLiteral("A"), QStringLiteral("c")};
    const QStringList bx{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("x")};
    Row otherBasis = row(c, "40.00", "6.0");
    otherBasis.basis = QStringLiteral("地上面积");
    Row otherUnit = row(c, "40.00");
    otherUnit.unit = QStringLiteral("m2");
    const struct {
        const char *label;
        QList<Row> rows;
        int faults;
        const char *names; // a text each fault holds
    } cases[] = {
        {"the parts add up", {row(a, "100.00"), row(b, "60.00"), row(c, "40.00")}, 0, ""},
        // 33.33 x 3 = 99.99: within half a cent for the parent and each of its three parts.
        {"within the rounding of what is shown",
         {row(a, "100.00"), row(b, "33.33"), row(c, "33.33"), row({"A", "d"}, "33.33")}, 0, ""},
        {"a total short of its parts' 60.00 + 30.00 = 90.00", {row(a, "100.00"), row(b, "60.00"), row(c, "30.00")}, 1,
         "total 100.00"},
        {"a figure per unit that is not its parts' 4.0 + 5.0 = 9.0", {row(a, "100.00", "10.0"), row(b, "60.00", "4.0"), row(c, "40.00", "5.0")},
         1, "per unit 10.0"},
        // Per unit over another basis does not add; the totals still do.
        {"parts over another basis", {row(a, "100.00", "10.0"), row(b, "60.00", "4.0"), otherBasis}, 0, ""},
        {"parts over another basis, totals wrong", {row(a, "120.00", "10.0"), row(b, "60.00", "4.0"), otherBasis}, 1, "total 120.00"},
        {"parts in another unit are not added", {row(a, "100.00"), row(b, "60.00"), otherUnit}, 0, ""},
        {"a part without the figure cannot be told", {row(a, "100.00"), row(b, "60.00"), row(c, "-")}, 0, ""},
        // The grandchild counts for its own parent only.
        {"levels below add up each to their own", {row(a, "100.00"), row(b, "60.00"), row(bx, "60.00"), row(c, "40.00")}, 0, ""},
        {"a level below that does not", {row(a, "100.00"), row(b, "60.00"), row(bx, "50.00"), row(c, "40.00")}, 1, "A / b"},
        {"shares that make 60.00% + 30.00% = 90%",
         {row(a, "100.00", QString(), "100.00%"), row(b, "60.00", QString(), "60.00%"), row(c, "40.00", QString(), "30.00%")},
         1, "its parts' shares add to"},
        {"shares that make the whole", {row(a, "100.00"), row(b, "60.00", QString(), "60.00%"), row(c, "40.00", QString(), "40.00%")}, 0,
         ""},
        // Rows of another table between the parts are not its parts; the table's own still add up.
        {"another table's row between the parts",
         {row(a, "100.00"), row(b, "60.00"), [&] { Row r = row(c, "999.00"); r.table = QStringLiteral("u"); return r; }(),
          row(c, "40.00")},
         0, ""},
    };
    for (const auto &k : cases) {
        const QStringList faults = kpagecheck::parentFaults(k.rows);
        EXPECT_EQ(faults.size(), k.faults) << k.label << "\n" << qPrintable(joined(faults));
        for (const QString &fault : faults)
            EXPECT_TRUE(fault.contains(QString::fromUtf8(k.names))) << k.label << ": " << qPrintable(fault);
    }
}

TEST(PageCheckFindsFaults, ANameShownWithTwoFiguresPerUnitOrInTotal)
{
    const QStringList earthworks{QStringLiteral("土石方工程")};
    const QStringList underRoot{QStringLiteral("总平米造价"), QStringLiteral("土石方工程")};
    const QStringList root{QStringLiteral("工程造价")};
    const QStringList otherRoot{QStringLiteral("工程总造价")};
    Row otherProject = onPage(row(earthworks, "120"), QStringLiteral("second"));
    otherProject.project = QStringLiteral("Q");
    Row otherUnit = onPage(row(earthworks, "120"), QStringLiteral("second"));
    otherUnit.unit = QStringLiteral("万元");
    const struct {
        const char *label;
        QList<Row> rows;
        int faults;
        const char *names;
    } cases[] = {
        {"one figure per unit on both pages", {row(earthworks, "100", "12.50"), onPage(row(earthworks, "100", "12.50"), "second")}, 0, ""},
        {"12.50 and 13.00 per unit", {row(earthworks, "", "12.50"), onPage(row(earthworks, "", "13.00"), "second")}, 1,
         "per unit"},
        {"a total of 100 on one page and 120 on another", {row(earthworks, "100"), onPage(row(earthworks, "120"), "second")}, 1,
         "(total): 100 at"},
        // Within the coarser figure's rounding: 12.5 is 12.45 to 12.55.
        {"12.5 and 12.53 per unit", {row(earthworks, "", "12.5"), onPage(row(earthworks, "", "12.53"), "second")}, 0, ""},
        {"100 and 100.4 in total", {row(earthworks, "100"), onPage(row(earthworks, "100.4"), "second")}, 0, ""},
        // The whole project's names are one name, and dropped above a part.
        {"a part under the whole project's name", {row(underRoot, "100"), onPage(row(earthworks, "120"), "second")}, 1, "土石方工程"},
        {"the whole project under its two names", {row(root, "1000.00"), onPage(row(otherRoot, "1200.00"), "second")}, 1, "工程造价"},
        {"the whole project alike under both", {row(root, "1000.00"), onPage(row(otherRoot, "1000.00"), "second")}, 0, ""},
        {"another project's figures", {row(earthworks, "100"), otherProject}, 0, ""},
        {"another unit is another name", {row(earthworks, "100"), otherUnit}, 0, ""},
        {"both figures wrong", {row(earthworks, "100", "12.50"), onPage(row(earthworks, "120", "13.00"), "second")}, 2, "土石方工程"},
    };
    for (const auto &k : cases) {
        const QStringList faults = kpagecheck::nameFaults(k.rows);
        EXPECT_EQ(faults.size(), k.faults) << k.label << "\n" << qPrintable(joined(faults));
        for (const QString &fault : faults)
            EXPECT_TRUE(fault.contains(QString::fromUtf8(k.names))) << k.label << ": " << qPrintable(fault);
    }
}

TEST(PageCheckFindsFaults, TwoRunsThatListOtherRowsOrInAnotherOrder)
{
    const Row a = row({QStringLiteral("A")}, "1"), b = row({QStringLiteral("B")}, "2");
    const Row c = onPage(row({QStringLiteral("C")}, "3"), QStringLiteral("second"));
    const Row d = onPage(row({QStringLiteral("D")}, "4"), QStringLiteral("second"));
    const struct {
        const char *label;
        QList<Row> first, second;
        QStringList pagesAtFault;
    } cases[] = {
        {"the same rows in the same order", {a, b, c, d}, {a, b, c, d}, {}},
        // Figures are not the order check's business.
        {"the same rows with other figures", {a, b}, {row({QStringLiteral("A")}, "9"), b}, {}},
        {"two rows of one page swapped", {a, b, c, d}, {b, a, c, d}, {"page"}},
        {"a row missing on the second run", {a, b, c, d}, {a, b, c}, {"second"}},
        {"a page only the first run shows", {a, b, c}, {a, b}, {"second"}},
        {"pages in another order, each in its own", {a, b, c, d}, {c, d, a, b}, {}},
    };
    for (const auto &k : cases) {
        const QStringList faults = kpagecheck::orderFaults(k.first, k.second);
        EXPECT_EQ(faults.size(), k.pagesAtFault.size()) << k.label << "\n" << qPrintable(joined(faults));
        for (int i = 0; i < faults.size() && i < k.pagesAtFault.size(); ++i)
            EXPECT_TRUE(faults[i].startsWith(k.pagesAtFault[i] + QStringLiteral(" · "))) << k.label << ": " << qPrintable(faults[i]);
    }
}

} // namespace kpagecheck_test
