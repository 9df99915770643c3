// The page exporter, the workbook and sheet writers read back with openpyxl, and the PDF writer
// checked with poppler and qpdf, over small page containers made here.
#include "krterrors.h"
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtcomptr.h"
#include "krtdesignmatrix.h"
#include "krtexport.h"
#include "krtextendmatrix.h"
#include "krttranslator.h"
#include "krtmetadata.h"
#include "krtpagecontainer.h"
#include "krtwidgettestapp.h"
#include "kxlsxbook.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace krtexport_test {

QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &error) {
        return error.message();
    }
    return QStringLiteral("<nothing raised>");
}

// Output of a program; the exit code goes to *code.
QString run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(180000);
    if (code)
        *code = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Runs a python3 snippet with openpyxl loaded and `book` opened from the file given.
std::string openpyxl(const QString &path, const QString &script)
{
    const QString prelude = QStringLiteral("import openpyxl, sys\nbook = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n");
    int code = 0;
    const QString out = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), prelude + script, path}, &code);
    return (code == 0 ? out.trimmed() : QStringLiteral("<python failed> ") + out).toStdString();
}

struct Design {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDesignMatrix> matrix;
    Design(int cols, int rows)
        : matrix(new CKRTDesignMatrix(&formats, &options, cols, rows))
    {
        matrix->setExprFormatPool(&exprFormats);
    }
};

struct Held {
    CKRTPageContainer *p;
    Held()
        : p(new CKRTPageContainer)
    {
        p->AddRef();
    }
    ~Held() { p->Release(); }
    CKRTPageContainer *operator->() const { return p; }
};

void setText(CKRTPrevMatrix *grid, int col, int row, const QString &text, KRTDataType type = rdtString)
{
    grid->cellAt(col, row)->setValue(text);
    grid->cellAt(col, row)->setDataType(type);
}

// Three pages; each body grid has columns A (60 px), a zero-width column, B and C (merged in
// row 1 with a thick rim), rows of 20 px, an integer "1,234", a text "007" and a picture cell.
void fill(CKRTPageContainer *c, const QString &name = QStringLiteral("X"), int pages = 3)
{
    c->setName(name);
    for (int n = 0; n < pages; ++n) {
        CKRTPage *page = c->appendPage();
        page->pageSetting().setPaperWidth(794);
        page->pageSetting().setPaperHeight(1123);
        CKRTPrevMatrix *head = page->appendGrid();
        head->setColCount(4);
        head->setRowCount(2);
        setText(head, 1, 1, QString::fromUtf8("第1页"));
        setText(head, 3, 1, QString::fromUtf8("共3页"));
        CKRTPrevMatrix *foot = page->appendGrid();
        foot->setColCount(2);
        foot->setRowCount(1);
        CKRTPrevMatrix *body = page->appendGrid();
        body->setLeft(40);
        body->setTop(60);
        body->setColCount(5);
        body->setRowCount(4);
        const int widths[] = {0, 60, 0, 80, 100};
        for (int i = 0; i < 5; ++i)
            body->setColWidths(i, widths[i]);
        for (int r = 0; r < 4; ++r)
            body->setRowHeights(r, r == 0 ? 0 : 20);
        setText(body, 1, 1, QStringLiteral("1,234"), rdtInteger);
        setText(body, 1, 2, QStringLiteral("007"), rdtInteger);
        setText(body, 3, 1, QString::fromUtf8("合并%1").arg(n + 1));
        setText(body, 4, 1, QStringLiteral("covered"));
        body->cellAt(3, 1)->setMergeID(1);
        body->cellAt(4, 1)->setMergeID(1);
        for (int col : {3, 4}) {
            IKRTCellFormat *f = body->cellAt(col, 1)->cellFormat();
            f->setLeftLineWidth(3);
            f->setTopLineWidth(3);
            f->setRightLineWidth(3);
            f->setBottomLineWidth(3);
            f->setBackColor(0xFFFFFF00u);
        }
        setText(body, 3, 3, QStringLiteral("pic"), rdtVectorGraphic);
        setText(body, 4, 2, QStringLiteral("2.5"), rdtFloat);
    }
}

