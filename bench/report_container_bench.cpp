// Saving and loading a 2,000-page result container, beside writing and reading the same XML
// with Qt's stream classes. Outside the timing every cell's value and boldness is compared with
// the cells the container was made of: in the last timed save of each side read back, in the
// container the engine's last timed load made, and in the cells the reader's last timed pass read.
#include "benchratio.h"
#include "krtcomptr.h"
#include "krtpagecontainer.h"
#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <vector>

namespace {

constexpr int kPages = 2000;
constexpr int kCols = 6;
constexpr int kRows = 12;

QString valueOf(int page, int row, int col) { return QString::number(page * 1000 + row * 10 + col); }

CKRTPageContainer *made()
{
    static KComPtr<CKRTPageContainer> c = [] {
        KComPtr<CKRTPageContainer> out(new CKRTPageContainer);
        for (int p = 0; p < kPages; ++p) {
            CKRTPrevMatrix *g = out->appendPage()->appendGrid();
            g->setColCount(kCols);
            g->setRowCount(kRows);
            for (int r = 0; r < kRows; ++r)
                for (int col = 0; col < kCols; ++col) {
                    CKRTPrevCell *cell = g->cellAt(col, r);
                    cell->format().assign(nullptr);
                    cell->setValue(valueOf(p, r, col));
                    if (col == 0)
                        cell->format().setFontIsBold(true);
                }
        }
        return out;
    }();
    return c;
}

// The cells of a container as a reader meets them: each page's grids, each grid's size, and its
// cells row by row with their values and format indexes; the formats' font styles.
struct Cells {
    std::vector<int> gridsOfPage;
    std::vector<std::pair<int, int>> sizes; // columns, rows
    std::vector<QString> values;
    std::vector<int> formats;
    std::vector<int> styles;
};

// The reader's pass, as a load must read a container: kept out of line for callgrind.
[[gnu::noinline]] void readCells(const QByteArray &text, Cells &out)
{
    out.gridsOfPage.clear(), out.sizes.clear(), out.values.clear(), out.formats.clear(), out.styles.clear();
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("Cell")) {
            out.values.push_back(attributes.value(QLatin1String("Value")).toString());
            out.formats.push_back(attributes.value(QLatin1String("CellFormatIdx")).toInt());
        } else if (name == QLatin1String("Grid")) {
            if (out.gridsOfPage.empty())
                out.gridsOfPage.push_back(0);
            ++out.gridsOfPage.back();
            out.sizes.emplace_back(attributes.value(QLatin1String("ColCount")).toInt(),
                                   attributes.value(QLatin1String("RowCount")).toInt());
        } else if (name == QLatin1String("Page")) {
            out.gridsOfPage.push_back(0);
        } else if (name == QLatin1String("CellFormat")) {
            out.styles.push_back(attributes.value(QLatin1String("FontStyles")).toInt());
        }
    }
    if (reader.hasError())
        out.gridsOfPage.assign(1, -1);
}

// Pages, grids, sizes and every cell's value and boldness, in order.
class CellsDigest {
public:
    void page(int grids) { m_digest.integer(grids); }
    void grid(int cols, int rows) { m_digest.integer(cols).integer(rows); }
    void cell(const QString &value, bool bold) { m_digest.text(value.toStdString()).integer(bold); }
    std::string hex(int pages) const
    {
        benchratio::Digest d;
        d.integer(pages).text(m_digest.hex());
        return d.hex();
    }

private:
    benchratio::Digest m_digest;
};

std::string digestOf(const Cells &cells)
{
    CellsDigest d;
    size_t grid = 0, cell = 0;
    for (int grids : cells.gridsOfPage) {
        d.page(grids);
        for (int g = 0; g < grids && grid < cells.sizes.size(); ++g, ++grid) {
            d.grid(cells.sizes[grid].first, cells.sizes[grid].second);
            for (int i = 0; i < cells.sizes[grid].first * cells.sizes[grid].second && cell < cells.values.size(); ++i, ++cell) {
                const int format = cells.formats[cell];
                const bool bold = format >= 0 && size_t(format) < cells.styles.size() && (cells.styles[size_t(format)] & 1);
                d.cell(cells.values[cell], bold);
            }
        }
    }
    return d.hex(int(cells.gridsOfPage.size()));
}

// A saved text's cells, once it reads to its end as XML: a text cut short may still hold every
// cell.
std::string digestOfText(const QByteArray &text)
{
    QXmlStreamReader whole(text);
    while (!whole.atEnd())
        whole.readNext();
    if (whole.hasError())
        return "the text is not whole: " + whole.errorString().toStdString();
    Cells cells;
    readCells(text, cells);
    return digestOf(cells);
}

