// The report readers' files in a process of their own, for the tests of what a refused file
// costs (a process forked from a test program would inherit its heap).
//   krt_reader_probe make <shape> <bytes> <path>
// writes a file of at least that many bytes: a template of many cells or many formats (every cell
// its own), a result container of many pages or many formats, a list of containers, a bundle of
// many cells, formats or records.
//   krt_reader_probe read <shape> <warm-up file> <file> <room in bytes>
// reads the small whole file first with the shape's reader (what a first load sets up once is
// then in place), bounds the address space to what the process holds and the given room, and
// reads the file. Prints the growth of the peak resident memory during that read, then what the
// reader raised (or "loaded").
#include "krtbands.h"
#include "krtcomptr.h"
#include "krtdesignmatrix.h"
#include "krtengineloader.h"
#include "krterrors.h"
#include "krtmemorydatasource.h"
#include "krtmetadata.h"
#include "krtpagecontainer.h"
#include "krtreportbuilder.h"
#include "krtreportitem.h"
#include "ktestsupport.h"
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <new>

extern "C" void __asan_init() __attribute__((weak));

namespace {

// The cells of a designer's row written again up to the size; with formats, every cell has a
// format of its own (bold, its own font colour) in the list.
QByteArray templateText(qint64 size, bool formats)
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
    QByteArray list;
    int rows = 0;
    for (; body.size() + list.size() < size; ++rows)
        for (QDomElement e : rowCells) {
            e.setAttribute(QStringLiteral("Row"), rows);
            if (formats) {
                const int n = rows * rowCells.size() + e.attribute(QStringLiteral("Col")).toInt();
                e.setAttribute(QStringLiteral("CellFormat"), n + 2);
                list += "        <CellFormat FontIsBold=\"True\" FontColor=\"" + QByteArray::number(n) + "\"/>\n";
            }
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
    text.replace(count, 12, "RowCount=\"" + QByteArray::number(rows) + "\"");
    return formats ? text.insert(text.lastIndexOf('\n', text.indexOf("</CellFormats>")) + 1, list) : text;
}

// Pages of 6 x 12 cells, or one page whose cells each have a format of their own.
QByteArray containerText(qint64 size, bool formats)
{
    KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
    CKRTPrevMatrix *g = c->appendPage()->appendGrid();
    if (formats) {
        g->setColCount(1);
        g->setRowCount(1);
        g->cellAt(0, 0)->format().setFontIsBold(true);
        const QByteArray one = c->fileBytes(ffXML);
        const int at = one.indexOf("<CellFormat ", one.indexOf("<CellFormat ") + 1);
        const int start = one.lastIndexOf('\n', at) + 1;
        const int end = one.indexOf('\n', at) + 1;
        const QByteArray line = one.mid(start, end - start);
        QByteArray list;
        for (int n = 0; list.size() < size; ++n)
            list += QByteArray(line).replace("<CellFormat ", "<CellFormat FontColor=\"" + QByteArray::number(n) + "\" ");
        return one.left(start) + list + one.mid(end);
    }
    g->setColCount(6);
    g->setRowCount(12);
    for (int r = 0; r < 12; ++r)
        for (int col = 0; col < 6; ++col)
            g->cellAt(col, r)->setValue(QString::number(r * 10 + col));
    const QByteArray one = c->fileBytes(ffXML);
    const int from = one.indexOf("<Page>");
    const int to = one.indexOf("</Page>") + 7;
    return one.left(from) + one.mid(from, to - from).repeated(int(size / (to - from)) + 1) + one.mid(to);
}

QByteArray containerListText(qint64 size)
{
    const QByteArray one = containerText(1, false);
    const int from = one.indexOf("<PageContainer");
    const int body = one.indexOf('\n', from) + 1;
    const int close = one.lastIndexOf("</PageContainer>");
    const QByteArray item = " <PageContainer Version=\"4.0\">\n" + one.mid(body, close - body) + " </PageContainer>\n";
    return one.left(from) + "<PageContainers>\n" + item.repeated(int(size / item.size()) + 1) + "</PageContainers>\n";
}

QByteArray bundleText(qint64 size, bool formats)
{
    const QByteArray t = templateText(size, formats);
    const int open = t.indexOf("<Report");
    const int close = t.lastIndexOf("</Report>");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CKRTReportBuilder>\n <DataStore/>\n <MetaData" +
           t.mid(open + 7, close - open - 7) + "</MetaData>\n</CKRTReportBuilder>\n";
}

// One data source of records of ten fields, as plain value lines.
QByteArray recordsBundleText(qint64 size)
{
    KRTDataStore store = krtEngine(QString()).createDataStore();
    auto *source = new KRTMemoryDataSource(QStringLiteral("Items"));
    KRTDataSource held(static_cast<IKRTDataSource *>(source), true);
    source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    for (int f = 1; f < 10; ++f)
        source->addField(QStringLiteral("F%1").arg(f), rfkData, f % 2 ? rdtString : rdtFloat);
    QVariantList values{1};
    for (int f = 1; f < 10; ++f)
        values << (f % 2 ? QVariant(QStringLiteral("项目%1").arg(f)) : QVariant(f * 0.25));
    source->addRecord(values);
    store.add(held, QString(), QString());
    CKRTReportBuilder b;
    b.setDataStore(store);
    b.setMetaData(krtEngine(QString()).createMetaData(ritGrid));
    const QByteArray one = b.xmlString().toUtf8();
    const QByteArray line = "<o:Record>%1,'Item',0.5,'Item',1,'Item',1.5,'Item',2,'Item'</o:Record>\n";
    const int from = one.indexOf("<a:CompressData>");
    const int end = one.indexOf("</o:TableData>");
    QByteArray body = "<a:CompressData>False</a:CompressData>\n<c:Records Format=\"1\">\n";
    for (int n = 1; body.size() < size; ++n)
        body += QByteArray(line).replace("%1", QByteArray::number(n));
    return one.left(from) + body + "</c:Records>\n" + one.mid(end);
}

QByteArray shapeText(const QString &shape, qint64 size)
{
    if (shape.startsWith(QLatin1String("template")))
        return templateText(size, shape.endsWith(QLatin1String("formats")));
    if (shape == QLatin1String("container_list"))
        return containerListText(size);
    if (shape.startsWith(QLatin1String("container")))
        return containerText(size, shape.endsWith(QLatin1String("formats")));
    if (shape == QLatin1String("bundle_records"))
        return recordsBundleText(size);
    return bundleText(size, shape.endsWith(QLatin1String("formats")));
}

QByteArray readAs(const QString &shape, const QString &path)
{
    try {
        if (shape.startsWith(QLatin1String("template"))) {
            CKRTMetaData t;
            t.loadFromFile(path);
        } else if (shape == QLatin1String("container_list")) {
            KComPtr<CKRTPageContainers> c(new CKRTPageContainers);
            c->loadFromFile(path);
        } else if (shape.startsWith(QLatin1String("container"))) {
            KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
            c->loadFromFile(path);
        } else {
            CKRTReportBuilder b;
            b.loadFromFile(path);
        }
    } catch (const KVNException &e) {
        return "refused: " + e.message().toUtf8();
    } catch (const std::bad_alloc &) {
        return "out of memory";
    }
    return "loaded";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("make")) {
        QFile f(args[4]);
        if (!f.open(QIODevice::WriteOnly) || f.write(shapeText(args[2], args[3].toLongLong())) < 0)
            return 3;
        return 0;
    }
    if (args.size() != 6 || args[1] != QLatin1String("read")) {
        std::fprintf(stderr, "usage: krt_reader_probe make <shape> <bytes> <path>\n"
                             "       krt_reader_probe read <shape> <warm-up file> <file> <room in bytes>\n");
        return 2;
    }
    const QByteArray warm = readAs(args[2], args[3]);
    if (warm != "loaded") {
        std::fprintf(stderr, "the warm-up file did not load: %s\n", warm.constData());
        return 4;
    }
    // The sanitizers' shadow memory needs the address space.
    if (!&__asan_init)
        ktest::limitAddressSpace(args[5].toLongLong());
    qint64 peak = 0;
    QByteArray outcome;
    {
        const ktest::KCostProbe probe;
        outcome = readAs(args[2], args[4]);
        peak = probe.peakGrowthBytes();
    }
    std::printf("peak %lld\n%s\n", static_cast<long long>(peak), outcome.constData());
    return 0;
}