// Painting needs a GUI application; the offscreen platform serves, whatever the environment
// names. The paper is a widget: a widget application, measured at 96 dpi.
void guiApp()
{
    krtwidgettestapp::app("krtexport_tests", {{"QT_FONT_DPI", "96"}, {"QT_QPA_PLATFORM", "offscreen"}});
}

// Files handed to the desktop are recorded instead.
struct Quiet {
    QStringList opened;
    Quiet()
    {
        guiApp();
        krtexport::setDesktopOpener([this](const QString &path) { opened << path; });
    }
    ~Quiet() { krtexport::setDesktopOpener(nullptr); }
};

// A page builder that pages into its container what the test gives it, and records what the
// exporter did to it and to the extended matrix it handed out.
struct FakeBuilder : KInterfaceObject, IKRTPageBuilder {
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    Design design{3, 4};
    CKRTExtendMatrix *matrix = nullptr;
    IKRTPageContainer *container = nullptr;
    IKRTMetaData *meta = nullptr;
    bool flagDuringExtend = false, breaksClearedAtExecute = false, fullPaper = true;
    int height = 0, width = 0;
    int pages = 1;
    IKRTAttribs *attribs() override { return nullptr; }
    IKRTDataStore *dataStore() override { return nullptr; }
    IKRTMetaData *metaData() override { return nullptr; }
    IKRTProgressEvent *onProgress() override { return nullptr; }
    IKRTPageContainer *pageContainer() override { return nullptr; }
    IKRTParameters *parameters() override { return nullptr; }
    IKRTExtendMatrix *extendMatrixEx() override { return nullptr; }
    bool canceled() override { return false; }
    void setDataStore(IKRTDataStore *) override {}
    // The copy lives only for the call: what it says is read here.
    void setMetaData(IKRTMetaData *m) override
    {
        meta = m;
        height = m->pageSetting()->paperHeight();
        width = m->pageSetting()->paperWidth();
        fullPaper = m->options()->items(otFullPaper)->asBoolean();
    }
    void setOnProgress(IKRTProgressEvent *) override {}
    void setPageContainer(IKRTPageContainer *c) override { container = c; }
    void setParameters(IKRTParameters *) override {}
    void setCanceled(bool) override {}
    bool execute(IKRTExtendMatrix *m) override
    {
        breaksClearedAtExecute = true;
        for (int r = 0; r < m->rowCount(); ++r)
            breaksClearedAtExecute = breaksClearedAtExecute && !m->rowPageBreaks(r);
        fill(dynamic_cast<CKRTPageContainer *>(container), QStringLiteral("one"), pages);
        return true;
    }
    void extend(IKRTExtendMatrix **out) override
    {
        flagDuringExtend = krtrun::pagingExtend();
        matrix = new CKRTExtendMatrix(design.matrix);
        matrix->AddRef();
        for (int r = 0; r < matrix->rowCount(); ++r)
            matrix->setRowPageBreaks(r, true);
        *out = matrix; // no reference for the caller, as the engine's builder hands it out
    }
    void compile(IKRTMetaData *) override {}
    void setTreeIndentCalculator(IKRTTreeIndentCalculator *) override {}
};

bool exportTo(CKRTPageContainer *c, const QString &text)
{
    CKRTPageExporter *e = new CKRTPageExporter;
    e->AddRef();
    e->setPageContainer(c);
    bool ok = false;
    try {
        ok = e->execute(text);
    } catch (...) {
        e->Release();
        throw;
    }
    e->Release();
    return ok;
}

} // namespace krtexport_test

using namespace krtexport_test;

