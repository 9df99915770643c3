// Clear, paste and one format item over a 200 x 20 block of a 500 x 50 body, each with its undo:
// through the design surface (its selection, the grid model and the undo stack) and the same
// template work written straight through the wrappers (set each cell, then put the old back; a
// pasted cell also takes its source cell's format). Each side's last timed run looks at its block
// after the edit and after its undo (the timing paused), and both are compared with the block
// worked out from the cells as made.
#include "benchqtapp.h"
#include "benchratio.h"
#include "krtdesigncellrecord.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtengineloader.h"
#include "krtfunctions.h"
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QUndoStack>

namespace {

constexpr int kRows = 500, kCols = 50, kEditRows = 200, kEditCols = 20;

// Made before the surface, which is a widget.
struct Application {
    Application() { benchqt::widgetApp("bench_krt_design_edit"); }
};

struct Surface : Application {
    Surface()
    {
        report = krtEngine().createMetaData(ritGrid);
        matrix = report.body().designMatrix();
        matrix.setRowCount(kRows + 1);
        matrix.setColCount(kCols + 1);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                matrix.cells(c, r).setValueExpr(QStringLiteral("'%1'").arg(r * kCols + c));
        widget.setMetaData(report);
        widget.setDataStore(krtEngine().createDataStore());
        widget.loadMetaData();
        // The designer's own copy of the lower block, pasted over the upper one.
        select(kEditRows + 1);
        widget.copy();
        text = QApplication::clipboard()->text();
    }
    void select(int top)
    {
        KRTDesignTableView *grid = widget.bodyView();
        QAbstractItemModel *m = grid->model();
        grid->setCurrentIndex(m->index(top, 1));
        grid->selectionModel()->select(QItemSelection(m->index(top, 1), m->index(top + kEditRows - 1, kEditCols)),
                                       QItemSelectionModel::ClearAndSelect);
    }
    KRTMetaData report;
    KRTDesignMatrix matrix;
    KRTDesignWidget widget;
    QString text;
};

Surface &surface()
{
    static Surface *s = new Surface;
    return *s;
}

// What an edit does to each cell of the block: the clear leaves a space, the paste the value of
// the cell its block's height below, the format item a font size of 20.
enum class Edit { None, Clear, Paste, Format };

// The edited block and a cell's width around it as they stand: each cell's value expression, its
// format items and the concrete format they gave. With an edit, read from the cells as made, the
// block as that edit must leave it.
std::string blockDigest(KRTDesignMatrix &matrix, Edit edit = Edit::None)
{
    benchratio::Digest digest;
    for (int r = 1; r <= kEditRows + 1; ++r)
        for (int c = 1; c <= kEditCols + 1; ++c) {
            const bool inBlock = r <= kEditRows && c <= kEditCols;
            KRTDesignCell cell = matrix.cells(c, r);
            QString value = cell.valueExpr();
            if (inBlock && edit == Edit::Clear)
                value = QStringLiteral("' '");
            else if (inBlock && edit == Edit::Paste)
                value = QStringLiteral("'%1'").arg((r + kEditRows) * kCols + c);
            digest.text(value.toStdString());
            KRTCellExprFormat expr = cell.exprFormat();
            for (int i = ftAllowRePrint; i <= ftVertAlignment; ++i)
                digest.text(inBlock && edit == Edit::Format && i == ftFontSize ? std::string("20")
                                                                               : expr.expr(KRTFormatType(i)).toStdString());
            digest.integer(inBlock && edit == Edit::Format ? 20 : cell.format().fontSize());
        }
    return digest.hex();
}

// The peer: every cell of the block set through the wrappers, then the old values put back; with
// a digest the block is read between.
template <typename Value>
void wrappersRoundTrip(KRTDesignMatrix &matrix, Value value, std::string *digest = nullptr, benchmark::State *state = nullptr)
{
    QStringList old;
    old.reserve(kEditRows * kEditCols);
    for (int r = 1; r <= kEditRows; ++r)
        for (int c = 1; c <= kEditCols; ++c) {
            KRTDesignCell cell = matrix.cells(c, r);
            old << cell.valueExpr();
            cell.setValueExpr(value(r, c));
        }
    if (digest && state)
        benchratio::paused(*state, [&] { *digest = blockDigest(matrix); });
    else if (digest)
        *digest = blockDigest(matrix);
    int i = 0;
    for (int r = 1; r <= kEditRows; ++r)
        for (int c = 1; c <= kEditCols; ++c)
            matrix.cells(c, r).setValueExpr(old.at(i++));
}

// A timed run of an edit through the surface and its undo: the last run's block is looked at
// after the edit, the timing paused, and after the undo.
template <typename Run>
void timeSurface(benchmark::State &state, const char *which, Run edit)
{
    Surface &s = surface();
    std::string edited;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        s.select(1);
        edit(s);
        if (last())
            benchratio::paused(state, [&] { edited = blockDigest(s.matrix); });
        s.widget.undoStack()->undo();
    }
    benchratio::agree("engine", which, edited + " " + blockDigest(s.matrix));
}

