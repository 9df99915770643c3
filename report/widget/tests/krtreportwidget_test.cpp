// The report widget over the real engines: documents, data, building, watermarks, navigation,
// zoom, page layouts, the pattern view, printing ranges and export.
#include "krterrors.h"
#include "krtextendtableview.h"
#include "krtpreviewevents.h"
#include "krtreportbuilder.h"
#include "krtwidgettestkit.h"
#include "kvncommon/kvncommonfuncs.h"
#include "ktb/ktb.h"
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace krtreportwidget_test {

using namespace krtwidgettestkit;

// The application comes before the first widget.
struct AppFirst {
    // Base classes are constructed in the order they are listed, so as the first base of Widget
    // this runs before the KRTReportWidget constructor. Qt aborts the program when a QWidget is
    // made before the QApplication.
    AppFirst() { app(); }
};

// Opens the protected builder for the tests.
struct Widget : AppFirst, KRTReportWidget {
    using KRTReportWidget::doPreview;
};

// A widget showing the Orders/Lines report with the given number of orders.
struct Report {
    // The pages are built by the last call from the template and the data, so both must be set
    // before it. The fixed size keeps results that depend on the widget's size, such as fitted
    // zoom, the same from run to run.
    explicit Report(int orders = threePages)
    {
        w.resize(900, 700);
        w.loadMetaData(krtfixture::ordersLinesReportXml());
        // The qualified name is needed: the parameter hides the kit's function of the same name.
        w.setDataStore(krtwidgettestkit::orders(orders));
        w.previewReport();
    }
    int pages() { return w.pageContainer().pageCount(); }
    Widget w;
};

// A file that cannot be opened gives a null string and no error, so a missing file shows up only
// in what the caller checks next.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Before the first build there is no preview, and every command a toolbar could send must cope
// with that. The calls are made in a row on one widget, so none of them may create a preview for
// the next to find.
TEST(KrtReportWidget, FreshWidgetPaging)
{
    Widget w;
    SignalLog log(w);
    EXPECT_TRUE(w.preview().isNull());
    // Layouts, zoom and moves before the first build touch no preview and say nothing.
    w.singlePage();
    w.doublePage();
    w.zoomTo(150);
    w.zoomFullPage();
    w.setZoomScale(QStringLiteral("80"));
    w.nextPage();
    w.prePage();
    w.firstPage();
    w.lastPage();
    w.setPageIndex(QStringLiteral("2"));
    w.printPattern();
    w.print();
    EXPECT_TRUE(log.take().isEmpty());
    // Without pages the widget stands at both ends at once, which rules out a move in either
    // direction.
    EXPECT_TRUE(w.isFirstPage());
    EXPECT_TRUE(w.isLastPage());
    EXPECT_FALSE(w.createExport());
    // With neither template nor data the build is refused by its return value, and it leaves no
    // builder behind.
    EXPECT_FALSE(w.doPreview(KRTParameters()));
    EXPECT_TRUE(w.pageBuilder().isNull());
}

TEST(KrtReportWidget, NewReportIsEmptyAndShown)
{
    Widget w;
    SignalLog log(w);
    w.newReport();
    ASSERT_FALSE(w.metaData().isNull());
    ASSERT_FALSE(w.dataStore().isNull());
    EXPECT_EQ(w.dataStore().count(), 0);
    EXPECT_EQ(w.metaData().waterMark().text(), QString());
    ASSERT_FALSE(w.preview().isNull());
    // toWidget() does not return a QWidget pointer, hence the cast; the parent check shows that
    // the preview was placed inside this widget.
    EXPECT_EQ(reinterpret_cast<QWidget *>(w.preview().toWidget())->parentWidget(), &w);
    EXPECT_TRUE(w.isNewReport());
    EXPECT_FALSE(w.openedFromBundle());
    EXPECT_FALSE(w.pageBuilder().isNull());
    // The signals number pages from 1, while the preview's own index starts at 0. An empty report
    // announces both directions as closed.
    EXPECT_EQ(log.last(4), (QStringList{"pre:0", "next:0", "page:1", "zoom:100"}));
    // A new report has no data source, yet it builds: an empty store is enough, a null one is not.
    EXPECT_TRUE(w.doPreview(KRTParameters()));
}

// A cancelled dialog must leave the report alone. The two calls report it differently: openFile
// gives an empty string that is not null, saveAsFile a null one, so a caller testing isNull()
// would miss a cancelled open.
TEST(KrtReportWidget, OpenAndSaveDialogsCancelled)
{
    Answers answers;
    Report r;
    const KRTMetaData before = r.w.metaData();
    const KRTDataStore store = r.w.dataStore();
    const QString opened = r.w.openFile();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(opened.isNull());
    EXPECT_TRUE(r.w.saveAsFile().isNull());
    EXPECT_EQ(answers.fileTitles, (QStringList{"Open File|KRT Files (*.xrf)", "Save File|KRT Files (*.xrf)"}));
    // The interface pointers are compared, so this asks for the same objects and not for equal
    // copies.
    EXPECT_EQ(static_cast<IKRTMetaData *>(r.w.metaData()), static_cast<IKRTMetaData *>(before));
    EXPECT_EQ(static_cast<IKRTDataStore *>(r.w.dataStore()), static_cast<IKRTDataStore *>(store));
}

// The same file is read in two ways. doOpenXrfFile replaces the template and keeps the data store
// and the page container, and the report does not count as opened from a bundle; openFile takes
// the template and the data and builds the pages.
TEST(KrtReportWidget, BundleOpensWithDataAndXrfOpenTakesOnlyTheTemplate)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("orders.xrf"));
    Answers answers;
    {
        Report r;
        r.w.metaData().setName(QStringLiteral("Bundled"));
        answers.paths << bundle;
        EXPECT_EQ(r.w.saveAsFile(), bundle);
    }
    Report other(5);
    const KRTDataStore store = other.w.dataStore();
    const KRTPageContainer pages = other.w.pageContainer();
    other.w.doOpenXrfFile(bundle);
    // The name was set just before the bundle was saved, so it proves that the template came from
    // the file.
    EXPECT_EQ(other.w.metaData().name(), QStringLiteral("Bundled"));
    EXPECT_EQ(static_cast<IKRTDataStore *>(other.w.dataStore()), static_cast<IKRTDataStore *>(store));
    EXPECT_EQ(static_cast<IKRTPageContainer *>(other.w.pageContainer()), static_cast<IKRTPageContainer *>(pages));
    EXPECT_FALSE(other.w.openedFromBundle());

    answers.paths << bundle;
    EXPECT_EQ(other.w.openFile(), bundle);
    EXPECT_TRUE(other.w.openedFromBundle());
    EXPECT_FALSE(other.w.isNewReport());
    // This is the record count of the report that wrote the bundle, so the data came along with
    // the template.
    EXPECT_EQ(other.w.dataStore().items(0).recordCount(), threePages);
    EXPECT_EQ(other.w.pageContainer().pageCount(), 3);
}