TEST(ReportExporter, ProviderTextChoosesTheWriter)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p);
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    struct Case {
        QString text;
        bool result;
        bool file;
    } cases[] = {
        {QStringLiteral("provider=EXCELWRITER;type=new;path=%1"), true, true},
        {QStringLiteral(" provider = excelwriter ; type = new ; path = %1 ; method=nexcel"), true, true},
        {QStringLiteral("provider=excelwriter;type=new;path=%1;method=xlsrw"), true, true},
        {QStringLiteral("Provider=excelwriter;type=new;path=%1"), false, false},
        {QStringLiteral("type=new;path=%1"), false, false},
        {QStringLiteral("provider=wordwriter;type=new;path=%1"), false, false},
        {QStringLiteral("provider=pdfwriter;provider=excelwriter;type=new;path=%1"), true, true},
        {QStringLiteral("provider=htmlwriter;path=%1"), false, false},
        {QStringLiteral("provider=htmlwriter;type=ole;path=%1"), false, false},
        {QStringLiteral("provider=htmlwriter;type=new;path=%1"), true, true},
    };
    for (const Case &k : cases) {
        QFile::remove(path);
        const QString text = k.text.arg(path);
        EXPECT_EQ(exportTo(c.p, text), k.result) << qPrintable(text);
        EXPECT_EQ(QFileInfo::exists(path), k.file) << qPrintable(text);
    }
}

TEST(ReportExporter, HtmlWriterRefuses)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p);
    const QString path = dir.filePath(QStringLiteral("x.htm"));
    EXPECT_FALSE(exportTo(c.p, QStringLiteral("provider=htmlwriter;path=%1").arg(path)));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(ReportExporter, ContextKeysAreExactAndBracesStay)
{
    CKRTExportContext x(QStringLiteral("provider=a;path={C:/r.xlsx};Option=multi;option=single;option=general;novalue"));
    EXPECT_EQ(x.provider(), "a");
    EXPECT_EQ(x.path(), "{C:/r.xlsx}");
    EXPECT_EQ(x.option(), "general");
    EXPECT_EQ(x.text("Option"), "multi");
    EXPECT_EQ(x.text("absent"), "");
    EXPECT_EQ(x.text("novalue"), "");

    QTemporaryDir dir;
    Held c;
    fill(c.p, QStringLiteral("X"), 1);
    Quiet quiet;
    const QString braced = dir.filePath(QStringLiteral("{r}.xlsx"));
    EXPECT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(braced)));
    EXPECT_TRUE(QFileInfo::exists(braced));
}

TEST(ReportExporter, ProvidersDescribeThemselves)
{
    Held c;
    CKRTExportContext x{QString()};
    CKRTExcelExporter excel(c.p, &x);
    CKRTHtmlExporter html(c.p, &x);
    CKRTPdfWriter pdf(c.p, &x);
    EXPECT_EQ(excel.className(), "CKRTExcelExporter");
    EXPECT_EQ(html.className(), "CKRTHtmlExporter");
    EXPECT_EQ(pdf.className(), "CKRTDrawExport");
    EXPECT_EQ(pdf.providerName(), "pdfwriter");
    EXPECT_TRUE(html.description().startsWith("provider=htmlwriter; path={%s}; option={ignore|single|multi|general}; type={htm|ole}"));
}

TEST(ReportExporter, SingleRepagesWithABoundedPaperOrAnswersFalse)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p);
    CKRTPageExporter *e = new CKRTPageExporter;
    e->AddRef();
    e->setPageContainer(c.p);
    const QString path = dir.filePath(QStringLiteral("one.xlsx"));
    const QString text = QStringLiteral("provider=excelwriter;option=SINGLE;type=new;path=%1").arg(path);
    // No template to re-page.
    EXPECT_FALSE(e->execute(text));
    auto *meta = new CKRTMetaData;
    e->setMetaData(static_cast<IKRTMetaData2 *>(meta));

    FakeBuilder *builder = new FakeBuilder;
    builder->AddRef();
    krtexport::setPageBuilderFactory([builder] {
        builder->AddRef();
        return static_cast<IKRTPageBuilder *>(builder);
    });
    EXPECT_TRUE(e->execute(text));
    ASSERT_NE(builder->matrix, nullptr);
    EXPECT_EQ(builder->matrix->refCount(), 1); // only the builder's own: the exporter released its
    EXPECT_TRUE(builder->flagDuringExtend);
    EXPECT_FALSE(krtrun::pagingExtend());
    EXPECT_TRUE(builder->breaksClearedAtExecute);
    EXPECT_NE(builder->meta, static_cast<IKRTMetaData *>(static_cast<IKRTMetaData2 *>(meta)));
    EXPECT_EQ(builder->height, krtexport::singlePageCapTenthsMm());
    EXPECT_EQ(builder->width, krtexport::singlePageCapTenthsMm());
    EXPECT_FALSE(builder->fullPaper);
    EXPECT_EQ(openpyxl(path, "print(book.sheetnames)"), "['one']");

    // Content longer than the cap would need a second page: refused, no file.
    QFile::remove(path);
    builder->pages = 2;
    builder->matrix->Release();
    builder->matrix = nullptr;
    EXPECT_TRUE(raised([&] { e->execute(text); }).contains(QString::number(krtexport::singlePageCap)));
    EXPECT_FALSE(QFileInfo::exists(path));
    krtexport::setPageBuilderFactory(nullptr);
    if (builder->matrix)
        builder->matrix->Release();
    builder->Release();
    e->Release();
}

