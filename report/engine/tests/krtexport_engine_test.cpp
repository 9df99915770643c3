// The export as a program runs it: the page exporter made by the loaded engine library writes a
// workbook that openpyxl reads and LibreOffice converts, and a PDF that poppler and qpdf read.
#include "ikrtengine.h"
#include "ikrtformat.h"
#include "ikrttemplate.h"
#include "krtcomptr.h"
#include "krtorderslinesreport.h"
#include "lib/klibraryloader.h"
#include "ktestsupport.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace krtexport_engine_test {

using GetEngine = int32_t (*)(IKRTEngine **);

// One engine serves all tests here. The reference from the entry is kept until the program ends,
// and the result is null when the library or the export is missing, which each test asserts first.
IKRTEngine *engine()
{
    static IKRTEngine *e = [] {
        QString error;
        static std::unique_ptr<QLibrary> lib = klib::loadLibrary(klib::programFolder(), QStringLiteral("KRTEngine.dll"), &error);
        IKRTEngine *out = nullptr;
        if (lib)
            if (auto get = reinterpret_cast<GetEngine>(lib->resolve("_GetKRTEngine")))
                get(&out);
        return out;
    }();
    return e;
}

void guiApp()
{
    // As the program's other report runs set it up, whichever comes first.
    ktest::application<QGuiApplication>("krtengine_tests", ktest::KPlatform::Offscreen, [] {
        // Both variables must be in place before the application and its fonts start. A given font
        // configuration and 96 dots an inch keep text widths, and with them the page breaks,
        // independent of the machine's settings.
        qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
        qputenv("QT_FONT_DPI", "96");
    });
}

// Returns what the program wrote on both channels, so a failed check can print its error text as
// well. A nonzero code means the program failed or, as -1, did not end normally.
QString run(const QString &program, const QStringList &args, int *code)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits up to five minutes. A program that does not start, crashes or runs out of this time
    // gives -1, so it cannot be taken for a success with code 0.
    const bool done = p.waitForFinished(300000);
    *code = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

template <class T> struct Held {
    T *p;
    // Takes a reference of its own whatever the object already has. For a new object from a
    // factory it is the first, so the object goes away with this holder unless something else
    // still holds it.
    explicit Held(T *object) : p(object) { if (p) p->AddRef(); }
    ~Held() { if (p) p->Release(); }
    T *operator->() const { return p; }
};

// Two pages of an order list: a title row merged over both columns, then the lines.
void fill(IKRTPageContainer *c)
{
    // The workbook takes its sheet names from this: the first page's sheet has the plain name and
    // the second one the name with a 2 behind it.
    c->setName(QString::fromUtf8("订单"));
    for (int n = 0; n < 2; ++n) {
        IKRTPage *page = c->addPage();
        // The paper is measured in pixels at 96 to the inch, and this is A4. In PDF points that is
        // 794 * 72 / 96 = 595.5 by 1123 * 72 / 96 = 842.25, which the page size check on the PDF
        // expects.
        page->setting()->setPaperWidth(794);
        page->setting()->setPaperHeight(1123);
        // Each call adds another grid, so this is no repetition: the page gets two one-column
        // grids first, and the body is its third. The order matters, since grids are found by
        // position; in the page macro test below, index 1 is the footer.
        page->addGrid()->setColCount(1);
        page->addGrid()->setColCount(1);
        IKRTPrevMatrix *body = page->addGrid();
        // Column 0 and row 0 carry no data, so three columns and five rows give two by four cells
        // of content. In the workbook cells(1, 1) becomes A1 and cells(2, 4) becomes B4.
        body->setColCount(3);
        body->setRowCount(5);
        body->setRowHeights(0, 0);
        body->setColWidths(1, 90);
        body->setColWidths(2, 70);
        body->cells(1, 1)->setValue(QString::fromUtf8("订单 %1").arg(n + 1));
        // Neighbouring cells with the same merge number form one merged cell, here A1:B1. The text
        // is set on the first of them only.
        body->cells(1, 1)->setMergeID(1);
        body->cells(2, 1)->setMergeID(1);
        for (int r = 2; r < 5; ++r) {
            body->cells(1, r)->setValue(QStringLiteral("Line %1").arg(r - 1));
            body->cells(1, r)->setDataType(rdtString);
            // The value tells page and row apart: row 4 of the second page holds 2 * 1000 + 4 =
            // 2004, the number the test looks for in B4 of the second sheet.
            body->cells(2, r)->setValue(QString::number((n + 1) * 1000 + r));
            body->cells(2, r)->setDataType(rdtInteger);
            body->cells(2, r)->cellFormat()->setBottomLineWidth(1);
        }
    }
}

} // namespace krtexport_engine_test