// Without host parameters a save leaves the template's value alone. With them, the host's value
// replaces it in the live template as well as in the file: 2020 becomes 2026 in both.
TEST(KrtReportWidget, SaveCopiesHostParameterValuesOnlyWhenSet)
{
    QTemporaryDir dir;
    Report r;
    r.w.metaData().metaParameters().add(QStringLiteral("Year"), rdtInteger).setAsVariant(2020);
    r.w.saveFile(dir.filePath(QStringLiteral("a.xrf")));
    EXPECT_EQ(r.w.metaData().metaParameters().item(0).asVariant().toInt(), 2020);

    KRTParameters host = krtEngine().createParameters();
    host.add(QStringLiteral("Year"), rdtInteger).setAsVariant(2026);
    r.w.setParameters(host);
    const QString saved = dir.filePath(QStringLiteral("b.xrf"));
    r.w.saveFile(saved);
    EXPECT_EQ(r.w.metaData().metaParameters().item(0).asVariant().toInt(), 2026);
    // A separate builder reads the file, so the check does not lean on the template in memory,
    // which the save has changed too.
    CKRTReportBuilder reread;
    reread.loadFromFile(saved);
    EXPECT_EQ(reread.params().item(0).asVariant().toInt(), 2026);
}

// The widget's host parameters win over those given to doPreview, which win over the template's
// own. The steps add one level at a time, so each assertion shows the new level beating the one
// below it.
TEST(KrtReportWidget, BuildTakesHostThenGivenThenTemplateParameters)
{
    Report r;
    const KRTParameters own = r.w.metaData().metaParameters();
    const KRTParameters given = krtEngine().createParameters();
    const KRTParameters host = krtEngine().createParameters();
    // Asks for the page builder anew on each call, so it always sees the parameters of the latest
    // build.
    auto used = [&] { return static_cast<IKRTParameters *>(r.w.pageBuilder().parameters()); };
    ASSERT_TRUE(r.w.doPreview(KRTParameters()));
    EXPECT_EQ(used(), static_cast<IKRTParameters *>(own));
    ASSERT_TRUE(r.w.doPreview(given));
    EXPECT_EQ(used(), static_cast<IKRTParameters *>(given));
    r.w.setParameters(host);
    // The same given parameters as in the build before; only the host's being set changes the
    // outcome.
    ASSERT_TRUE(r.w.doPreview(given));
    EXPECT_EQ(used(), static_cast<IKRTParameters *>(host));
}