TEST(ReportExporter, OpenTypesHandTheFileToTheDesktop)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p, QStringLiteral("X"), 1);
    // A workbook without a type goes to a temporary file of its own, then to the desktop.
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;path=ignored.xlsx")));
    ASSERT_EQ(quiet.opened.size(), 1);
    EXPECT_EQ(openpyxl(quiet.opened.at(0), "print(book.sheetnames)"), "['X']");
    QFile::remove(quiet.opened.at(0));
    struct Case {
        const char *type;
        bool opened;
    } cases[] = {{"", true}, {"type=open;", true}, {"type=new;", false}};
    for (const Case &k : cases) {
        quiet.opened.clear();
        const QString path = dir.filePath(QStringLiteral("p%1.pdf").arg(k.opened));
        ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=pdfwriter;%1path=%2").arg(k.type, path)));
        EXPECT_EQ(quiet.opened, k.opened ? QStringList{path} : QStringList{}) << k.type;
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

TEST(ReportWorkbook, OptionsPlaceThePagesOnSheets)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p);
    struct Case {
        const char *option;
        const char *expected;
    } cases[] = {
        {"general", "['X'] [5, 9, 13] 1234|1234|1234 4"},
        {"ignore", "['X'] [] 1234|1234|1234 4"},
        // Equal cells on other sheets share their formats: no more styles than one sheet has.
        {"multi", "['X', 'X2', 'X3'] [] 1234|None|None 4"},
    };
    const QString script = QStringLiteral(
        "import zipfile, re\n"
        "ws = book.worksheets[0]\n"
        "styles = zipfile.ZipFile(sys.argv[1]).read('xl/styles.xml').decode()\n"
        "print(book.sheetnames, [b.id for b in ws.row_breaks.brk], '|'.join(str(ws.cell(r, 1).value) for r in (1, 5, 9)),"
        " re.search(r'<cellXfs count=\"(\\d+)\"', styles).group(1))\n");
    for (const Case &k : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.xlsx").arg(k.option));
        EXPECT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;option=%1;path=%2").arg(k.option, path)));
        EXPECT_EQ(openpyxl(path, script), k.expected) << k.option;
    }
}

TEST(ReportWorkbook, PageSetupHeadersAndFolders)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p, QStringLiteral("X"), 1);
    c->pageAt(0)->pageSetting().setOrientation(poLandscape);
    const QString path = dir.filePath(QStringLiteral("setup.XLSX"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(path)));
    EXPECT_EQ(openpyxl(path, "ws = book.active\n"
                             "print(ws.page_setup.paperSize, ws.page_setup.orientation, ws.print_options.horizontalCentered)\n"
                             "print('&P' in str(ws.oddHeader.left.text), '&N' in str(ws.oddHeader.right.text))\n"
                             "print(ws.oddHeader.left.text, '/', ws.oddHeader.right.text)\n"),
              "9 landscape True\nTrue True\n第 &P 页 / 共 &N 页");
    EXPECT_EQ(raised([&] { exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(dir.filePath("no/such/x.xlsx"))); }),
              QString::fromUtf8("指定的文件路径不存在！"));
    // Every other suffix writes the same xlsx book under the name given.
    const QString xls = dir.filePath(QStringLiteral("old.xls"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(xls)));
    EXPECT_EQ(openpyxl(xls, "print(book.sheetnames)"), "['X']");
}