using namespace krtexport_engine_test;

TEST(ReportExporterThroughEngine, WorkbookOpensInOpenpyxlAndLibreOfficeAndPdfInPoppler)
{
    guiApp();
    ASSERT_NE(engine(), nullptr);
    QTemporaryDir dir;
    Held<IKRTPageContainer> pages(engine()->createPageContainer());
    fill(pages.p);
    Held<IKRTPageExporter> exporter(engine()->createPageExporter());
    ASSERT_NE(exporter.p, nullptr);
    exporter->setPageContainer(pages.p);
    // Two references are added here, one by the getter and one by the holder. The holder's
    // destructor returns only its own, so the getter's has to be released by hand.
    Held<IKRTPageContainer> held(exporter->pageContainer());
    EXPECT_EQ(held.p, pages.p);
    if (held.p)
        held.p->Release(); // the getter's own reference

    // With option=multi each page gets a sheet of its own, so the two pages must give two sheets.
    const QString book = dir.filePath(QStringLiteral("orders.xlsx"));
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=excelwriter;type=new;option=multi;path=%1").arg(book)));
    int code = 0;
    // The script prints the sheet names and then, from the second sheet, the merged ranges, A1 and
    // B4. Looking at the second sheet shows that a later page is written in full too.
    const QString read = run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import openpyxl,sys\nb=openpyxl.load_workbook(sys.argv[1])\n"
                                             "print(b.sheetnames, [str(m) for m in b.worksheets[1].merged_cells.ranges], b.worksheets[1]['A1'].value, b.worksheets[1]['B4'].value)"),
                              book},
                             &code);
    EXPECT_EQ(code, 0) << qPrintable(read);
    EXPECT_EQ(read.trimmed(), QString::fromUtf8("['订单', '订单2'] ['A1:B1'] 订单 2 2004"));
    // The profile folder inside the temporary directory keeps this run apart from any other
    // LibreOffice profile or running instance. The result takes the name of the input, so it is
    // lo-out/orders.pdf.
    const QString converted = run(QStringLiteral("soffice"),
                                  {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo")), QStringLiteral("--headless"),
                                   QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.filePath(QStringLiteral("lo-out")), book},
                                  &code);
    EXPECT_EQ(code, 0) << qPrintable(converted);
    // The size is 0 for a missing file as well, so this also catches a conversion that ends with
    // code 0 but writes nothing.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("lo-out/orders.pdf"))).size() > 0) << qPrintable(converted);

    const QString pdf = dir.filePath(QStringLiteral("orders.pdf"));
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(pdf)));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &code);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842")))) << qPrintable(info);
    // Only the exit code counts here. qpdf gives a nonzero one for warnings as well as errors, so
    // 0 means that it found nothing to report.
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
    EXPECT_EQ(code, 0);
}

