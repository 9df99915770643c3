// What the readers of outside XML cost at 20 MB and 200 MB: the report template, the result-page
// container and the unit settings, each loaded in a fresh child process (time and peak resident
// growth over the child's start, "peak_MB", and that peak over the file's size, "x_size"),
// beside a bare stream-reader pass over the same text. Goal: at most 10x the size in memory, the
// 20 MB template within 2 s.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "krtbands.h"
#include "krtcomptr.h"
#include "krtdesignmatrix.h"
#include "krtmetadata.h"
#include "krtpagecontainer.h"
#include "krtreportitem.h"
#include "kuvmgr.h"
#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>
#include <functional>
#include <map>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The cells of a designer's row written again, as the designer lays them out, up to the size.
QByteArray templateText(qint64 size)
{
    CKRTMetaData t;
    CKRTDesignMatrix *grid = t.detailBandObj()->designMatrixObj();
    grid->setColCount(60);
    grid->setRowCount(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 60; ++c)
            grid->designCellObj(c, r)->setValueExpr(QStringLiteral("=Orders.Amount%1 * %2").arg(c).arg(r));
    const QByteArray two = t.fileBytes();
    QDomDocument doc;
    doc.setContent(two);
    const QDomElement cells = doc.documentElement()
                                  .firstChildElement(QStringLiteral("Detail"))
                                  .firstChildElement(QStringLiteral("Grid"))
                                  .firstChildElement(QStringLiteral("Cells"));
    QList<QDomElement> rowCells;
    for (QDomElement e = cells.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute(QStringLiteral("Row")) == QLatin1String("1"))
            rowCells << e;
    QByteArray body;
    int rows = 0;
    for (; body.size() < size; ++rows)
        for (QDomElement e : rowCells) {
            e.setAttribute(QStringLiteral("Row"), rows);
            const QString value = e.attribute(QStringLiteral("Value"));
            e.setAttribute(QStringLiteral("Value"), value.left(value.lastIndexOf(QLatin1Char(' ')) + 1) + QString::number(rows));
            QString one;
            QTextStream out(&one);
            e.save(out, 4);
            out.flush();
            for (const QString &line : one.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                body += QByteArray(16, ' ') + line.toUtf8() + '\n';
        }
    const int detail = two.indexOf("<Detail");
    const int from = two.indexOf("<Cells>", detail) + 7;
    const int to = two.indexOf("</Cells>", from);
    QByteArray text = two.left(from) + '\n' + body + two.mid(two.lastIndexOf('\n', to) + 1);
    const int count = text.indexOf("RowCount=\"2\"", text.indexOf("<Grid", detail));
    return text.replace(count, 12, "RowCount=\"" + QByteArray::number(rows) + "\"");
}

QByteArray containerText(qint64 size)
{
    KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
    CKRTPrevMatrix *g = c->appendPage()->appendGrid();
    g->setColCount(6);
    g->setRowCount(12);
    for (int r = 0; r < 12; ++r)
        for (int col = 0; col < 6; ++col) {
            g->cellAt(col, r)->format().assign(nullptr);
            g->cellAt(col, r)->setValue(QString::number(r * 10 + col));
        }
    const QByteArray one = c->fileBytes(ffXML);
    const int from = one.indexOf("<Page>");
    const int to = one.indexOf("</Page>") + 7;
    return one.left(from) + one.mid(from, to - from).repeated(int(size / (to - from)) + 1) + one.mid(to);
}

QByteArray settingsText(qint64 size)
{
    QFile f(QStringLiteral(KTB_SOURCE_DIR "/units/tests/fixtures/UnitConfig.xml"));
    f.open(QIODevice::ReadOnly);
    const QByteArray whole = f.readAll();
    const int from = whole.indexOf("<Config ");
    const int to = whole.lastIndexOf("</Config>") + 9;
    return whole.left(from) + whole.mid(from, to - from).repeated(int(size / (to - from)) + 1) + whole.mid(to);
}

const QString &fileOf(const char *reader, int mb)
{
    static std::map<std::string, QString> files;
    const std::string key = std::string(reader) + std::to_string(mb);
    auto found = files.find(key);
    if (found != files.end())
        return found->second;
    const qint64 size = qint64(mb) << 20;
    const QByteArray text = std::string(reader) == "template" ? templateText(size)
                            : std::string(reader) == "container" ? containerText(size)
                                                                 : settingsText(size);
    const QString path = folder().filePath(QString::fromStdString(key) + QStringLiteral(".xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return files[key] = path;
}

void report(benchmark::State &state, const QString &path, const std::function<void()> &work)
{
    benchmem::ChildCost cost;
    for (auto _ : state) {
        // A refused file raises; its cost counts all the same.
        cost = benchmem::costInChild([&work] {
            try {
                work();
            } catch (...) {
            }
        });
        state.SetIterationTime(cost.seconds);
    }
    const double mb = double(QFileInfo(path).size()) / 1048576.0;
    state.counters["peak_MB"] = cost.peakMB;
    state.counters["x_size"] = cost.peakMB / mb;
    state.counters["file_MB"] = mb;
}

void BM_template(benchmark::State &state)
{
    const QString path = fileOf("template", int(state.range(0)));
    report(state, path, [&] {
        CKRTMetaData t;
        t.loadFromFile(path);
    });
}

void BM_container(benchmark::State &state)
{
    const QString path = fileOf("container", int(state.range(0)));
    report(state, path, [&] {
        KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
        c->loadFromFile(path);
    });
}

void BM_settings(benchmark::State &state)
{
    const QString path = fileOf("settings", int(state.range(0)));
    report(state, path, [&] { KUV::KUVMgr::parseUnitConfigXMLFile(path, false); });
}

void BM_stream(benchmark::State &state, const char *reader)
{
    const QString path = fileOf(reader, int(state.range(0)));
    report(state, path, [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QXmlStreamReader r(&f);
        long long attributes = 0;
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement)
                attributes += r.attributes().size();
        benchmark::DoNotOptimize(attributes);
    });
}

void BM_stream_template(benchmark::State &state) { BM_stream(state, "template"); }
void BM_stream_container(benchmark::State &state) { BM_stream(state, "container"); }
void BM_stream_settings(benchmark::State &state) { BM_stream(state, "settings"); }

#define KRB_READER(fn, name)                                                                                    \
    BENCHMARK(fn)->Name(name)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()
KRB_READER(BM_template, "engine:template");
KRB_READER(BM_stream_template, "qxmlstream:template");
KRB_READER(BM_container, "engine:container");
KRB_READER(BM_stream_container, "qxmlstream:container");
KRB_READER(BM_settings, "engine:settings");
KRB_READER(BM_stream_settings, "qxmlstream:settings");

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