TEST(KrtReportWidget, EmptyTextsLoadTheDemoFiles)
{
    Widget w;
    w.resize(900, 700);
    // The data text comes first and the template second; empty strings select the demo files for
    // both.
    w.preview(QString(), QString());
    ASSERT_EQ(w.dataStore().count(), 1);
    EXPECT_EQ(w.dataStore().items(0).name(), QStringLiteral("Materials"));
    EXPECT_EQ(w.dataStore().items(0).recordCount(), 5);
    // The grid's column 0, the table's own column 1, then the five columns of the data.
    EXPECT_EQ(w.metaData().detailBand().designMatrix().colCount(), 7);
    EXPECT_EQ(w.pageContainer().pageCount(), 1);
    // The demo files are installed beside the programs.
    EXPECT_TRUE(QFileInfo::exists(exePath() + QStringLiteral("JsonDemo.xml")));
    EXPECT_TRUE(QFileInfo::exists(exePath() + QStringLiteral("JsonDemo.Json")));
}

// A missing path is treated in two ways: createMetaData and createDataStore quietly give an empty
// object, while createJsonDataStore raises an error.
TEST(KrtReportWidget, MissingPathsLeaveEmptyObjectsAndMissingJsonRaises)
{
    Widget w;
    const QString missing = QDir::temp().filePath(QStringLiteral("krt-widget-missing.json"));
    w.createMetaData(missing);
    ASSERT_FALSE(w.metaData().isNull());
    // The row count is compared with that of a newly made grid template, so the test does not fix
    // how many rows such a template has.
    EXPECT_EQ(w.metaData().detailBand().designMatrix().rowCount(), krtEngine().createMetaData(ritGrid).detailBand().designMatrix().rowCount());
    w.createDataStore(missing);
    ASSERT_FALSE(w.dataStore().isNull());
    EXPECT_EQ(w.dataStore().count(), 0);

    // Filled first, so that the count of 0 at the end shows the failed load emptied the store;
    // without this it would have been empty anyway.
    w.setDataStore(krtwidgettestkit::orders(3));
    try {
        w.createJsonDataStore(missing);
        // Reached only if nothing was thrown, which would otherwise let the test pass unnoticed.
        FAIL() << "no error";
    } catch (const KRTException &e) {
        EXPECT_EQ(e.code(), -1);
        EXPECT_EQ(e.message(), QStringLiteral("File %1 Not Exist").arg(missing));
    }
    ASSERT_FALSE(w.dataStore().isNull());
    EXPECT_EQ(w.dataStore().count(), 0);
}

// The data store is a flat list: all tables of the first database, then all of the second. With
// three tables in each, table 2 of the second database lands at index 1 * 3 + 2 = 5.
TEST(KrtReportWidget, ModelFileGivesEveryTableInDatabaseThenTableOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two-by-three.ktb"));
    {
        KTBModel model = ktbEngine().createModel(false);
        model.setMode(mDesign);
        for (const QString &db : {QStringLiteral("First"), QStringLiteral("Second")}) {
            KTBDatabase database = model.New(db);
            model.add(database);
            for (int t = 0; t < 3; ++t) {
                KTBTable table = database.tables().New(tkNormalTable);
                table.setName(db + QString::number(t));
                KTBFieldSchema id = table.tableSchema().fieldSchemas().add(fkPrimaryKey);
                id.setFieldName(QStringLiteral("ID"));
                id.setDataType(dtLongInt);
                database.tables().add(table);
            }
        }
        model.setMode(mLoading);
        // Records go into the very last table alone, so the count at index 5 also proves that a
        // source reads the rows of its own table.
        KTBTable last = model.findTable(QStringLiteral("Second"), QStringLiteral("Second2"));
        for (int i = 0; i < 2; ++i)
            last.append(last.newRecord());
        model.setMode(mOperating);
        KTBModelPersistent(model).saveAs(path, ffEnciphered);
    }
    Widget w;
    w.createDataStore(path);
    QStringList names;
    for (int i = 0; i < w.dataStore().count(); ++i)
        names << w.dataStore().items(i).name();
    EXPECT_EQ(names, (QStringList{"First0", "First1", "First2", "Second0", "Second1", "Second2"}));
    EXPECT_EQ(w.dataStore().items(5).recordCount(), 2);
}

