// Saving and loading a 2,000-page result container, beside writing and reading the same XML
// with Qt's stream classes.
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
                    cell->setValue(QString::number(p * 1000 + r * 10 + col));
                    if (col == 0)
                        cell->format().setFontIsBold(true);
                }
        }
        return out;
    }();
    return c;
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

bool operator==(const Element &a, const Element &b)
{
    return a.token == b.token && a.name == b.name && a.attributes == b.attributes;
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
    for (auto _ : state) {
        const QByteArray bytes = c->fileBytes(ffXML);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileText().size());
}
BENCHMARK(BM_engine_save)->Name("engine:save")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_stream_save(benchmark::State &state)
{
    // The writer's share only: the reader that feeds it is timed in the load peer.
    const std::vector<Element> &elements = sourceElements();
    for (auto _ : state) {
        const QByteArray bytes = streamWrite(elements);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileText().size());
}
BENCHMARK(BM_stream_save)->Name("qxmlstream:save")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_engine_load(benchmark::State &state)
{
    const QByteArray &bytes = fileText();
    for (auto _ : state) {
        KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
        c->loadFromBytes(bytes);
        if (c->pageCount() != kPages)
            state.SkipWithError("pages lost");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_engine_load)->Name("engine:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

void BM_stream_load(benchmark::State &state)
{
    const QByteArray &bytes = fileText();
    for (auto _ : state) {
        QXmlStreamReader reader(bytes);
        long long attributes = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                attributes += reader.attributes().size();
        benchmark::DoNotOptimize(attributes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_stream_load)->Name("qxmlstream:load")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::require(!sourceElements().empty() && elementsOf(made()->fileBytes(ffXML)) == sourceElements() &&
                            elementsOf(streamWrite(sourceElements())) == sourceElements(),
                        "save: the writer's document is not the container's");
    return benchratio::main(argc, argv);
}