TEST(ReportExportOrdersLines, PagesBecomeAWorkbookAPdfAndOneSinglePageSheet)
{
    guiApp();
    ASSERT_NE(engine(), nullptr);
    KComPtr<IKRTMetaData> meta{engine()->createMetaData(ritTable)};
    KComPtr<IKRTDataStore> store{engine()->createDataStore()};
    KComPtr<IKRTParameters> params{engine()->createParameters()};
    KComPtr<IKRTPageContainer> pages{engine()->createPageContainer()};
    KComPtr<IKRTPageBuilder> builder{engine()->createPageBuilder()};
    // The template is set before the builder gets it, and all four objects are handed over before
    // execute, which fills the page container that the exporter then reads.
    meta->setXML(krtfixture::ordersLinesReportXml());
    krtfixture::fillOrdersLines(store, 120);
    builder->setMetaData(meta);
    builder->setDataStore(store);
    builder->setParameters(params);
    builder->setPageContainer(pages);
    ASSERT_TRUE(builder->execute(nullptr));
    const int pageCount = pages->pageCount();
    // With a single page the checks on page breaks and repeated headings would show nothing.
    ASSERT_GT(pageCount, 1);
    KComPtr<IKRTPageExporter> exporter{engine()->createPageExporter()};
    exporter->setMetaData(meta);
    exporter->setDataStore(store);
    exporter->setParameters(params);
    exporter->setPageContainer(pages);
    QTemporaryDir dir;
    int code = 0;
    // Takes column B of every row, keeps the numbers and so passes over headings and empty cells.
    // It prints the counts of sheets, row breaks and orders, the sum of the orders and the paper
    // size code.
    const QString read = QStringLiteral(
        "import openpyxl,sys\nb=openpyxl.load_workbook(sys.argv[1])\nws=b.worksheets[0]\n"
        "orders=[r[1] for r in ws.iter_rows(values_only=True) if isinstance(r[1], (int, float))]\n"
        "print(len(b.sheetnames), len(ws.row_breaks.brk), len(orders), sum(orders), ws.page_setup.paperSize)");

    const QString book = dir.filePath(QStringLiteral("orders.xlsx"));
    // Without an option all pages go onto one sheet. Orders 1 to 120 add up to 120 * 121 / 2 =
    // 7260, so count and sum together show that no order is lost or doubled. Paper size 9 is A4.
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=excelwriter;type=new;path=%1").arg(book)));
    // Every order once, a break after every page.
    EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), read, book}, &code).trimmed(),
              QStringLiteral("1 %1 120 7260 9").arg(pageCount));
    const QString converted = run(QStringLiteral("soffice"),
                                  {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo")), QStringLiteral("--headless"),
                                   QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.filePath(QStringLiteral("lo-out")), book},
                                  &code);
    EXPECT_EQ(code, 0) << qPrintable(converted);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("lo-out/orders.pdf"))).size(), 0) << qPrintable(converted);

    // With option=single the sheet has the same orders and the same sum but not one row break, so
    // the pages run on as a single long one.
    const QString single = dir.filePath(QStringLiteral("single.xlsx"));
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=excelwriter;type=new;option=single;path=%1").arg(single)));
    EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), read, single}, &code).trimmed(), QStringLiteral("1 0 120 7260 9"));

    const QString pdf = dir.filePath(QStringLiteral("orders.pdf"));
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(pdf)));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &code);
    // The word boundary keeps a count such as 4 from matching 40.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pageCount)))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842")))) << qPrintable(info);
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
    EXPECT_EQ(code, 0);
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &code);
    // pdfimages prints two heading lines and then a line for each image, so this expects exactly
    // one picture on every page.
    EXPECT_EQ(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2 + pageCount) << qPrintable(images);
    // Over each page's picture its texts, for a reader to search and copy: the heading repeated on
    // every page, and each of the 120 orders.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &code);
    EXPECT_EQ(code, 0);
    // The boundaries match the word Order alone and not Orders, so the count equals the number of
    // pages only if the heading stands once on each.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bOrder\\b"))), pageCount) << qPrintable(text);
    // Split into whole words, so that order 1 is not found inside 12 or 120.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int order = 1; order <= 120; ++order)
        EXPECT_TRUE(words.contains(QString::number(order))) << order;
}

