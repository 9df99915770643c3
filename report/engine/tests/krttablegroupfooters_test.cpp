// Group footers, page totals and table totals of table-region and grid reports over JSON
// records, each compared with SQLite's sums of the same records: in the result pages, in both
// workbook kinds as openpyxl and xlrd read them, and the PDF's page count and paper size; and
// the template a run leaves behind.
#include "ikrtdata.h"
#include "ikrtengine.h"
#include "ikrtmatrix.h"
#include "ikrttemplate.h"
#include "kbyhand.h"
#include "krtcomptr.h"
#include "krtjsondata.h"
#include "lib/klibraryloader.h"
#include "ktestsupport.h"
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace krttablegroupfooters_test {

using GetEngine = int32_t (*)(IKRTEngine **);

// The static local runs the lambda on the first call and returns the same pointer to later
// callers. If the library fails to load or the export isn't found, out stays null and that null is
// kept for the whole run, so a test checks engine() with ASSERT_NE before it creates anything from
// it.
IKRTEngine *engine()
{
    static IKRTEngine *e = [] {
        ktest::application<QGuiApplication>("krtengine_tests", ktest::KPlatform::Offscreen, [] {
            qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
            qputenv("QT_FONT_DPI", "96");
        });
        QString error;
        // Static, because the engine pointer leads into code of this library: the QLibrary object
        // has to outlive the lambda that loads it.
        static std::unique_ptr<QLibrary> lib = klib::loadLibrary(klib::programFolder(), QStringLiteral("KRTEngine.dll"), &error);
        IKRTEngine *out = nullptr;
        if (lib)
            if (auto get = reinterpret_cast<GetEngine>(lib->resolve("_GetKRTEngine")))
                get(&out);
        return out;
    }();
    return e;
}

// Runs a program to its end and returns its standard output followed by its standard error, so a
// failing script's traceback reaches the caller as text. code receives the exit code, or -1 when
// the program didn't start, crashed or ran past the five minutes allowed.
QString runProgram(const QString &program, const QStringList &args, int *code)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished also returns false when the program never started, so exitStatus and
    // exitCode are consulted only for a process that really ended.
    const bool done = p.waitForFinished(300000);
    *code = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// The lengths 4 and 3 are repeated as the moduli in itemsJson; a name added here must change them
// too. They have no common factor, so any twelve records in a row cover all twelve pairs of region
// and trade.
const char *const kRegions[4] = {"North", "East", "South", "West"};
const char *const kTrades[3] = {"Civil", "Electric", "Plumbing"};

// Quantities are whole and prices quarters, so every sum is exact in binary floating point.
QString itemsJson(int count)
{
    QJsonArray records;
    // Ids run from 1 without gaps or repeats, which Check relies on when it finds records by id.
    // Record 1 takes region 7 % 4 = 3, trade 5 % 3 = 2, quantity 1 + 13 % 17 = 14 and price 10 +
    // 37 x 0.25, giving "1,West,Plumbing,14,19.25". Quantities lie in 1 .. 17 and prices in 10 ..
    // 109.75, so no amount is zero or negative.
    for (int i = 1; i <= count; ++i)
        records.append(QStringLiteral("%1,%2,%3,%4,%5")
                           .arg(i)
                           .arg(QLatin1String(kRegions[(i * 7) % 4]), QLatin1String(kTrades[(i * 5) % 3]))
                           .arg(1 + (i * 13) % 17)
                           .arg(10 + ((i * 37) % 400) * 0.25));
    auto field = [](const char *name, int type, int kind) {
        return QJsonObject{{"Name", name}, {"KRTDataType", type}, {"KRTFieldKind", kind}};
    };
    // A record is a bare comma-joined string without names, so the fields are listed in the same
    // order as the values above. Sums reads the values by that position as well.
    const QJsonObject schema{{"Name", "Items"},
                             {"FieldSchemas", QJsonArray{field("ID", 2, 0), field("Region", 4, 2), field("Trade", 4, 2),
                                                         field("Qty", 2, 2), field("Price", 3, 2)}}};
    const QJsonObject table{{"TableSchema", schema}, {"Records", records}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"KRTDataStore", QJsonArray{table}}}).toJson());
}

