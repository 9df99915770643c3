#include "krtlargefiles.h"

#include "krtbands.h"
#include "krtcomptr.h"
#include "krtdesignmatrix.h"
#include "krtengineloader.h"
#include "krtmemorydatasource.h"
#include "krtmetadata.h"
#include "krtpagecontainer.h"
#include "krtreportbuilder.h"
#include "krtreportitem.h"
#include <QDomDocument>
#include <QTextStream>

namespace krtfixture {

namespace {

// The cells of the designer's second row written again for every row, each as the writer lays it
// out at its depth in the file: `rows` of them, or with rows < 0 as many as reach the size.
QByteArray templateText(int rows, qint64 size, bool formats, int *rowsMade)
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
    int r = 0;
    for (; rows >= 0 ? r < rows : body.size() + list.size() < size; ++r)
        for (QDomElement e : rowCells) {
            e.setAttribute(QStringLiteral("Row"), r);
            if (formats) {
                const int n = r * rowCells.size() + e.attribute(QStringLiteral("Col")).toInt();
                // After the one format the page bands' cells share.
                e.setAttribute(QStringLiteral("CellFormat"), n + 2);
                list += "        <CellFormat FontIsBold=\"True\" FontColor=\"" + QByteArray::number(n) + "\"/>\n";
            }
            const QString value = e.attribute(QStringLiteral("Value"));
            e.setAttribute(QStringLiteral("Value"), value.left(value.lastIndexOf(QLatin1Char(' ')) + 1) + QString::number(r));
            QString one;
            QTextStream out(&one);
            e.save(out, 4);
            out.flush();
            for (const QString &line : one.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                body += QByteArray(16, ' ') + line.toUtf8() + '\n';
        }
    if (rowsMade)
        *rowsMade = r;
    const int detail = two.indexOf("<Detail");
    const int from = two.indexOf("<Cells>", detail) + 7;
    const int to = two.indexOf("</Cells>", from);
    QByteArray text = two.left(from) + '\n' + body + two.mid(two.lastIndexOf('\n', to) + 1);
    const int count = text.indexOf("RowCount=\"2\"", text.indexOf("<Grid", detail));
    text.replace(count, 12, "RowCount=\"" + QByteArray::number(r) + "\"");
    return formats ? text.insert(text.lastIndexOf('\n', text.indexOf("</CellFormats>")) + 1, list) : text;
}

} // namespace

QByteArray largeTemplateText(int rows, bool formats) { return templateText(rows, 0, formats, nullptr); }

QByteArray largeTemplateTextOfSize(qint64 size, bool formats, int *rows) { return templateText(-1, size, formats, rows); }

namespace {

// A template file's text as the template part of a bundle whose data store is empty.
QByteArray bundleOfTemplate(const QByteArray &t)
{
    const int open = t.indexOf("<Report");
    const int close = t.lastIndexOf("</Report>");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CKRTReportBuilder>\n <DataStore/>\n <MetaData" +
           t.mid(open + 7, close - open - 7) + "</MetaData>\n</CKRTReportBuilder>\n";
}

} // namespace

QByteArray largeBundleText(qint64 size, bool formats, int *rows)
{
    return bundleOfTemplate(largeTemplateTextOfSize(size, formats, rows));
}

QByteArray largeBundleTextOfRows(int rows, bool formats) { return bundleOfTemplate(largeTemplateText(rows, formats)); }

QByteArray largeRecordsBundleText(qint64 size, int *records)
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
    // The first record's values: 项目1, 0.5, 项目3, ...
    const QByteArray line = "<o:Record>%1,'\xE9\xA1\xB9\xE7\x9B\xAE" "1',0.5,'\xE9\xA1\xB9\xE7\x9B\xAE" "3',1,'\xE9\xA1\xB9\xE7\x9B\xAE"
                            "5',1.5,'\xE9\xA1\xB9\xE7\x9B\xAE" "7',2,'\xE9\xA1\xB9\xE7\x9B\xAE" "9'</o:Record>\n";
    const int from = one.indexOf("<a:CompressData>");
    const int end = one.indexOf("</o:TableData>");
    QByteArray body = "<a:CompressData>False</a:CompressData>\n<c:Records Format=\"1\">\n";
    body.reserve(int(size + 4096));
    int n = 0;
    for (; body.size() < size; ++n)
        body += QByteArray(line).replace("%1", QByteArray::number(n + 1));
    if (records)
        *records = n;
    return one.left(from) + body + "</c:Records>\n" + one.mid(end);
}

QByteArray largeContainerText(qint64 size, bool formats, int *formatCount)
{
    KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
    CKRTPrevMatrix *g = c->appendPage()->appendGrid();
    if (formats) {
        g->setColCount(1);
        g->setRowCount(1);
        g->cellAt(0, 0)->format().setFontIsBold(true);
        const QByteArray one = c->fileBytes(ffXML);
        // The second format in the list is the cell's own.
        const int at = one.indexOf("<CellFormat ", one.indexOf("<CellFormat ") + 1);
        const int start = one.lastIndexOf('\n', at) + 1;
        const int end = one.indexOf('\n', at) + 1;
        const QByteArray line = one.mid(start, end - start);
        QByteArray list;
        int n = 0;
        for (; list.size() < size; ++n)
            list += QByteArray(line).replace("<CellFormat ", "<CellFormat FontColor=\"" + QByteArray::number(n) + "\" ");
        if (formatCount)
            *formatCount = n + 1;
        return one.left(start) + list + one.mid(end);
    }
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

QByteArray largeContainerListText(qint64 size)
{
    const QByteArray one = largeContainerText(1);
    const int from = one.indexOf("<PageContainer");
    const int body = one.indexOf('\n', from) + 1;
    const int close = one.lastIndexOf("</PageContainer>");
    const QByteArray item = " <PageContainer Version=\"4.0\">\n" + one.mid(body, close - body) + " </PageContainer>\n";
    return one.left(from) + "<PageContainers>\n" + item.repeated(int(size / item.size()) + 1) + "</PageContainers>\n";
}

bool loadReportFile(const QString &shape, const QString &path)
{
    if (shape == QLatin1String("template") || shape == QLatin1String("template_formats")) {
        CKRTMetaData t;
        t.loadFromFile(path);
    } else if (shape == QLatin1String("container") || shape == QLatin1String("container_formats")) {
        KComPtr<CKRTPageContainer> c(new CKRTPageContainer);
        c->loadFromFile(path);
    } else if (shape == QLatin1String("container_list")) {
        KComPtr<CKRTPageContainers> c(new CKRTPageContainers);
        c->loadFromFile(path);
    } else if (shape == QLatin1String("bundle") || shape == QLatin1String("bundle_formats") ||
               shape == QLatin1String("bundle_records")) {
        CKRTReportBuilder b;
        b.loadFromFile(path);
    } else {
        return false;
    }
    return true;
}

} // namespace krtfixture
