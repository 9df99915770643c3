// Saving and loading a 2,000-page result container, beside writing and reading the same XML
// with Qt's stream classes.
#include "benchratio.h"
#include "krtcomptr.h"
#include "krtpagecontainer.h"
#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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

// The same document through the writer, element by element with the same attributes.
QByteArray streamWrite(const QByteArray &source)
{
    QByteArray out;
    QXmlStreamReader reader(source);
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument: writer.writeStartDocument(); break;
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(reader.name().toString());
            writer.writeAttributes(reader.attributes());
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
    const QByteArray &source = fileText();
    for (auto _ : state) {
        const QByteArray bytes = streamWrite(source);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.size());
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
    return benchratio::main(argc, argv);
}