// The template is replaced before the data are parsed, so a failure in the data does not bring the
// old template back.
TEST(KrtReportWidget, PreviewReadsTheTemplateBeforeTheData)
{
    Report r;
    const KRTMetaData before = r.w.metaData();
    const QString xml = krtfixture::ordersLinesReportXml();
    // The data fail: the template read first stays replaced.
    EXPECT_THROW(r.w.preview(QStringLiteral("{not json"), xml), KVNException);
    // The text is the one this report was already showing, so only the identity of the object
    // tells a replaced template from a kept one.
    EXPECT_NE(static_cast<IKRTMetaData *>(r.w.metaData()), static_cast<IKRTMetaData *>(before));
    EXPECT_EQ(r.w.metaData().detailBand().designMatrix().colCount(), 5);
    // The old orders are gone too: a failed data load ends with an empty store.
    EXPECT_EQ(r.w.dataStore().count(), 0);
}

// A failed bundle leaves the template and the data store null, not as they were. Building is then
// refused until newReport or another load sets them again.
TEST(KrtReportWidget, CorruptBundleRaisesAndTheWidgetStaysUsable)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.xrf"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes start with the zip signature and go on with plain text, so the file looks like an
    // archive at its start but cannot be read as one.
    f.write("PK\x03\x04 not a bundle at all");
    // Closing flushes the bytes to disk before the widget opens the file by its path.
    f.close();
    Report r;
    EXPECT_THROW(r.w.doOpenFile(bad), KVNException);
    EXPECT_TRUE(r.w.metaData().isNull());
    EXPECT_TRUE(r.w.dataStore().isNull());
    EXPECT_FALSE(r.w.doPreview(KRTParameters()));
    r.w.newReport();
    EXPECT_TRUE(r.w.isNewReport());
    EXPECT_EQ(r.w.dataStore().count(), 0);
    // An absent bundle raises as well, unlike an absent template file given to createMetaData.
    EXPECT_THROW(r.w.doOpenFile(dir.filePath(QStringLiteral("absent.xrf"))), KVNException);
}

// The page widget's picture: red where a red watermark shows through.
Tint watermarkTint(Widget &w)
{
    // The page is laid out and painted only once the window is shown and its events have run, so
    // both come before the grab.
    w.show();
    QApplication::processEvents();
    return tintOf(reinterpret_cast<QWidget *>(w.preview().toWidget())->grab().toImage());
}

// The colour is stored as 0xAARRGGBB, so opaque red is 0xFFFF0000. If red and blue were swapped
// anywhere on the way it would turn into 0xFF0000FF, which is why each route checks for red pixels
// and for the absence of blue.
TEST(KrtReportWidget, WatermarkStaysRed)
{
    QTemporaryDir dir;
    Report r;
    r.w.setTextWatermark(QStringLiteral("DRAFT"), QStringLiteral("Simsun"), 120, QColor(Qt::red), 45, 80);
    EXPECT_EQ(r.w.metaData().waterMark().fontColor(), 0xFFFF0000u);
    // The watermark is set on a report whose pages are already built; the refresh comes before the
    // picture is taken.
    r.w.refreshWidget();
    const Tint shown = watermarkTint(r.w);
    EXPECT_GT(shown.red, 500);
    EXPECT_EQ(shown.blue, 0);

    // A template file and the same in XML text.
    const QString file = dir.filePath(QStringLiteral("marked.xml"));
    r.w.metaData().saveToFile(file);
    // Each route loads the same saved template into a new widget, once by path and once as text,
    // so a fault names the reader it belongs to.
    struct Route {
        const char *name;
        std::function<void(Widget &)> load;
    };
    const Route routes[] = {
        {"template file", [&](Widget &w) { w.createMetaData(file); }},
        {"template text", [&](Widget &w) { w.loadMetaData(readAll(file)); }},
    };
    for (const Route &route : routes) {
        Widget w;
        w.resize(900, 700);
        route.load(w);
        EXPECT_EQ(w.metaData().waterMark().fontColor(), 0xFFFF0000u) << route.name;
        // A template carries no data, so the store must be set before the pages can be built; the
        // bundle below brings its own.
        w.setDataStore(krtwidgettestkit::orders(threePages));
        w.previewReport();
        const Tint t = watermarkTint(w);
        EXPECT_GT(t.red, 500) << route.name;
        EXPECT_EQ(t.blue, 0) << route.name;
    }

    // A bundle round trip.
    const QString bundle = dir.filePath(QStringLiteral("marked.xrf"));
    r.w.saveFile(bundle);
    Widget w;
    w.resize(900, 700);
    w.doOpenFile(bundle);
    EXPECT_EQ(w.metaData().waterMark().fontColor(), 0xFFFF0000u);
    const Tint t = watermarkTint(w);
    EXPECT_GT(t.red, 500);
    EXPECT_EQ(t.blue, 0);
}

