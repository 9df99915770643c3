// Saving and loading a 2,000-page result container, beside writing and reading the same XML
// with Qt's stream classes. Outside the timing every cell's value and every field of its format
// is compared with the cells the container was made of: in the last timed save of each side read
// back (each cell's format element, every attribute), in the container the engine's last timed
// load made (every getter of each cell's format), and in the cells the reader's last timed pass
// read.
#include "benchformat.h"
#include "benchratio.h"
#include "krtcomptr.h"
#include "krtpagecontainer.h"
#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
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
// cells row by row with their values and format indexes; each format's attributes, every one,
// as "name=value" lines in the order of the names.
struct Cells {
    std::vector<int> gridsOfPage;
    std::vector<std::pair<int, int>> sizes; // columns, rows
    std::vector<QString> values;
    std::vector<int> formats;
    std::vector<std::string> styles;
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
            // In the order of their names: the writer's order is its hash's.
            std::vector<std::string> lines;
            for (const QXmlStreamAttribute &a : attributes)
                lines.push_back(a.name().toString().toStdString() + '=' + a.value().toString().toStdString() + '\n');
            std::sort(lines.begin(), lines.end());
            std::string all;
            for (const std::string &line : lines)
                all += line;
            out.styles.push_back(std::move(all));
        }
    }
    if (reader.hasError())
        out.gridsOfPage.assign(1, -1);
}

// Pages, grids, sizes and every cell's value and format, in order.
class CellsDigest {
public:
    void page(int grids) { m_digest.integer(grids); }
    void grid(int cols, int rows) { m_digest.integer(cols).integer(rows); }
    void cell(const QString &value, const std::string &format) { m_digest.text(value.toStdString()).text(format); }
    void cell(const QString &value, const benchformat::Fields &format)
    {
        m_digest.text(value.toStdString());
        benchformat::into(m_digest, format);
    }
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
                d.cell(cells.values[cell], format >= 0 && size_t(format) < cells.styles.size() ? cells.styles[size_t(format)]
                                                                                                : std::string("no format"));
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
                    d.cell(cell->value(), benchformat::read(cell->format()));
                }
        }
    }
    return d.hex(c->pageCount());
}

// A page cell's format as made: 宋体 9, black on white, margins 2, lines 1, no split; the first
// column's bold.
benchformat::Fields madeFormat(bool bold)
{
    benchformat::Fields f;
    f.allowSplitValue = false;
    f.bold = bold;
    return f;
}

// The same formats as the text holds them: every attribute that is not 0 or empty, colours as
// BGR without their alpha, the font styles as bits (bold 1).
std::string madeFormatText(bool bold)
{
    return std::string("BackColor=16777215\nBottomLineWidth=1\nBottomMargin=2\nFontName=宋体\nFontSize=9\n") +
           (bold ? "FontStyles=1\n" : "") + "LeftLineWidth=1\nLeftMargin=2\nRightLineWidth=1\nRightMargin=2\nTopLineWidth=1\nTopMargin=2\n";
}

// The cells the container is made of: one grid a page, the first column bold; their formats as
// objects or as the text holds them.
std::string expectedCells(bool asText)
{
    CellsDigest d;
    for (int p = 0; p < kPages; ++p) {
        d.page(1);
        d.grid(kCols, kRows);
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kCols; ++col)
                if (asText)
                    d.cell(valueOf(p, r, col), madeFormatText(col == 0));
                else
                    d.cell(valueOf(p, r, col), madeFormat(col == 0));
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
    benchratio::agree("qxmlstream", "load: cells read", digestOf(cells));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_stream_load)->Name("qxmlstream:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("save", expectedCells(true));
    benchratio::expect("load", expectedCells(false));
    benchratio::expect("load: cells read", expectedCells(true));
    return benchratio::main(argc, argv);
}