TEST(ReportWorkbook, AppendAddsSheetsToTheExistingBook)
{
    Quiet quiet;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    int code = 0;
    run("/usr/bin/python3", {"-c",
                             "import openpyxl,sys\nb=openpyxl.Workbook()\nws=b.active\nws.title='Old'\nws['A1']='kept'\n"
                             "ws['A1'].font=openpyxl.styles.Font(bold=True)\nb.save(sys.argv[1])\n",
                             path},
        &code);
    ASSERT_EQ(code, 0);
    Held c;
    fill(c.p, QStringLiteral("X"), 1);
    EXPECT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=append;path=%1").arg(path)));
    EXPECT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=safelyappend;path=%1").arg(path)));
    EXPECT_TRUE(QFileInfo::exists(path + ".bak"));
    EXPECT_EQ(openpyxl(path, "print(book.sheetnames, book['Old']['A1'].value, book['Old']['A1'].font.b, book['X']['A1'].value,"
                             " book['X3']['B1'].value, book['X3']['B1'].fill.fgColor.rgb)\n"),
              "['Old', 'X', 'X3'] kept True 1234 合并1 FF00FFFF");
    EXPECT_EQ(openpyxl(path + ".bak", "print(book.sheetnames)"), "['Old', 'X']");

    // A missing file, and a cut package that stays as it was.
    EXPECT_EQ(raised([&] { exportTo(c.p, QStringLiteral("provider=excelwriter;type=append;path=%1").arg(dir.filePath("none.xlsx"))); }),
              QString::fromUtf8("选择文件[%1]不存在！").arg(dir.filePath("none.xlsx")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    const QString cut = dir.filePath(QStringLiteral("cut.xlsx"));
    QFile g(cut);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(whole.left(whole.size() / 2));
    g.close();
    EXPECT_EQ(raised([&] { exportTo(c.p, QStringLiteral("provider=excelwriter;type=append;path=%1").arg(cut)); }),
              QString::fromUtf8("导出 Excel 文件时发生错误！"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), whole.left(whole.size() / 2));
}

TEST(ReportSheet, CellsWidthsMergesAndPictures)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p, QStringLiteral("X"), 1);
    const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(path)));
    EXPECT_EQ(openpyxl(path, "ws = book.active\n"
                             "print(repr(ws['A1'].value), repr(ws['A2'].value), repr(ws['C2'].value))\n"
                             "print([str(m) for m in ws.merged_cells.ranges], ws['B1'].value, ws['B1'].border.left.style, ws['B1'].border.top.style)\n"
                             "print([ws.column_dimensions[k].width for k in 'ABC'], ws.row_dimensions[1].height)\n"),
              "1234 '007' 2.5\n['B1:C1'] 合并1 thick thick\n[8.0, 10.86, 13.71] 15.75");
    int code = 0;
    const QString listing = run("/usr/bin/unzip", {"-l", path}, &code);
    EXPECT_TRUE(listing.contains("xl/media/kxlsx1.png")) << qPrintable(listing);
    EXPECT_EQ(openpyxl(path, "import zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                             "sheet = z.read('xl/worksheets/sheet1.xml').decode()\n"
                             "print('<xdr:row>2</xdr:row>' in z.read('xl/drawings/drawing1.xml').decode(), 'covered' in sheet,"
                             " book.active['C1'].border.right.style)\n"),
              "True False thick");
}

TEST(ReportSheet, NumberTextsAndWidthFormula)
{
    struct Case {
        const char *text;
        bool number;
    } cases[] = {{"1234", true}, {"0", true}, {"0.5", true}, {"007", false}, {"", false}, {"01.5", false}, {"-3", true}};
    for (const Case &k : cases)
        EXPECT_EQ(CKRTXLSGrid::isNumberText(QString::fromLatin1(k.text)), k.number) << k.text;
    EXPECT_DOUBLE_EQ(CKRTXLSGrid::columnWidth(60), 8.0);
    EXPECT_DOUBLE_EQ(CKRTXLSGrid::columnWidth(80), 10.86);
    EXPECT_DOUBLE_EQ(CKRTXLSGrid::columnWidth(5), 0.14);
}