// A picture that cannot be read leaves the watermark's image empty and raises no error. A readable
// one is stored as text: a class name, a semicolon, the path, an equals sign, and then the
// picture.
TEST(KrtReportWidget, ImageWatermarkTakesThePictureTextOnlyForAReadableFile)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("mark.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels until it is filled.
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    Report r;
    r.w.setImageWatermark(dir.filePath(QStringLiteral("none.png")), psTile, 30);
    EXPECT_TRUE(r.w.metaData().waterMark().backImage().isEmpty());
    r.w.setImageWatermark(png, psTile, 30);
    const QString picture = r.w.metaData().waterMark().backImage();
    EXPECT_TRUE(picture.startsWith(QStringLiteral("TPngImage;") + png + QLatin1Char('='))) << picture.left(80).toStdString();
    EXPECT_EQ(r.w.metaData().waterMark().backImageOpacity(), 30);
    EXPECT_EQ(r.w.metaData().waterMark().backImagePictureStyle(), psTile);
}

// The page signal carries the number that was asked for, even past the end: with three pages, "7"
// is announced as page 7, with next closed and previous open as on the last page. Text that is no
// number leads to page 1.
TEST(KrtReportWidget, NavigationSignalsCarryTheAskedPage)
{
    Report r;
    ASSERT_EQ(r.pages(), 3);
    SignalLog log(r.w);
    r.w.setPageIndex(QStringLiteral("7"));
    EXPECT_EQ(log.last(3), (QStringList{"next:0", "pre:1", "page:7"}));
    r.w.setPageIndex(QStringLiteral("x"));
    EXPECT_EQ(log.last(3), (QStringList{"next:1", "pre:0", "page:1"}));
    r.w.nextPage();
    EXPECT_EQ(log.last(3), (QStringList{"next:1", "pre:1", "page:2"}));
    r.w.lastPage();
    // The order of the two flags depends on the move: lastPage sends next before pre, firstPage
    // and prePage the other way round. The lists pin that order too.
    EXPECT_EQ(log.last(3), (QStringList{"next:0", "pre:1", "page:3"}));
    r.w.prePage();
    EXPECT_EQ(log.last(3), (QStringList{"pre:1", "next:1", "page:2"}));
    r.w.firstPage();
    EXPECT_EQ(log.last(3), (QStringList{"pre:0", "next:1", "page:1"}));
    EXPECT_TRUE(r.w.isFirstPage());
    // The argument counts from 0, so 4 is announced as page 5. The two flags still describe the
    // first page, where the preview stands.
    r.w.curPageIndex(4);
    EXPECT_EQ(log.last(3), (QStringList{"pre:0", "next:1", "page:5"}));
    r.w.curZoomScale(55);
    EXPECT_EQ(log.last(1), (QStringList{"zoom:55"}));
}

// The scale in the signal and the scale of the preview must agree. Empty text and text that is no
// number both mean 100.
TEST(KrtReportWidget, ZoomEmitsTheAskedScale)
{
    Report r;
    SignalLog log(r.w);
    struct Case {
        std::function<void()> zoom;
        int scale;
    };
    const Case cases[] = {{[&] { r.w.setZoomScale(QStringLiteral("150")); }, 150},
                          {[&] { r.w.setZoomScale(QString()); }, 100},
                          {[&] { r.w.setZoomScale(QStringLiteral("x")); }, 100},
                          {[&] { r.w.zoomTo(60); }, 60}};
    for (const Case &c : cases) {
        c.zoom();
        EXPECT_EQ(r.w.preview().scale(), c.scale);
        EXPECT_EQ(log.last(1), QStringList{QStringLiteral("zoom:%1").arg(c.scale)});
    }
    // The full page scale depends on the widget's size, so the signal is compared with the preview
    // and not with a fixed number.
    r.w.zoomFullPage();
    EXPECT_EQ(log.last(1), QStringList{QStringLiteral("zoom:%1").arg(r.w.preview().scale())});
    // The last case left the scale at 60; a different value shows that the call really changed it.
    EXPECT_NE(r.w.preview().scale(), 60);
}