// SQLite over the records of the JSON text.
class Sums {
public:
    // Fills the database from the JSON text itself, the same text the report's data source loads,
    // so both sides start from identical records and only the summing differs.
    explicit Sums(const QString &json)
    {
        sqlite3_open(":memory:", &m_db);
        sqlite3_exec(m_db, "CREATE TABLE items(id INTEGER, region TEXT, trade TEXT, qty REAL, price REAL)", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO items VALUES(?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
        const QJsonArray records = QJsonDocument::fromJson(json.toUtf8())
                                       .object()[QStringLiteral("KRTDataStore")]
                                       .toArray()[0]
                                       .toObject()[QStringLiteral("Records")]
                                       .toArray();
        for (const QJsonValue &record : records) {
            const QStringList f = record.toString().split(QLatin1Char(','));
            sqlite3_bind_int(insert, 1, f[0].toInt());
            const QByteArray region = f[1].toUtf8(), trade = f[2].toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the byte arrays may
            // end with this pass of the loop.
            sqlite3_bind_text(insert, 2, region.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, trade.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, f[3].toDouble());
            sqlite3_bind_double(insert, 5, f[4].toDouble());
            sqlite3_step(insert);
            // A stepped statement has to be reset before it can be bound and run again. The old
            // bindings survive a reset, but all five are replaced for each record.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    ~Sums() { sqlite3_close(m_db); }
    Sums(const Sums &) = delete;
    Sums &operator=(const Sums &) = delete;

    // Quantity and amount summed over the records the condition picks; texts bind as ?1, ?2.
    std::pair<double, double> sum(const QString &where, const QStringList &texts = {}) const
    {
        // total() rather than sum(): over no rows it gives 0.0 where sum() gives NULL, so a
        // condition that picks nothing yields {0, 0}. The condition is pasted into the statement
        // as it stands; region and trade names go through the bound parameters instead.
        const QByteArray sql = "SELECT total(qty), total(qty * price) FROM items WHERE " + where.toUtf8();
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &q, nullptr);
        std::vector<QByteArray> bound;
        for (int i = 0; i < texts.size(); ++i) {
            bound.push_back(texts[i].toUtf8());
            sqlite3_bind_text(q, i + 1, bound.back().constData(), -1, SQLITE_TRANSIENT);
        }
        // Stays at -1, -1 if the statement can't be prepared or gives no row. Real totals are
        // never negative here, so a broken condition shows up as a mismatch and not as an empty
        // sum.
        std::pair<double, double> out{-1, -1};
        if (sqlite3_step(q) == SQLITE_ROW)
            out = {sqlite3_column_double(q, 0), sqlite3_column_double(q, 1)};
        sqlite3_finalize(q);
        return out;
    }
    // The first column of each result row as text. Rows come in whatever order SQLite gives them,
    // since the queries have no ORDER BY; callers use only the size of the list or whether it
    // contains a value.
    QStringList column(const char *sql) const
    {
        QStringList out;
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
        sqlite3_finalize(q);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The instantiation at the end fills these by position and all four are bool, so reordering them
// would still compile while silently changing which layouts are run.
struct Layout {
    bool table;      // table regions, else a grid whose expansions are written by hand
    bool twoLevels;  // groups on region, and on trade within it
    bool pageTotals; // a page total row
    bool extendFirst; // the matrix extended before the run, then paged
};

// GoogleTest finds this operator when it prints the parameter of a failing case, for example "grid
// two levels page totals".
std::ostream &operator<<(std::ostream &os, const Layout &l)
{
    return os << (l.table ? "table" : "grid") << (l.twoLevels ? " two levels" : " one level")
              << (l.pageTotals ? " page totals" : "") << (l.extendFirst ? " extended first" : "");
}

// Columns: 0 and A technical, B region, C trade, D item, E quantity, F price, G amount.
// Rows: the title, the region group, the trade group (two levels), the item, the trade's
// subtotal, the region's total, the page total and the grand total.
QString reportXml(const Layout &l)
{
    // One template row. The name is only a key for rowOf and never reaches the XML; the cells hold
    // expressions for the six columns, with %1 standing for the item row's number until the cells
    // are written out.
    struct Row {
        QString name;
        QStringList cells; // B .. G
    };
    QList<Row> rows{{"title", {"'Region'", "'Trade'", "'ID'", "'Qty'", "'Price'", "'Amount'"}},
                    {"region", {"Items.Region", "", "", "", "", ""}}};
    if (l.twoLevels)
        rows << Row{"trade", {"", "Items.Trade", "", "", "", ""}};
    // With one level there is no trade heading, so the item row shows the trade itself. With two
    // levels the cell is blank, because the heading above already carries it.
    rows << Row{"item", {"", l.twoLevels ? "" : "Items.Trade", "Items.ID", "Items.Qty", "Items.Price", "E%1*F%1"}};
    // Zero-based index in rows, while cell references count from 1. With two levels the item is
    // the fourth row, so item is 3 and the footers hold Sum(E4[]) and Sum(G4[]); with one level
    // they hold Sum(E3[]) and Sum(G3[]).
    const int item = rows.size() - 1;
    const QString qty = QStringLiteral("Sum(E%1[])").arg(item + 1), amount = QStringLiteral("Sum(G%1[])").arg(item + 1);
    if (l.twoLevels)
        rows << Row{"tradeFooter", {"", "'Subtotal'", "", qty, "", amount}};
    rows << Row{"regionFooter", {"'Total'", "", "", qty, "", amount}};
    if (l.pageTotals)
        rows << Row{"page", {"'Page'", "", "", qty, "", amount}};
    rows << Row{"grand", {"'Grand'", "", "", qty, "", amount}};
    // Gives a row's number as cell references count it, or -1 if the layout lacks that row.
    // Looking rows up by name keeps references right as optional rows shift the others; trade,
    // tradeFooter and page are asked for only under the flag that adds them.
    auto rowOf = [&](const char *name) {
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].name == QLatin1String(name))
                return r + 1;
        return -1;
    };

    QString cells, rowTypes;
    // Values land inside an XML attribute, so quotes, ampersands and angle brackets are escaped.
    // Value and extra go into a single arg call, which fills both places in one pass and so never
    // treats a percent sign inside the value as a placeholder.
    auto cell = [&](int col, int row, const QString &value, const QString &extra = QString()) {
        cells += QStringLiteral("<Cell Col=\"%1\" Row=\"%2\" DataType=\"1\" Value=\"%3\"%4/>")
                     .arg(col)
                     .arg(row)
                     .arg(value.toHtmlEscaped(), extra);
    };
    // Column c + 2 puts the first of the six cells in B. The replacement turns E%1*F%1 into E4*F4
    // with two levels; cells without a placeholder pass unchanged.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 6; ++c)
            cell(c + 2, r + 1, QString(rows[r].cells[c]).replace(QLatin1String("%1"), QString::number(item + 1)));
    if (!l.table) {
        // What table translation writes into column A, written by hand.
        const QString region = QStringLiteral("A%1").arg(rowOf("region"));
        // The innermost group's cell, under which the item rows hang: A3, the trade, with two
        // levels, or A2, the region, with one. The subtotal row names the trade cell as its master
        // and the region's total names the region cell, so each footer belongs to the group it
        // sums.
        const QString inner = l.twoLevels ? QStringLiteral("A%1").arg(rowOf("trade")) : region;
        auto master = [](const QString &m) { return QStringLiteral(" LeftMaster=\"%1\"").arg(m); };
        cell(1, rowOf("title"), QString(), QStringLiteral(" ColVisible=\"False\""));
        cell(1, rowOf("region"), QStringLiteral("group(Items.Region[])"));
        if (l.twoLevels) {
            cell(1, rowOf("trade"), QStringLiteral("group(Items.Trade[])"), master(region));
            cell(1, rowOf("tradeFooter"), QString(), master(inner));
        }
        cell(1, item + 1, QStringLiteral("Items.ID[]"), master(inner));
        cell(1, rowOf("regionFooter"), QString(), master(region));
        // The page total's cell in column A refers to the item's cell there, A4 with two levels,
        // and has no master, since a page can span several groups. The page and grand rows are
        // also marked by a RowType. Table layouts write no RowType, as their Regions element
        // assigns the roles.
        if (l.pageTotals) {
            cell(1, rowOf("page"), QStringLiteral("A%1").arg(item + 1));
            rowTypes += QStringLiteral("<Row ID=\"%1\" RowType=\"1\"/>").arg(rowOf("page"));
        }
        rowTypes += QStringLiteral("<Row ID=\"%1\" RowType=\"2\"/>").arg(rowOf("grand"));
    }
    QString cols;
    for (int c = 2; c <= 7; ++c)
        cols += QStringLiteral("<Col ID=\"%1\" Width=\"90\"/>").arg(c);

    QString regions;
    // The region's parts follow the order of the template rows, and their row counts must add up
    // to rows.size(). With two levels and page totals that is 1 header, 2 group headers, 1 item
    // row, 2 group footers, 1 page total and 1 table footer, 8 in all. Region comes before Trade
    // because the first group header is the outer one.
    if (l.table) {
        const QString group = QStringLiteral("<TableGroupHeader RowCount=\"1\" GroupExpr=\"%1\"/>");
        regions = QStringLiteral("<Regions><TableRegion Name=\"Items\" DataSourceName=\"Items\" ColCount=\"8\" RowCount=\"1\" "
                                 "AutoTree=\"False\"><TableHeader RowCount=\"1\"/>%1%2%3<TableFooter RowCount=\"1\"/>"
                                 "</TableRegion></Regions>")
                      .arg(group.arg(QStringLiteral("Region")) + (l.twoLevels ? group.arg(QStringLiteral("Trade")) : QString()),
                           QStringLiteral("<TableGroupFooter RowCount=\"1\"/>").repeated(l.twoLevels ? 2 : 1),
                           l.pageTotals ? QStringLiteral("<TablePageTotal RowCount=\"1\"/>") : QString());
    }
    const QString title = QStringLiteral("<Cell Col=\"2\" Row=\"1\" DataType=\"1\" Value=\"'Cost summary'\"/>");
    const QString pageNumber = QStringLiteral("<Cell Col=\"2\" Row=\"1\" DataType=\"1\" Value=\"@PageIndex\"/>");
    // All eight values go into one arg call, so text already filled in isn't searched for
    // placeholders again. RowCount is one more than the rows written because row 0 exists beside
    // the numbered ones, just as the 8 columns are column 0 and A to G.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Report EngineVersion=\"4.1.0\" Version=\"1.0.0\"><Pages>"
                          "<PageHeader DisplayType=\"0\"><SamePage><Grid ColCount=\"4\" RowCount=\"2\" ReportItemType=\"Grid\">"
                          "<Cells>%1</Cells></Grid></SamePage></PageHeader>"
                          "<PageFooter DisplayType=\"0\"><SamePage><Grid ColCount=\"4\" RowCount=\"2\" ReportItemType=\"Grid\">"
                          "<Cells>%2</Cells></Grid></SamePage></PageFooter></Pages>"
                          "<Detail><Grid ColCount=\"8\" RowCount=\"%3\" ReportItemType=\"%4\"><Rows>%5</Rows><Cols>%6</Cols>"
                          "<Cells>%7</Cells>%8</Grid></Detail><Option NumericAutoWrap=\"False\"/>"
                          "<PageSetting PaperWidth=\"2100\" PaperHeight=\"2970\" PageMarginBottom=\"150\" PageMarginLeft=\"150\" "
                          "PageMarginRight=\"150\" PageMarginTop=\"150\" PaperNum=\"9\"/></Report>")
        .arg(title, pageNumber, QString::number(rows.size() + 1), l.table ? QStringLiteral("Table") : QStringLiteral("Grid"),
             rowTypes, cols, cells, regions);
}

using Page = QVector<QStringList>;

// Walks the rows of the pages as a reader does: a region or trade heading opens its group, a
// footer closes it, a page total closes the page. Every figure shown is compared with SQLite's.
struct Check {
    // These two references come first because callers initialise the struct as Check{sums,
    // layout}; both objects must outlive it.
    const Sums &sums;
    const Layout &layout;
    QStringList faults;
    // Counters and the item set grow over a whole walk and are never reset, so each set of pages
    // needs a Check of its own.
    int regionFooters = 0, tradeFooters = 0, pageTotals = 0, grandTotals = 0;
    QSet<int> items;

    // A blank cell counts as 0, which matches the 0 that total() gives for no records. Text that
    // isn't a number also becomes 0.
    static double number(const QString &text) { return text.trimmed().isEmpty() ? 0 : text.toDouble(); }

    void compare(const QString &where, const QStringList &row, int qtyCol, int amountCol, std::pair<double, double> want)
    {
        // Compared without a tolerance: the sums are exact in binary, so any difference is a wrong
        // figure and not rounding. A mismatch is added to faults and the walk goes on, so one
        // failure message lists every wrong row.
        const double qty = number(row.value(qtyCol)), amount = number(row.value(amountCol));
        if (qty != want.first || amount != want.second)
            faults << QStringLiteral("%1 shows %2 | %3, its records sum to %4 | %5")
                          .arg(where, row.value(qtyCol), row.value(amountCol), kbyhand::digitsOf(want.first),
                               kbyhand::digitsOf(want.second));
    }

    void walk(const QVector<Page> &pages)
    {
        const QStringList regions = sums.column("SELECT DISTINCT region FROM items");
        const QStringList trades = sums.column("SELECT DISTINCT trade FROM items");
        // Columns are found by the title row's texts, not by fixed positions, so the same walk
        // serves the result pages and the sheets of both workbook kinds. B below 0 means not found
        // yet, and the first title row on any page settles all five.
        int B = -1, C = -1, D = -1, E = -1, G = -1;
        for (const Page &page : pages)
            for (const QStringList &row : page)
                if (B < 0 && row.contains(QStringLiteral("Region")) && row.contains(QStringLiteral("Amount"))) {
                    B = int(row.indexOf(QStringLiteral("Region")));
                    C = int(row.indexOf(QStringLiteral("Trade")));
                    D = int(row.indexOf(QStringLiteral("ID")));
                    E = int(row.indexOf(QStringLiteral("Qty")));
                    G = int(row.indexOf(QStringLiteral("Amount")));
                }
        if (B < 0) {
            faults << QStringLiteral("no title row");
            return;
        }
        // Declared outside the page loop because a group can run on to the next page, where its
        // rows still belong to the heading read earlier. The list of ids and the page total flag
        // below start afresh on each page.
        QString region, trade;
        for (int p = 0; p < pages.size(); ++p) {
            QStringList onPage;
            bool totalled = false;
            for (const QStringList &row : pages[p]) {
                const QString b = row.value(B), c = row.value(C), d = row.value(D);
                const QString at = QStringLiteral("page %1: ").arg(p + 1);
                // The order of these tests matters: titles and totals are recognised by their
                // fixed texts first, then an id in D marks an item, and only rows with no id can
                // be headings. The title row may recur on later pages, so it is skipped each time.
                if (b == QLatin1String("Region")) {
                    continue;
                } else if (b == QLatin1String("Grand")) {
                    ++grandTotals;
                    compare(at + QStringLiteral("the grand total"), row, E, G, sums.sum(QStringLiteral("1")));
                } else if (b == QLatin1String("Page")) {
                    ++pageTotals;
                    totalled = true;
                    // Sums the ids collected so far on this page, so the page total has to come
                    // after the page's items. With none, the condition becomes id IN (NULL), which
                    // matches no record and expects 0.
                    compare(at + QStringLiteral("the page total"), row, E, G,
                            sums.sum(QStringLiteral("id IN (%1)").arg(onPage.isEmpty() ? QStringLiteral("NULL") : onPage.join(QLatin1Char(',')))));
                } else if (b == QLatin1String("Total")) {
                    ++regionFooters;
                    compare(at + QStringLiteral("the total of ") + region, row, E, G, sums.sum(QStringLiteral("region = ?1"), {region}));
                } else if (c == QLatin1String("Subtotal")) {
                    ++tradeFooters;
                    compare(at + QStringLiteral("the subtotal of %1 %2").arg(region, trade), row, E, G,
                            sums.sum(QStringLiteral("region = ?1 AND trade = ?2"), {region, trade}));
                } else if (!d.isEmpty()) {
                    const int id = d.toInt();
                    if (items.contains(id))
                        faults << at + QStringLiteral("item %1 shown twice").arg(id);
                    items.insert(id);
                    onPage << QString::number(id);
                    // The condition includes the open headings as well as the id. Item 1 is West,
                    // Plumbing with quantity 14 and amount 14 x 19.25 = 269.5; shown under North
                    // it would match no record, and 269.5 against 0 becomes a fault.
                    const QString cond = layout.twoLevels ? QStringLiteral("id = %1 AND region = ?1 AND trade = ?2").arg(id)
                                                          : QStringLiteral("id = %1 AND region = ?1").arg(id);
                    compare(at + QStringLiteral("item %1 of %2 %3").arg(id).arg(region, trade), row, E, G,
                            sums.sum(cond, layout.twoLevels ? QStringList{region, trade} : QStringList{region}));
                } else if (regions.contains(b)) {
                    region = b;
                } else if (layout.twoLevels && trades.contains(c)) {
                    trade = c;
                }
            }
            if (layout.pageTotals && !totalled)
                faults << QStringLiteral("page %1 has no page total").arg(p + 1);
        }
        // A row that is absent is never compared, so these counts catch what the walk can't. For
        // 300 records they expect 300 different items, 4 region totals, 12 trade subtotals when
        // there are two levels, and a single grand total.
        const int records = sums.column("SELECT id FROM items").size();
        if (items.size() != records)
            faults << QStringLiteral("%1 items shown of %2").arg(items.size()).arg(records);
        if (regionFooters != regions.size())
            faults << QStringLiteral("%1 region totals for %2 regions").arg(regionFooters).arg(regions.size());
        const int pairs = sums.column("SELECT DISTINCT region || trade FROM items").size();
        if (tradeFooters != (layout.twoLevels ? pairs : 0))
            faults << QStringLiteral("%1 trade subtotals for %2 trades of regions").arg(tradeFooters).arg(pairs);
        if (grandTotals != 1)
            faults << QStringLiteral("%1 grand totals").arg(grandTotals);
    }
};

// Reads the body grid of each page as text, column 0 included; cells takes the column before the
// row. The shape, pages of rows of strings, is the one workbookPages returns, so walk accepts
// either.
QVector<Page> resultPages(IKRTPageContainer *container)
{
    QVector<Page> pages;
    for (int k = 0; k < container->pageCount(); ++k) {
        KComPtr<IKRTPage> page(container->pages(k), true);
        IKRTPrevMatrix *grid = page->grids(2);
        Page rows;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->colCount(); ++c)
                cells << grid->cells(c, r)->value();
            rows << cells;
        }
        pages << rows;
    }
    return pages;
}