// The orders report with a page footer of page macros: a text built from @PageIndex (with an "&",
// which the fields must not take for a code), a constant holding the marked macros and one built
// from both numbers.
TEST(ReportPageMacrosInWorkbooks, FooterMacrosBecomePageFieldsInBothKinds)
{
    guiApp();
    ASSERT_NE(engine(), nullptr);
    QString xml = krtfixture::ordersLinesReportXml();
    const QString cell = QStringLiteral("<Cell Col=\"%1\" Row=\"1\" DataType=\"1\" Value=\"%2\"/>");
    // The replacements below work on exact text and would quietly change nothing if the fixture
    // wrote these cells differently, so their presence is checked first.
    for (const auto &c : {std::make_pair(1, "@PageIndex"), std::make_pair(2, ""), std::make_pair(3, "")})
        ASSERT_TRUE(xml.contains(cell.arg(c.first).arg(QLatin1String(c.second))));
    // IntToStr is needed because + does not join a text and a number; without it the cell would
    // not compile. The &amp; is XML escaping, so the cell shows a plain R&D.
    xml.replace(cell.arg(1).arg(QStringLiteral("@PageIndex")), cell.arg(1).arg(QStringLiteral("'R&amp;D page '+IntToStr(@PageIndex)")));
    // The macros are part of a quoted constant here, so the builder leaves the marks in the cell's
    // value instead of putting numbers in.
    xml.replace(cell.arg(2).arg(QString()), cell.arg(2).arg(QString::fromUtf8("'♫页数♫ of ♫总页数♫'")));
    xml.replace(cell.arg(3).arg(QString()), cell.arg(3).arg(QStringLiteral("IntToStr(@PageIndex)+'/'+IntToStr(@PageCount)")));
    KComPtr<IKRTMetaData> meta{engine()->createMetaData(ritTable)};
    KComPtr<IKRTDataStore> store{engine()->createDataStore()};
    KComPtr<IKRTParameters> params{engine()->createParameters()};
    KComPtr<IKRTPageContainer> pages{engine()->createPageContainer()};
    KComPtr<IKRTPageBuilder> builder{engine()->createPageBuilder()};
    meta->setXML(xml);
    krtfixture::fillOrdersLines(store, 120);
    builder->setMetaData(meta);
    builder->setDataStore(store);
    builder->setParameters(params);
    builder->setPageContainer(pages);
    ASSERT_TRUE(builder->execute(nullptr));
    const int pageCount = pages->pageCount();
    // The second page is looked at below, both in the page container and in the workbook with one
    // sheet a page.
    ASSERT_GT(pageCount, 1);
    // Every page shows its own number, from 1, and the count.
    for (int k = 0; k < pageCount; ++k) {
        // Grid 1 of a page is the footer. The index k starts at 0 and the printed number at 1, so
        // page k shows k + 1.
        IKRTPrevMatrix *footer = pages->pages(k)->grids(1);
        EXPECT_EQ(footer->cells(1, 1)->value(), QStringLiteral("R&D page %1").arg(k + 1));
        EXPECT_EQ(footer->cells(3, 1)->value(), QStringLiteral("%1/%2").arg(k + 1).arg(pageCount));
        // Cells 1 and 3 already hold finished numbers, yet the flag is set on them as on the cell
        // with the marks. The workbooks with a single sheet must show page fields in all three
        // places.
        EXPECT_TRUE(footer->cells(1, 1)->includePageMacro() && footer->cells(2, 1)->includePageMacro() && footer->cells(3, 1)->includePageMacro());
    }
    KComPtr<IKRTPageExporter> exporter{engine()->createPageExporter()};
    // The page container is all the exporter gets, so the fields must come from the pages alone,
    // without template, data or parameters.
    exporter->setPageContainer(pages);
    QTemporaryDir dir;
    int code = 0;
    const QString xls = dir.filePath(QStringLiteral("macros.xls")), xlsx = dir.filePath(QStringLiteral("macros.xlsx"));
    const QString multi = dir.filePath(QStringLiteral("multi.xls"));
    // The provider is the same for both kinds of workbook; the ending of the path chooses between
    // the binary xls and the xlsx format.
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=excelwriter;type=new;path=%1").arg(xls)));
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=excelwriter;type=new;path=%1").arg(xlsx)));
    ASSERT_TRUE(exporter->execute(QStringLiteral("provider=excelwriter;type=new;option=multi;path=%1").arg(multi)));
    // The export leaves the pages as they were.
    EXPECT_EQ(pages->pages(0)->grids(1)->cells(2, 1)->value(), QString::fromUtf8("♫页数♫ of ♫总页数♫"));
    EXPECT_EQ(pages->pages(1)->grids(1)->cells(1, 1)->value(), QStringLiteral("R&D page 2"));

    // Footers without their font codes: the xls ones from the workbook stream's records (xlrd
    // reads no footers), the xlsx one through openpyxl.
    const QString footers = QStringLiteral(
        "import xlrd.compdoc, re, struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "stream = xlrd.compdoc.CompDoc(data, logfile=sys.stdout).get_named_stream('Workbook')\n"
        "pos, out = 0, []\n"
        "while pos + 4 <= len(stream):\n"
        "    t, n = struct.unpack('<HH', stream[pos:pos + 4])\n"
        "    if t == 0x15:\n"
        "        body = stream[pos + 4:pos + 4 + n]\n"
        "        m, wide = struct.unpack('<HB', body[:3])\n"
        "        out.append(body[3:3 + 2 * m].decode('utf-16-le') if wide & 1 else body[3:3 + m].decode('latin-1'))\n"
        "    pos += 4 + n\n"
        "print(len(out), '|'.join(re.sub(r'&\"[^\"]*\"|&\\d+ ?', '', f) for f in sorted(set(out), key=out.index)[:2]))\n");
    // &L, &C and &R start the left, middle and right part, &P is the page number and &N the page
    // count. The ampersand of the text has to be doubled, since a single one in R&D would make &D,
    // the code for the date.
    const QString fields = QStringLiteral("&LR&&D page &P&C&P of &N&R&P/&N");
    // All pages share one sheet and so one footer, which is why the numbers have to be fields: a
    // fixed text would show the same page number everywhere.
    EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), footers, xls}, &code).trimmed(), QStringLiteral("1 ") + fields);
    // One sheet a page keeps each page's own numbers.
    EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), footers, multi}, &code).trimmed(),
              QStringLiteral("%1 &LR&&D page 1&C1 of %2&R1/%2|&LR&&D page 2&C2 of %2&R2/%2").arg(pageCount).arg(pageCount));
    // openpyxl hands out the three parts without their letters, so the script puts these back to
    // make the result comparable with the text expected of the xls file. Size codes left in the
    // text are removed afterwards.
    const QString openpyxlFooter = QStringLiteral(
        "import openpyxl, sys\n"
        "f = openpyxl.load_workbook(sys.argv[1]).worksheets[0].oddFooter\n"
        "print('&L' + f.left.text + '&C' + f.center.text + '&R' + f.right.text)\n");
    EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), openpyxlFooter, xlsx}, &code).trimmed().remove(QRegularExpression(QStringLiteral("&\\d+ ?"))),
              fields);
    // LibreOffice reads the binary book's fields as fields: its own xlsx of it says the same.
    const QString lo = dir.filePath(QStringLiteral("lo-out"));
    const QString said = run(QStringLiteral("soffice"),
                             {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo")), QStringLiteral("--headless"),
                              QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), lo, xls},
                             &code);
    // Stops the test here on failure, as the last check reads the file this conversion writes.
    ASSERT_EQ(code, 0) << qPrintable(said);
    EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), openpyxlFooter, QDir(lo).filePath(QStringLiteral("macros.xlsx"))}, &code)
                  .trimmed()
                  .remove(QRegularExpression(QStringLiteral("&\\d+ ?"))),
              fields);
}