std::string digestOf(CKRTPageContainer *c)
{
    CellsDigest d;
    for (int p = 0; p < c->pageCount(); ++p) {
        CKRTPage *page = c->pageAt(p);
        d.page(page->gridCount());
        for (int g = 0; g < page->gridCount(); ++g) {
            CKRTPrevMatrix *grid = page->gridAt(g);
            d.grid(grid->colCount(), grid->rowCount());
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int col = 0; col < grid->colCount(); ++col) {
                    CKRTPrevCell *cell = grid->cellAt(col, r);
                    d.cell(cell->value(), cell->format().fontIsBold());
                }
        }
    }
    return d.hex(c->pageCount());
}

// The cells the container is made of: one grid a page, the first column bold.
std::string expectedCells()
{
    CellsDigest d;
    for (int p = 0; p < kPages; ++p) {
        d.page(1);
        d.grid(kCols, kRows);
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kCols; ++col)
                d.cell(valueOf(p, r, col), col == 0);
    }
    return d.hex(kPages);
}

QByteArray &fileText()
{
    static QByteArray bytes = made()->fileBytes(ffXML);
    return bytes;
}

// The source's elements as the reader gives them, read once so that the save peer times the
// writer alone.
struct Element {
    QXmlStreamReader::TokenType token;
    QString name;
    QXmlStreamAttributes attributes;
};

std::vector<Element> elementsOf(const QByteArray &text)
{
    std::vector<Element> out;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            out.push_back({token, reader.name().toString(), reader.attributes()});
        else if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::EndElement)
            out.push_back({token, QString(), QXmlStreamAttributes()});
    }
    return out;
}

const std::vector<Element> &sourceElements()
{
    static const std::vector<Element> elements = elementsOf(fileText());
    return elements;
}

// The same document through the writer, element by element with the same attributes.
QByteArray streamWrite(const std::vector<Element> &elements)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    for (const Element &e : elements) {
        switch (e.token) {
        case QXmlStreamReader::StartDocument: writer.writeStartDocument(); break;
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(e.name);
            writer.writeAttributes(e.attributes);
            break;
        case QXmlStreamReader::EndElement: writer.writeEndElement(); break;
        default: break;
        }
    }
    writer.writeEndDocument();
    return out;
}

void BM_engine_save(benchmark::State &state)
{
    CKRTPageContainer *c = made();
    QByteArray saved;
    for (auto _ : state) {
        saved = c->fileBytes(ffXML);
        benchmark::DoNotOptimize(saved.size());
    }
    benchratio::agree("engine", "save", digestOfText(saved));
    state.SetBytesProcessed(int64_t(state.iterations()) * fileText().size());
}
BENCHMARK(BM_engine_save)->Name("engine:save")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_stream_save(benchmark::State &state)
{
    // The writer's share only: the reader that feeds it is timed in the load peer.
    const std::vector<Element> &elements = sourceElements();
    QByteArray saved;
    for (auto _ : state) {
        saved = streamWrite(elements);
        benchmark::DoNotOptimize(saved.size());
    }
    benchratio::agree("qxmlstream", "save", digestOfText(saved));
    state.SetBytesProcessed(int64_t(state.iterations()) * fileText().size());
}
BENCHMARK(BM_stream_save)->Name("qxmlstream:save")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_engine_load(benchmark::State &state)
{
    const QByteArray &bytes = fileText();
    KComPtr<CKRTPageContainer> loaded;
    // A text the container refuses fails the check with its reason, not the program on the exception.
    std::string refused;
    for (auto _ : state) {
        loaded = new CKRTPageContainer;
        try {
            loaded->loadFromBytes(bytes);
        } catch (const std::exception &e) {
            refused = std::string("the container does not load: ") + e.what();
            state.SkipWithError(refused.c_str());
            break;
        }
    }
    benchratio::agree("engine", "load", refused.empty() ? digestOf(loaded) : refused);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_engine_load)->Name("engine:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_stream_load(benchmark::State &state)
{
    const QByteArray &bytes = fileText();
    Cells cells;
    for (auto _ : state) {
        readCells(bytes, cells);
        benchmark::DoNotOptimize(cells.values.data());
    }
    benchratio::agree("qxmlstream", "load", digestOf(cells));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_stream_load)->Name("qxmlstream:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("save", expectedCells());
    benchratio::expect("load", expectedCells());
    return benchratio::main(argc, argv);
}
