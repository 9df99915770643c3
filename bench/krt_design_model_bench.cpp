// One format item set over a 200 x 20 block of a 500 x 50 band and undone: through the design
// grid model and its undo stack, and the same template work written straight through the
// wrappers (set the item's expression, carry the cell's expressions into its format, then put the
// old expression back the same way). Each side's last timed run looks at its block after the edit
// and after its undo (the timing paused): every format item and every field of the format of each
// cell, an item that sets another fails; and keeps every text it read; both are compared with the
// block and the texts worked out from the cells as made.
#include "benchformat.h"
#include "benchratio.h"
#include "krtdesigncellrecord.h"
#include "krtdesigndatasourcemodel.h"
#include "krtengineloader.h"
#include <QGuiApplication>
#include <QUndoStack>
#include <memory>
#include <vector>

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

// The edited block and the row and column around it as they stand: every format item of each
// cell and every field of the format it gave; with edited, read from the cells as made, the block
// as the item of 20 must leave it (the font size item 20 and the size 20, everything else as made).
std::string blockDigest(KRTDesignMatrix &matrix, bool edited = false)
{
    benchratio::Digest digest;
    for (int r = 1; r <= kEditRows + 1; ++r)
        for (int c = 1; c <= kEditCols + 1; ++c) {
            KRTDesignCell cell = matrix.cells(c, r);
            const bool inBlock = edited && r <= kEditRows && c <= kEditCols;
            KRTCellExprFormat items = cell.exprFormat();
            for (int item = ftAllowRePrint; item <= ftVertAlignment; ++item)
                digest.text(inBlock && item == ftFontSize ? std::string("20") : items.expr(KRTFormatType(item)).toStdString());
            KRTCellFormat format = cell.format();
            benchformat::Fields fields = benchformat::read(*static_cast<IKRTCellFormat *>(format));
            if (inBlock)
                fields.fontSize = 20;
            benchformat::into(digest, fields);
        }
    return digest.hex();
}

// A band's texts, row by row: its size and every cell's text.
std::string textsDigest(int rows, int cols, const std::vector<QString> &texts)
{
    benchratio::Digest digest;
    digest.integer(rows).integer(cols);
    for (const QString &text : texts)
        digest.text(text.toStdString());
    return digest.hex();
}

// What a view shows of the band as made: the text constant of each cell without its quotes.
std::string expectedTexts(KRTDesignMatrix &matrix)
{
    std::vector<QString> texts;
    for (int r = 0; r < matrix.rowCount(); ++r)
        for (int c = 0; c < matrix.colCount(); ++c)
            texts.push_back(r >= 1 && c >= 1 ? QString::number(r * kCols + c) : QString());
    return textsDigest(matrix.rowCount(), matrix.colCount(), texts);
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
    std::string edited;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        model.setCellExprFormat(block, ftFontSize, QStringLiteral("20"));
        if (last())
            benchratio::paused(state, [&] { edited = blockDigest(band.matrix); });
        stack.undo();
    }
    // The last run's block after the edit, then after its undo.
    benchratio::agree("engine", "format_item_and_undo", edited + " " + blockDigest(band.matrix));
}
BENCHMARK(BM_model_format)->Name("engine:format_item_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

// The block's font size item set and carried into each cell's format, then put back; with a
// digest the block is read between and after.
void wrappersFormat(Band &band, std::string *digest, benchmark::State *state)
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
            benchratio::paused(*state, [&] { *digest = blockDigest(band.matrix); });
        int i = 0;
        for (int r = 1; r <= kEditRows; ++r)
            for (int c = 1; c <= kEditCols; ++c) {
                KRTDesignCell cell = band.matrix.cells(c, r);
                KRTCellExprFormat expr = cell.exprFormat();
                expr.setExpr(ftFontSize, old.at(i++));
                evaluateFormatItems(cell.format(), expr);
            }
        if (digest)
            benchratio::paused(*state, [&] { *digest += " " + blockDigest(band.matrix); });
    }
}

void BM_wrappers_format(benchmark::State &state)
{
    Band &band = sharedBand();
    std::string digest;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        const bool look = last();
        wrappersFormat(band, look ? &digest : nullptr, look ? &state : nullptr);
    }
    benchratio::agree("wrappers", "format_item_and_undo", digest);
}
BENCHMARK(BM_wrappers_format)->Name("wrappers:format_item_and_undo")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

// Loading the band into a model: binding and reading every cell's shown text once, as a view does.
void BM_model_load(benchmark::State &state)
{
    Band &band = sharedBand();
    // Every shown text, kept in its slot by the timed loop for the check.
    std::vector<QString> texts(size_t(band.matrix.rowCount()) * size_t(band.matrix.colCount()));
    int rows = 0, cols = 0;
    for (auto _ : state) {
        KRTDesignDataSourceModel model;
        model.setDesignMatrix(std::addressof(band.matrix), nullptr);
        rows = model.rowCount(), cols = model.columnCount();
        texts.resize(size_t(rows) * size_t(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                texts[size_t(r) * size_t(cols) + size_t(c)] = model.index(r, c).data().toString();
        benchmark::DoNotOptimize(texts.data());
    }
    benchratio::agree("engine", "load_band", textsDigest(rows, cols, texts));
}
BENCHMARK(BM_model_load)->Name("engine:load_band")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_wrappers_load(benchmark::State &state)
{
    Band &band = sharedBand();
    const int rows = band.matrix.rowCount(), cols = band.matrix.colCount();
    std::vector<QString> texts(size_t(rows) * size_t(cols));
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                texts[size_t(r) * size_t(cols) + size_t(c)] = band.matrix.cells(c, r).valueParser().designExpr();
        benchmark::DoNotOptimize(texts.data());
    }
    // A cell whose expression is a text constant shows the text without its quotes.
    for (QString &text : texts)
        if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
            text = text.mid(1, text.size() - 2);
    benchratio::agree("wrappers", "load_band", textsDigest(rows, cols, texts));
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
    Band &band = sharedBand();
    benchratio::expect("format_item_and_undo", blockDigest(band.matrix, true) + " " + blockDigest(band.matrix));
    benchratio::expect("load_band", expectedTexts(band.matrix));
    return benchratio::main(argc, argv);
}
