// One format item set over a 200 x 20 block of a 500 x 50 band and undone: through the design
// grid model and its undo stack, and the same template work written straight through the
// wrappers (set the item's expression, carry the cell's expressions into its format, then put the
// old expression back the same way). Outside the timing both sides' block is compared after the
// edit and after its undo, and the texts the model shows with the expressions the wrappers read.
#include "benchratio.h"
#include "krtdesigncellrecord.h"
#include "krtdesigndatasourcemodel.h"
#include "krtengineloader.h"
#include <QGuiApplication>
#include <QUndoStack>
#include <memory>

namespace {

constexpr int kRows = 500, kCols = 50, kEditRows = 200, kEditCols = 20;

struct Band {
    Band()
    {
        report = krtEngine().createMetaData(ritGrid);
        body = report.body();
        matrix = body.designMatrix();
        matrix.setRowCount(kRows + 1);
        matrix.setColCount(kCols + 1);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                matrix.cells(c, r).setValueExpr(QStringLiteral("'%1'").arg(r * kCols + c));
    }
    KRTMetaData report;
    KRTDetailBand body;
    KRTDesignMatrix matrix;
};

// One band for the edit benchmarks: making and freeing it is measured alone below.
Band &sharedBand()
{
    static Band *band = new Band;
    return *band;
}

// The edited block as it stands: each cell's font size item and the concrete size it gave.
std::string blockDigest(KRTDesignMatrix &matrix)
{
    benchratio::Digest digest;
    for (int r = 1; r <= kEditRows + 1; ++r)
        for (int c = 1; c <= kEditCols + 1; ++c) {
            KRTDesignCell cell = matrix.cells(c, r);
            digest.text(cell.exprFormat().expr(ftFontSize).toStdString()).integer(cell.format().fontSize());
        }
    return digest.hex();
}

void BM_model_format(benchmark::State &state)
{
    Band &band = sharedBand();
    QUndoStack stack;
    KRTDesignDataSourceModel model;
    model.setDesignMatrix(std::addressof(band.matrix), &stack);
    QList<QModelIndex> block;
    for (int r = 1; r <= kEditRows; ++r)
        for (int c = 1; c <= kEditCols; ++c)
            block << model.index(r, c);
    for (auto _ : state) {
        model.setCellExprFormat(block, ftFontSize, QStringLiteral("20"));
        stack.undo();
    }
    // Once more outside the timing: the block after the edit, then after its undo.
    model.setCellExprFormat(block, ftFontSize, QStringLiteral("20"));
    const std::string edited = blockDigest(band.matrix);
    stack.undo();
    benchratio::agree("engine", "format_item_and_undo", edited + " " + blockDigest(band.matrix));
}
BENCHMARK(BM_model_format)->Name("engine:format_item_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

// The block's font size item set and carried into each cell's format, then put back; with a
// digest the block is read between and after.
void wrappersFormat(Band &band, std::string *digest)
{
    {
        QStringList old;
        old.reserve(kEditRows * kEditCols);
        for (int r = 1; r <= kEditRows; ++r)
            for (int c = 1; c <= kEditCols; ++c) {
                KRTDesignCell cell = band.matrix.cells(c, r);
                KRTCellExprFormat expr = cell.exprFormat();
                old << expr.expr(ftFontSize);
                expr.setExpr(ftFontSize, QStringLiteral("20"));
                evaluateFormatItems(cell.format(), expr);
            }
        if (digest)
            *digest = blockDigest(band.matrix);
        int i = 0;
        for (int r = 1; r <= kEditRows; ++r)
            for (int c = 1; c <= kEditCols; ++c) {
                KRTDesignCell cell = band.matrix.cells(c, r);
                KRTCellExprFormat expr = cell.exprFormat();
                expr.setExpr(ftFontSize, old.at(i++));
                evaluateFormatItems(cell.format(), expr);
            }
        if (digest)
            *digest += " " + blockDigest(band.matrix);
    }
}

void BM_wrappers_format(benchmark::State &state)
{
    Band &band = sharedBand();
    for (auto _ : state)
        wrappersFormat(band, nullptr);
    std::string digest;
    wrappersFormat(band, &digest);
    benchratio::agree("wrappers", "format_item_and_undo", digest);
}
BENCHMARK(BM_wrappers_format)->Name("wrappers:format_item_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

// Loading the band into a model: binding and reading every cell's shown text once, as a view does.
void BM_model_load(benchmark::State &state)
{
    Band &band = sharedBand();
    for (auto _ : state) {
        KRTDesignDataSourceModel model;
        model.setDesignMatrix(std::addressof(band.matrix), nullptr);
        int shown = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                shown += model.index(r, c).data().toString().size();
        benchmark::DoNotOptimize(shown);
    }
    KRTDesignDataSourceModel model;
    model.setDesignMatrix(std::addressof(band.matrix), nullptr);
    benchratio::Digest digest;
    digest.integer(model.rowCount()).integer(model.columnCount());
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            digest.text(model.index(r, c).data().toString().toStdString());
    benchratio::agree("engine", "load_band", digest.hex());
}
BENCHMARK(BM_model_load)->Name("engine:load_band")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_wrappers_load(benchmark::State &state)
{
    Band &band = sharedBand();
    for (auto _ : state) {
        int shown = 0;
        for (int r = 0; r < band.matrix.rowCount(); ++r)
            for (int c = 0; c < band.matrix.colCount(); ++c)
                shown += band.matrix.cells(c, r).valueParser().designExpr().size();
        benchmark::DoNotOptimize(shown);
    }
    benchratio::Digest digest;
    digest.integer(band.matrix.rowCount()).integer(band.matrix.colCount());
    // A cell whose expression is a text constant shows the text without its quotes.
    for (int r = 0; r < band.matrix.rowCount(); ++r)
        for (int c = 0; c < band.matrix.colCount(); ++c) {
            QString text = band.matrix.cells(c, r).valueParser().designExpr();
            if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
                text = text.mid(1, text.size() - 2);
            digest.text(text.toStdString());
        }
    benchratio::agree("wrappers", "load_band", digest.hex());
}
BENCHMARK(BM_wrappers_load)->Name("wrappers:load_band")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

// Making and freeing a band: freeing drops every cell's links to the others at once, so it must
// stay linear in the number of cells. Reported alone.
void BM_band_lifetime(benchmark::State &state)
{
    for (auto _ : state) {
        auto band = std::make_unique<Band>();
        benchmark::DoNotOptimize(band.get());
    }
}
BENCHMARK(BM_band_lifetime)->Name("engine:make_and_free_band")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return benchratio::main(argc, argv);
}