TEST(ReportSheet, PageMacrosUseMarkedNames)
{
    const QChar m(0x266B);
    struct Case {
        QString in, out;
    } cases[] = {
        {QString::fromUtf8("第%1页数%1页").arg(m), QStringLiteral("第&P页")},
        {QString::fromUtf8("共%1总页数%1页").arg(m), QStringLiteral("共&N页")},
        {QString::fromUtf8("%1列号%1-%1行号%1/%1列数%1x%1行数%1").arg(m), QStringLiteral("3-2/4x5")},
        {QString::fromUtf8("a%1b").arg(m), QString::fromUtf8("a%1b").arg(m)},
    };
    for (const Case &k : cases)
        EXPECT_EQ(CKRTXLSWriter::replacePageMacros(k.in, 2, 2, 4, 5), k.out);
}

TEST(ReportSheet, LongGridsStartANewSheet)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    c->setName("Big");
    for (int n = 0; n < 2; ++n) {
        CKRTPage *page = c->appendPage();
        page->appendGrid()->setColCount(1);
        page->appendGrid()->setColCount(1);
        CKRTPrevMatrix *body = page->appendGrid();
        body->setColCount(2);
        body->setRowCount(40000);
        setText(body, 1, 1, QStringLiteral("top%1").arg(n));
    }
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;option=ignore;path=%1").arg(path)));
    EXPECT_EQ(openpyxl(path, "print(book.sheetnames, book['Big2']['A1'].value)"), "['Big', 'Big2'] top1");
}

TEST(ReportPdf, PagesArePicturesOfThePaper)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p);
    const QString path = dir.filePath(QStringLiteral("made/later/out.pdf"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(path)));
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842"))) << qPrintable(info);
    int code = 0;
    run("qpdf", {"--check", path}, &code);
    EXPECT_EQ(code, 0);
    const QString images = run("pdfimages", {"-list", path});
    EXPECT_EQ(images.split('\n', Qt::SkipEmptyParts).size(), 2 + 3) << qPrintable(images);
    EXPECT_TRUE(run("pdftotext", {path, "-"}).trimmed().isEmpty());

    // Page 1 at 96 dpi against the painted page, over the thick-bordered merged cell.
    run("pdftoppm", {"-r", "96", "-png", "-f", "1", "-l", "1", "-singlefile", path, dir.filePath("page")}, &code);
    ASSERT_EQ(code, 0);
    const QRect cell(40 + 61, 60, 182, 21);
    const QImage rendered(dir.filePath("page.png"));
    // The page is fitted to the printable width, a fraction of a pixel off the paper's.
    krtexport::paintPage(c.p, 0).scaled(rendered.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(cell).save(dir.filePath("a.png"));
    rendered.copy(cell).save(dir.filePath("b.png"));
    const QString ae = run("compare", {"-metric", "AE", "-fuzz", "5%", dir.filePath("a.png"), dir.filePath("b.png"), dir.filePath("d.png")});
    EXPECT_LT(ae.trimmed().section(' ', 0, 0).toDouble(), cell.width() * cell.height() * 0.01) << qPrintable(ae + images);
}

TEST(ReportPdf, LandscapeTemplatesGiveLandscapePages)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p, QStringLiteral("X"), 2);
    auto *meta = new CKRTMetaData;
    meta->pageSetting()->setOrientation(poLandscape);
    c->setMetaData(static_cast<IKRTMetaData2 *>(meta));
    // A second page twice as tall is fitted by its own factor, not cut by the first one's.
    c->pageAt(1)->pageSetting().setPaperHeight(2246);
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(path)));
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842(\\.\\d+)? x 595"))) << qPrintable(info);
    const QString images = run("pdfimages", {"-list", path});
    const QStringList rows = images.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2 + 2) << qPrintable(images);
    // Columns: page num type width height ... x-ppi y-ppi: the tall page is drawn at half the scale.
    const double ppi1 = rows.at(2).simplified().section(' ', 12, 12).toDouble();
    const double ppi2 = rows.at(3).simplified().section(' ', 12, 12).toDouble();
    EXPECT_NEAR(ppi2 / ppi1, 2.0, 0.05) << qPrintable(images);
}