// Every sheet's rows as openpyxl (xlsx) or xlrd (xls) reads them, numbers in their shortest
// exact form.
QVector<Page> workbookPages(const QString &path, QString *error)
{
    int code = 0;
    const QString readXlsx = QStringLiteral("import json, sys, openpyxl\n"
                                            "book = openpyxl.load_workbook(sys.argv[1])\n"
                                            "text = lambda v: '' if v is None else repr(v) if isinstance(v, float) else str(v)\n"
                                            "print(json.dumps([[[text(v) for v in row] for row in ws.iter_rows(values_only=True)]"
                                            " for ws in book.worksheets]))\n");
    // xlrd reads every number as a float.
    const QString readXls = QStringLiteral("import json, sys, xlrd\n"
                                           "book = xlrd.open_workbook(sys.argv[1])\n"
                                           "number = lambda v: str(int(v)) if v == int(v) else repr(v)\n"
                                           "text = lambda c: number(c.value) if c.ctype == xlrd.XL_CELL_NUMBER else '' if c.ctype in"
                                           " (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) else str(c.value)\n"
                                           "print(json.dumps([[[text(c) for c in ws.row(r)] for r in range(ws.nrows)] for ws in book.sheets()]))\n");
    // The suffix test tells the two kinds apart because "items.xlsx" doesn't end in ".xls". A
    // failed script leaves its output in error and returns no pages; if the program couldn't
    // start, error may be empty and only the caller's sheet count shows the failure.
    const QString out = runProgram(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), path.endsWith(QLatin1String(".xls")) ? readXls : readXlsx, path}, &code);
    QVector<Page> pages;
    if (code != 0) {
        *error = out;
        return pages;
    }
    for (const QJsonValue &sheet : QJsonDocument::fromJson(out.toUtf8()).array()) {
        Page rows;
        for (const QJsonValue &row : sheet.toArray()) {
            QStringList cells;
            for (const QJsonValue &v : row.toArray())
                cells << v.toString();
            rows << cells;
        }
        pages << rows;
    }
    return pages;
}