// Each layout sends two zoom signals, first 100 and then the fitted scale. The expected fit is
// worked out on a separate report by driving its preview directly.
TEST(KrtReportWidget, PageLayoutsZoomTo100ThenFit)
{
    // The width handed to a page pair: (width - 110) / 2, 400 for 910 and 911 pixels.
    int fitted = 0;
    {
        Report probe;
        probe.w.preview().setDoubleDispaly(true);
        probe.w.preview().zoomTo(100);
        probe.w.preview().setFitWidthForDoubleDisplay(400);
        fitted = probe.w.preview().scale();
        // If the fit were 100 too, the two signals could not be told apart and the check below
        // would prove little.
        ASSERT_NE(fitted, 100);
    }
    // The odd width pins the integer division: (911 - 110) / 2 drops the half and gives 400, the
    // same as for 910.
    for (int width : {910, 911}) {
        Report r;
        r.w.resize(width, 700);
        SignalLog log(r.w);
        r.w.doublePage();
        EXPECT_TRUE(r.w.preview().doubleDisplay()) << width;
        EXPECT_EQ(log.last(2, QStringLiteral("zoom")), (QStringList{"zoom:100", QStringLiteral("zoom:%1").arg(fitted)})) << width;
        r.w.singlePage();
        EXPECT_FALSE(r.w.preview().doubleDisplay());
        EXPECT_EQ(log.last(2, QStringLiteral("zoom")), (QStringList{"zoom:100", "zoom:100"})) << width;
    }
}

// Pages are checked by their pictures: a full print is made first, and each page of a range must
// equal the page with that number in it. For 4 to 9 on five pages, the first printed page is
// compared with page 4 and the second with page 5.
TEST(KrtReportWidget, PrintRangesChooseThePages)
{
    QTemporaryDir dir;
    Report r(fivePages);
    ASSERT_EQ(r.pages(), 5);
    // A from of 0 leaves the dialog without a range and prints all pages. The last argument
    // chooses between pages painted by the preview and pictures of the page widgets.
    auto printRange = [&](const QString &name, int from, int to, bool custom) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(name);
        printer.setOutputFileName(path);
        // Declared after the printer so that it is destroyed first, since it holds a pointer to
        // it.
        QPrintDialog dialog(&printer);
        if (from > 0) {
            dialog.setPrintRange(QAbstractPrintDialog::PageRange);
            // The limits go past the five real pages, so that a range ending at 9 reaches the
            // widget and the widget has to cut it.
            dialog.setMinMax(1, 9);
            printer.setFromTo(from, to);
        }
        r.w.plotPic(&printer, &dialog, custom);
        return path;
    };
    const QString all = printRange(QStringLiteral("all.pdf"), 0, 0, true);
    ASSERT_EQ(pdfPages(all), 5);
    struct Case {
        int from, to;
        QList<int> pages;
    };
    // A range that starts past the last page prints nothing (the printer itself never holds a
    // first page above its last one).
    const Case cases[] = {{2, 3, {2, 3}}, {4, 9, {4, 5}}, {5, 5, {5}}, {7, 9, {}}};
    for (const Case &c : cases) {
        const QString name = QStringLiteral("range-%1-%2.pdf").arg(c.from).arg(c.to);
        const QString path = printRange(name, c.from, c.to, true);
        if (c.pages.isEmpty()) {
            // No pages means no file at all, not an empty PDF.
            EXPECT_FALSE(QFileInfo::exists(path)) << name.toStdString();
            continue;
        }
        ASSERT_EQ(pdfPages(path), c.pages.size()) << name.toStdString();
        for (int i = 0; i < c.pages.size(); ++i) {
            const QByteArray expected = pdfPicture(all, c.pages[i]);
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(pdfPicture(path, i + 1), expected) << name.toStdString() << " page " << i + 1;
        }
    }
    // The pictures of the page widgets, one printed page each.
    EXPECT_EQ(pdfPages(printRange(QStringLiteral("pictures.pdf"), 4, 9, false)), 2);
}

TEST(KrtReportWidget, PrintFormsReachTheirPrinters)
{
    QTemporaryDir dir;
    Answers answers;
    Report r(fivePages);
    QString printed;
    QList<bool> highResolution;
    // The resolution is noted before the answer is chosen, so a rejected dialog is counted as
    // well. While no output path is set, the dialog is cancelled.
    answers.printAnswer = [&](QPrintDialog *dialog) {
        highResolution << (dialog->printer()->resolution() > 96);
        if (printed.isEmpty())
            return int(QDialog::Rejected);
        dialog->printer()->setOutputFileName(printed);
        return int(QDialog::Accepted);
    };
    r.w.print(); // rejected
    printed = dir.filePath(QStringLiteral("print.pdf"));
    r.w.print();
    EXPECT_EQ(pdfPages(printed), 5);
    // One picture of the whole page widget per page.
    EXPECT_EQ(pdfPictureCount(printed, 1), 1);
    printed = dir.filePath(QStringLiteral("custom.pdf"));
    r.w.printCustomPage();
    EXPECT_EQ(pdfPages(printed), 5);
    // Painted by the preview grid by grid: the body and the page footer, no empty page header.
    EXPECT_EQ(pdfPictureCount(printed, 1), 2);
    // One entry for each of the three dialogs: the rejected print, the accepted print, and the
    // custom print, which runs at screen resolution.
    EXPECT_EQ(highResolution, (QList<bool>{true, true, false}));
    // Two accepted prints, two files: the rejected one left nothing behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // The print preview asks for its pages when it lays them out.
    int previewPages = -1;
    kmodal::setModalAnswerer([&](QWidget *window) {
        if (auto *preview = window->findChild<QPrintPreviewWidget *>()) {
            // Forces the layout here, because pageCount() is read straight afterwards. The
            // starting value of -1 would show that no preview widget was ever found.
            preview->updatePreview();
            previewPages = preview->pageCount();
        }
        return 0;
    });
    r.w.printPreview();
    EXPECT_EQ(previewPages, 5);
}