void BM_surface_clear(benchmark::State &state)
{
    timeSurface(state, "clear_and_undo", [](Surface &s) { s.widget.deleteLater(); });
}
BENCHMARK(BM_surface_clear)->Name("engine:clear_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_wrappers_clear(benchmark::State &state)
{
    Surface &s = surface();
    const QString space = QStringLiteral("' '");
    std::string digest;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        const bool look = last();
        wrappersRoundTrip(s.matrix, [&](int, int) { return space; }, look ? &digest : nullptr, look ? &state : nullptr);
    }
    benchratio::agree("wrappers", "clear_and_undo", digest + " " + blockDigest(s.matrix));
}
BENCHMARK(BM_wrappers_clear)->Name("wrappers:clear_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_surface_paste(benchmark::State &state)
{
    timeSurface(state, "paste_and_undo", [](Surface &s) { s.widget.pasteText(s.text, true); });
}
BENCHMARK(BM_surface_paste)->Name("engine:paste_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

void wrappersPaste(Surface &s, std::string *digest, benchmark::State *state)
{
    {
        // The same text read into its values, as the paste reads it.
        const QStringList lines = s.text.section(QLatin1Char('\t'), 2).split(QLatin1Char('\n'));
        QVector<QStringList> entries;
        for (const QString &line : lines)
            entries << line.split(QLatin1Char('\t'));
        // Each target takes its source's format, kept to be put back.
        QVector<QStringList> oldFormats;
        oldFormats.reserve(kEditRows * kEditCols);
        wrappersRoundTrip(s.matrix, [&](int r, int c) {
            KRTDesignCell target = s.matrix.cells(c, r);
            KRTCellExprFormat expr = target.exprFormat();
            QStringList items;
            for (int i = ftAllowRePrint; i <= ftVertAlignment; ++i)
                items << expr.expr(KRTFormatType(i));
            oldFormats << items;
            expr.assign(s.matrix.cells(c, r + kEditRows).exprFormat());
            evaluateFormatItems(target.format(), expr);
            return krt::addQuoteDelEqual(entries.at(c - 1).at(r - 1));
        }, digest, state);
        int n = 0;
        for (int r = 1; r <= kEditRows; ++r)
            for (int c = 1; c <= kEditCols; ++c) {
                KRTDesignCell target = s.matrix.cells(c, r);
                KRTCellExprFormat expr = target.exprFormat();
                const QStringList &items = oldFormats.at(n++);
                for (int i = ftAllowRePrint; i <= ftVertAlignment; ++i)
                    expr.setExpr(KRTFormatType(i), items.at(i));
                evaluateFormatItems(target.format(), expr);
            }
        if (digest)
            benchratio::paused(*state, [&] { *digest += " " + blockDigest(s.matrix); });
    }
}

void BM_wrappers_paste(benchmark::State &state)
{
    Surface &s = surface();
    std::string digest;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        const bool look = last();
        wrappersPaste(s, look ? &digest : nullptr, look ? &state : nullptr);
    }
    benchratio::agree("wrappers", "paste_and_undo", digest);
}
BENCHMARK(BM_wrappers_paste)->Name("wrappers:paste_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_surface_format(benchmark::State &state)
{
    timeSurface(state, "format_and_undo", [](Surface &s) { s.widget.setCurrentCellFormat(ftFontSize, QStringLiteral("20")); });
}
BENCHMARK(BM_surface_format)->Name("engine:format_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

void wrappersFormat(Surface &s, std::string *digest, benchmark::State *state)
{
    {
        QStringList old;
        old.reserve(kEditRows * kEditCols);
        for (int pass = 0; pass < 2; ++pass) {
            int i = 0;
            for (int r = 1; r <= kEditRows; ++r)
                for (int c = 1; c <= kEditCols; ++c) {
                    KRTDesignCell cell = s.matrix.cells(c, r);
                    KRTCellExprFormat expr = cell.exprFormat();
                    if (pass == 0)
                        old << expr.expr(ftFontSize);
                    expr.setExpr(ftFontSize, pass == 0 ? QStringLiteral("20") : old.at(i++));
                    evaluateFormatItems(cell.format(), expr);
                }
            if (digest)
                benchratio::paused(*state, [&] { *digest += (pass ? " " : "") + blockDigest(s.matrix); });
        }
    }
}

void BM_wrappers_format(benchmark::State &state)
{
    Surface &s = surface();
    std::string digest;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        const bool look = last();
        wrappersFormat(s, look ? &digest : nullptr, look ? &state : nullptr);
    }
    benchratio::agree("wrappers", "format_and_undo", digest);
}
BENCHMARK(BM_wrappers_format)->Name("wrappers:format_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Each edit's block, then the block as made again after its undo.
    Surface &s = surface();
    const std::string made = blockDigest(s.matrix);
    benchratio::expect("clear_and_undo", blockDigest(s.matrix, Edit::Clear) + " " + made);
    benchratio::expect("paste_and_undo", blockDigest(s.matrix, Edit::Paste) + " " + made);
    benchratio::expect("format_and_undo", blockDigest(s.matrix, Edit::Format) + " " + made);
    return benchratio::main(argc, argv);
}