class ReportTableGroupFooters : public testing::TestWithParam<Layout> {};

TEST_P(ReportTableGroupFooters, EveryTotalIsTheSumOfItsRecordsInPagesWorkbookAndPdf)
{
    ASSERT_NE(engine(), nullptr);
    const Layout layout = GetParam();
    const QString json = itemsJson(300);
    const Sums sums(json);
    // Declared before the source that wraps its table, and therefore destroyed after it.
    KRTJsonDataStore tables(true);
    KRTJsonReader(&tables).loadFromString(json);
    ASSERT_EQ(tables.tableCount(), 1);

    KComPtr<IKRTMetaData> meta{engine()->createMetaData(layout.table ? ritTable : ritGrid)};
    KComPtr<IKRTDataStore> store{engine()->createDataStore()};
    KComPtr<IKRTParameters> params{engine()->createParameters()};
    KComPtr<IKRTPageContainer> pages{engine()->createPageContainer()};
    KComPtr<IKRTPageBuilder> builder{engine()->createPageBuilder()};
    KComPtr<IKRTDataSource> source(new KRTJsonDataSource(tables.table(0)));
    store->add(source, QString(), QString());
    meta->setXML(reportXml(layout));
    builder->setMetaData(meta);
    builder->setDataStore(store);
    builder->setParameters(params);
    builder->setPageContainer(pages);
    // Both ways must give the same totals: extending first and handing the matrix to execute, or
    // passing null and leaving the whole run to execute. Everything after this point is checked
    // alike.
    if (layout.extendFirst) {
        IKRTExtendMatrix *out = nullptr;
        builder->extend(&out);
        KComPtr<IKRTExtendMatrix> matrix(out);
        ASSERT_TRUE(builder->execute(matrix));
    } else {
        ASSERT_TRUE(builder->execute(nullptr));
    }
    // The reference for everything that follows: the number of page totals, of sheets in each
    // workbook and of pages in the PDF. Needing more than 4 pages also makes sure that groups are
    // split by page breaks, where page totals differ from group totals.
    const int pageCount = pages->pageCount();
    // 300 items with their headings and totals take pages of about 50 rows each.
    ASSERT_GT(pageCount, 4);

    Check onPages{sums, layout};
    onPages.walk(resultPages(pages));
    EXPECT_TRUE(onPages.faults.isEmpty()) << qPrintable(onPages.faults.join(QLatin1Char('\n')));
    EXPECT_EQ(onPages.pageTotals, layout.pageTotals ? pageCount : 0);

    KComPtr<IKRTPageExporter> exporter{engine()->createPageExporter()};
    exporter->setMetaData(meta);
    exporter->setDataStore(store);
    exporter->setParameters(params);
    exporter->setPageContainer(pages);
    QTemporaryDir dir;
    // The export string differs only in the path, so its extension is what asks for one workbook
    // kind or the other. Each page is expected as a sheet of its own.
    for (const char *name : {"items.xlsx", "items.xls"}) {
        SCOPED_TRACE(name);
        const QString book = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(exporter->execute(QStringLiteral("provider=excelwriter;type=new;option=multi;path=%1").arg(book)));
        QString error;
        const QVector<Page> sheets = workbookPages(book, &error);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        EXPECT_EQ(sheets.size(), pageCount);
        Check inBook{sums, layout};
        inBook.walk(sheets);
        EXPECT_TRUE(inBook.faults.isEmpty()) << qPrintable(inBook.faults.join(QLatin1Char('\n')));
        EXPECT_EQ(inBook.pageTotals, layout.pageTotals ? pageCount : 0);
    }

    const QString pdf = dir.filePath(QStringLiteral("items.pdf"));
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(pdf)));
    int code = 0;
    const QString info = runProgram(QStringLiteral("pdfinfo"), {pdf}, &code);
    // The line break closes the pattern, so an expected 7 can't match 70. The size below is A4 in
    // points: 210 mm is about 595.28 and 297 mm about 841.89, so the width may have decimals and
    // the height must read 842.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pageCount)))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842")))) << qPrintable(info);
}

