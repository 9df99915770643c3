// The comparison workbook of 10 projects × 3,000 match records: the export through the
// workbook layer beside raw libxlsxwriter writing the same cells with the same formats. Outside the
// timing the workbook each side's last timed run wrote is read back cell by cell: every cell of
// the comparison's sheets at its address, a figure as a number cell, and the footer, no other;
// and openpyxl reads every filled cell's look (number format, two decimals for a figure and none
// for a text; font, alignment, fill and borders) and each sheet's merged ranges, none.
#include "benchratio.h"
#include "benchworkbook.h"

#include "kdiffexceldatasource.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"
#include "service/kservicesettings.h"
#include "xlsx/kxlsxbook.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <dlfcn.h>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

namespace {

constexpr int kProjects = 10;
constexpr int kTrades = 10, kElements = 30;             // price: 300 elements, 5 records each
constexpr int kQuantityTrades = 5, kQuantities = 60;    // quantity: 300 elements, 5 records each

QString num(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

void loadModel()
{
    QJsonArray model;
    auto add = [&model](int type, const QString &name, const QString &parent, const QString &name08, const QString &code08,
                        const QString &code, int order) {
        model.append(QJsonObject{{"modeltype", type}, {"pbsname", name}, {"pname", parent}, {"pbsname08", name08},
                                 {"pbsname13", name08}, {"pbselementcode08", code08}, {"pbselementcode13", code08},
                                 {"elementcode", code}, {"ord", order}});
    };
    for (int t = 1; t <= kTrades; ++t) {
        add(1, "专业" + num(t, 2), "分部分项", "专业" + num(t, 2), num(t, 2), num(t, 3), t * 100);
        for (int e = 1; e <= kElements; ++e)
            add(1, "元素" + num(t, 2) + num(e, 2), "专业" + num(t, 2), "e" + num(t, 2) + num(e, 2), num(t, 2) + num(e, 2),
                num(t, 3) + num(e, 3), t * 100 + e);
    }
    for (int t = 1; t <= kQuantityTrades; ++t) {
        add(2, "量专业" + num(t, 2), "量", "量专业" + num(t, 2), QString(), num(t, 3), t * 100);
        for (int e = 1; e <= kQuantities; ++e)
            add(2, "量元素" + num(t, 2) + num(e, 2), "量专业" + num(t, 2), "q" + num(t, 2) + num(e, 2), QString(),
                num(t, 3) + num(e, 3), t * 100 + e);
    }
    KCompareModelManager::freeInstance();
    KCompareModelManager::getInstance()->onLoadModelStatus(model);
}

struct Data {
    std::vector<std::unique_ptr<KMatchResult>> matches;
    std::unique_ptr<KDiffExcelDatasource> source = std::make_unique<KDiffExcelDatasource>();
    Data()
    {
        loadModel();
        QList<KMatchResult *> list;
        for (int p = 0; p < kProjects; ++p) {
            auto match = std::make_unique<KMatchResult>();
            match->name = QStringLiteral("工程%1").arg(p);
            match->floorarea = 1000 + p;
            match->unitprice = 2000 + p;
            match->bqEstiStyle = 2;
            for (int i = 0; i < 1500; ++i) {
                const int t = 1 + i % kTrades, e = 1 + (i / kTrades) % kElements;
                auto *r = new KMatchResultChildRecord;
                r->modeltype = 1;
                r->pbselementname = "e" + num(t, 2) + num(e, 2);
                r->pbselementcode = num(t, 2) + num(e, 2);
                r->measurevalue = 100 + i + p;
                match->results << r;
                const int qt = 1 + i % kQuantityTrades, qe = 1 + (i / kQuantityTrades) % kQuantities;
                auto *q = new KMatchResultChildRecord;
                q->modeltype = 2;
                q->pbselementname = "q" + num(qt, 2) + num(qe, 2);
                q->pbselementcode = num(qt, 3) + num(qe, 3);
                q->unitindex = 0.5 + i + p;
                q->unit = QStringLiteral("m3/m2");
                match->results << q;
            }
            list << match.get();
            matches.push_back(std::move(match));
        }
        source->setMatchResults(list);
        source->reload();
    }
};

Data &data()
{
    static Data d;
    return d;
}

// The figures' digits compared: the peer writes 16 significant digits, whose last moves the 15th
// of the figure read back; a figure shown with two decimals is far coarser.
constexpr int kDigits = 12;

// The font size both writers give a cell and the look of a cell written without one.
const char *const kFontSize = "11.0";
const char *const kFooterLook = "General|0|0||11.0|||0|0||000000||||||0|0";

// What a workbook of the comparison must hold: each sheet's cell (r, c) at column c + 1, row
// r + 1 from 0 (the first at B2), a figure as a number, an empty text left out; and two rows below
// each sheet the footer's words and the site's address.
QMap<QString, QString> expectedCells(KDiffExcelDatasource &src)
{
    QMap<QString, QString> cells;
    for (int s = 0; s < src.sheetCount(); ++s) {
        const auto key = [s](int row, int col) { return QStringLiteral("%1!%2%3").arg(s + 1).arg(benchbook::columnName(col)).arg(row + 1); };
        for (int r = 0; r < src.rowCount(s); ++r)
            for (int c = 0; c < src.colCount(s); ++c) {
                double value = 0;
                if (src.cellNumber(s, r, c, &value) && std::isfinite(value))
                    cells.insert(key(r + 1, c + 1), benchbook::numberText(value, kDigits));
                else if (!src.getCellData(s, r, c).isEmpty())
                    cells.insert(key(r + 1, c + 1), benchbook::textText(src.getCellData(s, r, c)));
            }
        cells.insert(key(src.rowCount(s) + 2, 4), benchbook::textText(QStringLiteral("欢迎访问科尔万指标信息平台")));
        cells.insert(key(src.rowCount(s) + 2, 6), benchbook::textText(kce5settings::siteUrl()));
    }
    return cells;
}

// The number format each filled cell must have: a figure's two decimals, "0.00", and no format
// ("General") for a text.
QMap<QString, QString> expectedFormats(KDiffExcelDatasource &src)
{
    QMap<QString, QString> formats;
    const QMap<QString, QString> cells = expectedCells(src);
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        formats.insert(it.key(), it.value().startsWith(QLatin1String("number ")) ? QStringLiteral("0.00") : QStringLiteral("General"));
    return formats;
}

// The look each filled cell must have, as openpyxl reads it (benchbook::cellStyles): a table
// cell centred (the first column's left, indented by its row's level), thin borders all round,
// a solid fill of its row's colour (the header's green, a trade's grey, the whole project's
// yellow, white else), the header bold and its corner crossed by a thin diagonal and wrapped; a
// figure's two decimals. The footer's two texts have no look of their own. No merged cells.
QMap<QString, QString> expectedStyles(KDiffExcelDatasource &src)
{
    static const QMap<int, QString> colours{{50, "99CC00"}, {22, "C0C0C0"}, {26, "FFFFCC"}, {9, "FFFFFF"}};
    QMap<QString, QString> styles;
    const QMap<QString, QString> cells = expectedCells(src);
    for (int s = 0; s < src.sheetCount(); ++s) {
        styles.insert(QStringLiteral("%1!merged").arg(s + 1), QString());
        for (int r = 0; r < src.rowCount(s); ++r)
            for (int c = 0; c < src.colCount(s); ++c) {
                const QString key = QStringLiteral("%1!%2%3").arg(s + 1).arg(benchbook::columnName(c + 1)).arg(r + 2);
                if (!cells.contains(key))
                    continue;
                const bool head = r == 0, corner = head && c == 0, left = !head && c == 0;
                const bool figure = cells.value(key).startsWith(QLatin1String("number "));
                QStringList look{figure ? "0.00" : "General", head ? "1" : "0", "0", "", kFontSize, left ? "left" : "center",
                                 "center", corner ? "1" : "0", QString::number(left ? src.indentValue(s, r) : 0), "solid",
                                 colours.value(src.rowColor(s, r), "<no colour>"), "thin", "thin", "thin", "thin",
                                 corner ? "thin" : "", corner ? "1" : "0", "0"};
                styles.insert(key, look.join(QLatin1Char('|')));
            }
        for (int col : {4, 6})
            styles.insert(QStringLiteral("%1!%2%3").arg(s + 1).arg(benchbook::columnName(col)).arg(src.rowCount(s) + 3), kFooterLook);
    }
    return styles;
}

std::string workbookResult(const QString &path)
{
    const QMap<QString, QString> cells = benchbook::sheetCells(path, kDigits);
    std::string wrong = benchbook::firstDifference(cells, expectedCells(*data().source));
    if (wrong.empty())
        wrong = benchbook::firstDifference(benchbook::numberFormats(path), expectedFormats(*data().source));
    if (wrong.empty())
        wrong = benchbook::firstDifference(benchbook::cellStyles(path), expectedStyles(*data().source));
    return std::to_string(cells.size()) + " cells" + (wrong.empty() ? std::string() : ": " + wrong);
}

void BM_Engine(benchmark::State &state)
{
    Data &d = data();
    QTemporaryDir dir;
    size_t cells = 0;
    for (auto _ : state) {
        KExportCompareResult exporter(nullptr, false);
        exporter.setDatasource(d.source.get());
        exporter.exportTo(dir.path() + QStringLiteral("/engine.xlsx"));
        cells = 0;
        for (int s = 0; s < 2; ++s)
            cells += size_t(d.source->rowCount(s) * d.source->colCount(s));
    }
    benchratio::agree("engine", "export", workbookResult(dir.path() + QStringLiteral("/engine.xlsx")));
    state.SetLabel(std::to_string(cells) + " cells");
}

// libxlsxwriter and the workbook layer's zip library both export the minizip functions; loaded
// with its own symbols first, the peer keeps to its own zip writer.
struct Peer {
    void *lib = dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    template <typename F>
    F get(const char *name) const
    {
        return reinterpret_cast<F>(lib ? dlsym(lib, name) : nullptr);
    }
    decltype(&workbook_new) workbookNew = get<decltype(&workbook_new)>("workbook_new");
    decltype(&workbook_add_worksheet) addWorksheet = get<decltype(&workbook_add_worksheet)>("workbook_add_worksheet");
    decltype(&workbook_add_format) addFormat = get<decltype(&workbook_add_format)>("workbook_add_format");
    decltype(&workbook_close) workbookClose = get<decltype(&workbook_close)>("workbook_close");
    decltype(&format_set_align) setAlign = get<decltype(&format_set_align)>("format_set_align");
    decltype(&format_set_bg_color) setBg = get<decltype(&format_set_bg_color)>("format_set_bg_color");
    decltype(&format_set_pattern) setPattern = get<decltype(&format_set_pattern)>("format_set_pattern");
    decltype(&format_set_border) setBorder = get<decltype(&format_set_border)>("format_set_border");
    decltype(&format_set_bold) setBold = get<decltype(&format_set_bold)>("format_set_bold");
    decltype(&format_set_diag_type) setDiagType = get<decltype(&format_set_diag_type)>("format_set_diag_type");
    decltype(&format_set_diag_border) setDiagBorder = get<decltype(&format_set_diag_border)>("format_set_diag_border");
    decltype(&format_set_text_wrap) setWrap = get<decltype(&format_set_text_wrap)>("format_set_text_wrap");
    decltype(&format_set_indent) setIndent = get<decltype(&format_set_indent)>("format_set_indent");
    decltype(&format_set_num_format) setNumFormat = get<decltype(&format_set_num_format)>("format_set_num_format");
    decltype(&worksheet_write_string) writeString = get<decltype(&worksheet_write_string)>("worksheet_write_string");
    decltype(&worksheet_write_number) writeNumber = get<decltype(&worksheet_write_number)>("worksheet_write_number");
    decltype(&worksheet_set_row) setRow = get<decltype(&worksheet_set_row)>("worksheet_set_row");
    decltype(&worksheet_set_column) setColumn = get<decltype(&worksheet_set_column)>("worksheet_set_column");
};

// One workbook, kept out of line so that callgrind can count it alone (--toggle-collect).
[[gnu::noinline]] void writePeer(const Peer &x, KDiffExcelDatasource &src, const QByteArray &path, const QByteArray &siteUrl)
{
    lxw_workbook *book = x.workbookNew(path.constData());
    QMap<QString, lxw_format *> formats;
    for (int s = 0; s < src.sheetCount(); ++s) {
        lxw_worksheet *sheet = x.addWorksheet(book, src.sheetName(s).toUtf8().constData());
        for (int c = 0; c < src.colCount(s); ++c) {
            for (int r = 0; r < src.rowCount(s); ++r) {
                x.setRow(sheet, lxw_row_t(r + 1), src.rowHeight(s, r), nullptr);
                const int colour = src.rowColor(s, r), indent = r > 0 && c == 0 ? src.indentValue(s, r) : 0;
                const bool head = r == 0, corner = head && c == 0, left = !head && c == 0;
                // A figure is a number cell shown with two decimals, as the workbook layer writes it.
                double value = 0;
                const bool figure = src.cellNumber(s, r, c, &value) && std::isfinite(value);
                const QString key =
                    QStringLiteral("%1|%2|%3|%4|%5|%6").arg(colour).arg(indent).arg(head).arg(corner).arg(left).arg(figure);
                lxw_format *&f = formats[key];
                if (!f) {
                    f = x.addFormat(book);
                    x.setAlign(f, left ? LXW_ALIGN_LEFT : LXW_ALIGN_CENTER);
                    x.setAlign(f, LXW_ALIGN_VERTICAL_CENTER);
                    x.setBg(f, KXlsxFormat::paletteRgb(colour));
                    x.setPattern(f, LXW_PATTERN_SOLID);
                    x.setBorder(f, LXW_BORDER_THIN);
                    if (head)
                        x.setBold(f);
                    if (corner) {
                        x.setDiagType(f, LXW_DIAGONAL_BORDER_DOWN);
                        x.setDiagBorder(f, LXW_BORDER_THIN);
                        x.setWrap(f);
                    }
                    if (indent)
                        x.setIndent(f, uint8_t(indent));
                    if (figure)
                        x.setNumFormat(f, "0.00");
                }
                if (figure)
                    x.writeNumber(sheet, lxw_row_t(r + 1), lxw_col_t(c + 1), value, f);
                else
                    x.writeString(sheet, lxw_row_t(r + 1), lxw_col_t(c + 1), src.getCellData(s, r, c).toUtf8().constData(), f);
            }
            x.setColumn(sheet, lxw_col_t(c + 1), lxw_col_t(c + 1), src.colWidth(s, c), nullptr);
        }
        // The footer the workbook layer's sheets end with.
        const lxw_row_t footer = lxw_row_t(src.rowCount(s) + 2);
        x.writeString(sheet, footer, 4, "欢迎访问科尔万指标信息平台", nullptr);
        x.writeString(sheet, footer, 6, siteUrl.constData(), nullptr);
    }
    x.workbookClose(book);
}

// The same cells and formats written with libxlsxwriter directly; the formats are made once per
// distinct look, as a writer of that library would.
void BM_Xlsxwriter(benchmark::State &state)
{
    Data &d = data();
    KDiffExcelDatasource &src = *d.source;
    static const Peer x;
    if (!x.lib) {
        state.SkipWithError("libxlsxwriter.so.4 not loadable");
        return;
    }
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/peer.xlsx")).toUtf8();
    const QByteArray siteUrl = kce5settings::siteUrl().toUtf8();
    for (auto _ : state)
        writePeer(x, src, path, siteUrl);
    benchratio::agree("xlsxwriter", "export", workbookResult(QString::fromUtf8(path)));
}

} // namespace

BENCHMARK(BM_Engine)->Name("engine:export")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xlsxwriter)->Name("xlsxwriter:export")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QMap<QString, QString> cells = expectedCells(*data().source);
    benchratio::expect("export", std::to_string(cells.size()) + " cells");
    return benchratio::main(argc, argv);
}