// Printing starts on the system's default printer where there is one, and the pages reach it;
// PDF only when the user picks a file in the dialog or the system has no printer.
TEST(ReportPrintTarget, PrintingStartsOnTheSystemsPrinterAndOnPdfWithoutOne)
{
    QTemporaryDir dir;
    Report r(fivePages);
    // Where each print form starts: the printer's name, or PDF.
    QStringList targets;
    QString picked; // the PDF file the user picks in the dialog, if any
    // A printer set to native output is named by the system's printer; any other format counts as
    // PDF.
    auto target = [](QPrinter *printer) {
        return printer->outputFormat() == QPrinter::NativeFormat ? printer->printerName() : QStringLiteral("PDF");
    };
    // Serves both kinds of dialog. The preview is only noted and closed, while a print dialog is
    // noted, perhaps given a file, and accepted.
    kmodal::setModalAnswerer([&](QWidget *window) {
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(window)) {
            targets << target(preview->printer());
            return 0;
        }
        auto *dialog = qobject_cast<QPrintDialog *>(window);
        if (!dialog)
            return 0;
        // Noted before the file name is set, because in Qt a name ending in .pdf switches the
        // printer to PDF output. The other way round, the fourth print would be listed as PDF
        // although it started on Office.
        targets << target(dialog->printer());
        if (!picked.isEmpty())
            dialog->printer()->setOutputFileName(picked);
        return int(QDialog::Accepted);
    });
    const QString spool = dir.filePath(QStringLiteral("spool.pdf"));
    {
        // The two printers exist only inside this block, and what is sent to them ends up in the
        // spool file. The last print, after the block, finds no printer.
        SystemPrinters printers(QStringLiteral("Office,Plotter"), spool);
        r.w.print();
        EXPECT_EQ(pdfPages(spool), 5);
        // Removed so that the next page count can only come from the next print.
        QFile::remove(spool);
        r.w.printCustomPage();
        EXPECT_EQ(pdfPages(spool), 5);
        QFile::remove(spool);
        r.w.printPreview();
        picked = dir.filePath(QStringLiteral("picked.pdf"));
        r.w.print();
        EXPECT_EQ(pdfPages(picked), 5);
        // The spool file was deleted after the custom print, so its absence shows that neither the
        // preview nor the print into the picked file sent pages to the printer.
        EXPECT_FALSE(QFileInfo::exists(spool));
    }
    picked = dir.filePath(QStringLiteral("no-printer.pdf"));
    r.w.print();
    EXPECT_EQ(pdfPages(picked), 5);
    // In order: print, custom print, preview, the print with a picked file, and the print without
    // a printer.
    EXPECT_EQ(targets, (QStringList{"Office", "Office", "Office", "Office", "PDF"}));
    // The answerer refers to local variables of this test, so it is taken down before they go out
    // of scope.
    kmodal::setModalAnswerer(nullptr);
}

// Refusal comes as a false return in two cases: a widget with no pages, and a report with pages
// but no target. The second must not leave an exporter behind either.
TEST(KrtReportWidget, ExportNeedsANameAndPagesAndKeepsThePathsLetters)
{
    QTemporaryDir dir;
    Widget w;
    EXPECT_FALSE(w.exportReport(QString()));
    Report r;
    EXPECT_FALSE(r.w.exportReport(QString()));
    EXPECT_TRUE(r.w.pageExporter().isNull());
    // The name has a space and capitals in both stem and ending, so on a case-sensitive file
    // system the file is found only if the path in the parameter text is used exactly as written.
    const QString pdf = dir.filePath(QStringLiteral("Orders Report.PDF"));
    EXPECT_TRUE(r.w.exportReport(QStringLiteral("Provider=PdfWriter; Type=New; path=") + pdf));
    EXPECT_FALSE(r.w.pageExporter().isNull());
    EXPECT_EQ(pdfPages(pdf), 3);
}