// A run reads the template and leaves it as it was: a save after it stores what was loaded.
TEST(ReportRunKeepsTemplate, TableRegionRunsLeaveTheTemplateXmlUnchanged)
{
    ASSERT_NE(engine(), nullptr);
    const QString json = itemsJson(120);
    KRTJsonDataStore tables(true);
    KRTJsonReader(&tables).loadFromString(json);
    for (const bool extendFirst : {false, true}) {
        SCOPED_TRACE(extendFirst ? "extended first" : "executed");
        KComPtr<IKRTMetaData> meta{engine()->createMetaData(ritTable)};
        KComPtr<IKRTDataStore> store{engine()->createDataStore()};
        KComPtr<IKRTParameters> params{engine()->createParameters()};
        KComPtr<IKRTPageContainer> pages{engine()->createPageContainer()};
        KComPtr<IKRTPageBuilder> builder{engine()->createPageBuilder()};
        KComPtr<IKRTDataSource> source(new KRTJsonDataSource(tables.table(0)));
        store->add(source, QString(), QString());
        meta->setXML(reportXml(Layout{true, true, true, false}));
        // Taken from the loaded template and not from reportXml, so differences in how the engine
        // writes XML don't count; only a change made by a run does.
        const std::string loaded = meta->xML().toStdString();
        builder->setMetaData(meta);
        builder->setDataStore(store);
        builder->setParameters(params);
        builder->setPageContainer(pages);
        if (extendFirst) {
            IKRTExtendMatrix *out = nullptr;
            builder->extend(&out);
            KComPtr<IKRTExtendMatrix> matrix(out);
            // Checked between the two steps so that a change made by extend is told apart from one
            // made by execute.
            EXPECT_EQ(meta->xML().toStdString(), loaded);
            ASSERT_TRUE(builder->execute(matrix));
        } else {
            ASSERT_TRUE(builder->execute(nullptr));
        }
        EXPECT_GT(pages->pageCount(), 1);
        EXPECT_EQ(meta->xML().toStdString(), loaded);
        // And a second run over the same template makes the same pages.
        const int first = pages->pageCount();
        // The container still holds the first run's pages, so their count is saved and they are
        // cleared before the second run. That run passes null in both rounds, so after an extended
        // run it also compares the two ways of running.
        pages->clear();
        ASSERT_TRUE(builder->execute(nullptr));
        EXPECT_EQ(pages->pageCount(), first);
        EXPECT_EQ(meta->xML().toStdString(), loaded);
    }
}

// Tables and grids each get all four combinations of one or two levels with and without page
// totals. Extending first is added once, on the table layout with every kind of row.
INSTANTIATE_TEST_SUITE_P(Layouts, ReportTableGroupFooters,
                         testing::Values(Layout{true, false, false, false}, Layout{true, false, true, false},
                                         Layout{true, true, false, false}, Layout{true, true, true, false},
                                         Layout{true, true, true, true}, Layout{false, false, false, false},
                                         Layout{false, false, true, false}, Layout{false, true, false, false},
                                         Layout{false, true, true, false}));

} // namespace krttablegroupfooters_test