// The pattern view and the pages take turns in the same widget. A refresh while the pattern is
// shown must not bring the pages back; printPattern is what ends the mode.
TEST(KrtReportWidget, PatternViewOutlivesRebuildsUntilPagesComeBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.xml"));
    Report r;
    r.w.metaData().saveToFile(file);
    // A child widget reports itself visible only when its window is shown, so the visibility
    // checks below depend on this.
    r.w.show();
    QWidget *pages = reinterpret_cast<QWidget *>(r.w.preview().toWidget());
    r.w.findPattern(file);
    EXPECT_TRUE(r.w.isFindPattern());
    ASSERT_NE(r.w.patternView(), nullptr);
    EXPECT_TRUE(r.w.patternView()->isVisible());
    EXPECT_FALSE(pages->isVisible());
    EXPECT_GT(r.w.patternView()->model()->rowCount(), 0);
    r.w.refreshWidget();
    EXPECT_TRUE(r.w.isFindPattern());
    EXPECT_TRUE(r.w.patternView()->isVisible());
    EXPECT_FALSE(pages->isVisible());
    r.w.printPattern();
    EXPECT_FALSE(r.w.isFindPattern());
    EXPECT_FALSE(r.w.patternView()->isVisible());
    EXPECT_TRUE(pages->isVisible());
    // The grid keeps the template it was expanded from, whatever replaces the widget's.
    r.w.newReport();
    r.w.patternView()->show();
    // Painting makes the grid read its template again after newReport has replaced the widget's,
    // so the view must hold on to that template itself.
    EXPECT_FALSE(r.w.patternView()->grab().isNull());
}

// Counts the preview's notices that it has shown its pages.
struct Shown : IKRTNotifyEvent {
    // The argument is ignored; only the number of calls matters.
    void notify(quintptr) override { ++count; }
    int count = 0;
};

TEST(ReportNewPaper, ARunThatRefillsThePagesShowsThemInThePreview)
{
    Report r;
    ASSERT_EQ(r.pages(), 3);
    KRTPreview preview = r.w.preview();
    Shown shown;
    // The preview is handed the address of a local object, which dies before the report does, so
    // the event is taken off again at the end of the test.
    preview.setOnPreview(&shown);
    // A host runs the widget's builder again over more orders, into the same pages.
    KRTPageBuilder builder = r.w.pageBuilder();
    builder.setDataStore(krtwidgettestkit::orders(fivePages));
    // Cleared and filled again in place: the preview keeps pointing at this same container, and
    // the count of 5 below shows that the three old pages are gone.
    r.w.pageContainer().clear();
    EXPECT_TRUE(builder.execute(KRTExtendMatrix()));
    EXPECT_EQ(shown.count, 1);
    // Still one container, so the run did not add a second one beside it.
    EXPECT_EQ(preview.pageContainers().count(), 1);
    EXPECT_EQ(preview.pageContainers().pageCount(), 5);
    // The preview counts the new pages: the last one is the fifth.
    preview.pageLast();
    // The index counts from 0, so the fifth page is 4. An outdated count of three pages would stop
    // at 2.
    EXPECT_EQ(preview.pageIndex(), 4);
    EXPECT_TRUE(preview.lastPage());
    preview.setOnPreview(nullptr);
}

// Checks the lifetime from both sides: the pages can be refilled after the preview is gone, and
// nothing left over from the preview keeps the pages alive.
TEST(ReportNewPaper, PreviewAndPagesLetEachOtherGo)
{
    IKRTPageContainer *pages = nullptr;
    KRTPageBuilder builder;
    {
        Report r;
        pages = r.w.pageContainer();
        // The raw pointer holds nothing by itself; this reference keeps the container alive past
        // the end of the block, and the Release at the end gives it back.
        pages->AddRef();
        // A wrapper held outside the block keeps the builder usable once the widget is destroyed.
        builder = r.w.pageBuilder();
    }
    // Refilled once the widget and its preview are gone: nobody is told.
    builder.setTreeIndentCalculator(nullptr);
    builder.setDataStore(krtwidgettestkit::orders(threePages));
    pages->clear();
    EXPECT_TRUE(builder.execute(KRTExtendMatrix()));
    EXPECT_EQ(pages->pageCount(), 3);
    // Assigning an empty wrapper lets the builder go, and with it any hold it has on the pages.
    // This must happen before the final Release, which expects to drop the last reference.
    builder = KRTPageBuilder();
    // The last reference: neither the preview nor its paper source kept the pages.
    EXPECT_EQ(pages->Release(), 0u);
}

} // namespace krtreportwidget_test
