// The page exporter, the workbook and sheet writers read back with openpyxl (xlsx), xlrd (xls)
// and LibreOffice, and the PDF writer checked with poppler and qpdf, over small page containers
// made here.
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
#include "kcompounddoc.h"
#include "kxlsxbook.h"
#include <QCryptographicHash>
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

// Returns the message of a report exception. Other exception types pass through and fail the test,
// and the fixed text at the end makes a missing exception differ from an empty message.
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
    // Errors are mixed into the output, so a Python traceback appears in the failed comparison;
    // ImageMagick's compare prints its result there too.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(180000);
    // A program that did not start, crashed or ran past three minutes gives -1, which no check for
    // 0 mistakes for success.
    if (code)
        *code = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Runs a python3 snippet with openpyxl loaded and `book` opened from the file given.
std::string openpyxl(const QString &path, const QString &script)
{
    // The book is opened as a stream and not by name, because openpyxl refuses names with other
    // suffixes, and one test reads a ".bak" file. With -c, the first argument after the snippet is
    // sys.argv[1].
    const QString prelude = QStringLiteral("import openpyxl, sys\nbook = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n");
    int code = 0;
    const QString out = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), prelude + script, path}, &code);
    // On failure the output gets a prefix no expectation contains, so the comparison fails and
    // shows what Python said.
    return (code == 0 ? out.trimmed() : QStringLiteral("<python failed> ") + out).toStdString();
}

// The same with xlrd over an xls file: `book` with its formats, `stream` the workbook stream, and
// `records(type)` the bodies of its records of a type (xlrd reads no headers or footers).
std::string xlrd(const QString &path, const QString &script)
{
    // Each record in the stream is a type and a length of two bytes each, then that many bytes of
    // body. records walks the whole stream, so index 0 is the first sheet's record when several
    // sheets have one.
    const QString prelude = QStringLiteral(
        "import xlrd, xlrd.compdoc, struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "book = xlrd.open_workbook(file_contents=data, formatting_info=True)\n"
        "stream = xlrd.compdoc.CompDoc(data, logfile=sys.stderr).get_named_stream('Workbook')\n"
        "def records(kind):\n"
        "    out, pos = [], 0\n"
        "    while pos + 4 <= len(stream):\n"
        "        t, n = struct.unpack('<HH', stream[pos:pos + 4])\n"
        "        if t == kind: out.append(stream[pos + 4:pos + 4 + n])\n"
        "        pos += 4 + n\n"
        "    return out\n"
        "def text(body):\n"
        "    n, wide = struct.unpack('<HB', body[:3])\n"
        "    return body[3:3 + 2 * n].decode('utf-16-le') if wide & 1 else body[3:3 + n].decode('latin-1')\n");
    int code = 0;
    const QString out = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), prelude + script, path}, &code);
    return (code == 0 ? out.trimmed() : QStringLiteral("<python failed> ") + out).toStdString();
}

// LibreOffice, once, turns the given files into xlsx books in the folder `out`.
bool libreOfficeToXlsx(const QTemporaryDir &dir, const QStringList &files, const QString &out)
{
    // A profile inside the temporary folder keeps this run apart from the user's settings and from
    // a running instance. All files go into one call because starting the program is slow.
    int code = 0;
    const QString said = run(QStringLiteral("soffice"),
                             QStringList{QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo")),
                                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                                         QStringLiteral("--outdir"), out}
                                 + files,
                             &code);
    // An exit code of 0 does not prove that each file was converted, so the outputs are looked for
    // by base name as well.
    bool ok = code == 0;
    for (const QString &f : files)
        ok = ok && QFileInfo::exists(QDir(out).filePath(QFileInfo(f).completeBaseName() + QStringLiteral(".xlsx")));
    if (!ok)
        ADD_FAILURE() << qPrintable(said);
    return ok;
}

// Members are destroyed in reverse order: the matrix, declared last, goes before the pools whose
// addresses it was given. Keep it last.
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

// Holds one reference to a container for the length of a test. Do not copy it, since both copies
// would release the same reference.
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

// Takes column before row, as cellAt does, and writes a string cell unless a type is given.
void setText(CKRTPrevMatrix *grid, int col, int row, const QString &text, KRTDataType type = rdtString)
{
    grid->cellAt(col, row)->setValue(text);
    grid->cellAt(col, row)->setDataType(type);
}

// Three pages; each body grid has columns A (60 px), a zero-width column, B and C (merged in
// row 1 with a thick rim), rows of 20 px, an integer "1,234", a text "007" and a picture cell.
void fill(CKRTPageContainer *c, const QString &name = QStringLiteral("X"), int pages = 3)
{
    // The name becomes the sheet name, which the tests look for in the finished book.
    c->setName(name);
    for (int n = 0; n < pages; ++n) {
        CKRTPage *page = c->appendPage();
        // The size of a portrait sheet in pixels at 96 to the inch; three quarters of it give the
        // 595 x 842 points expected of the PDF.
        page->pageSetting().setPaperWidth(794);
        page->pageSetting().setPaperHeight(1123);
        // The order of the appended grids matters: the writers take the first as header, the
        // second as footer and the third as body.
        CKRTPrevMatrix *head = page->appendGrid();
        // Four columns, the first unused, send the texts to the left and right header sections and
        // leave the centre empty.
        head->setColCount(4);
        head->setRowCount(2);
        setText(head, 1, 1, QString::fromUtf8("第1页"));
        setText(head, 3, 1, QString::fromUtf8("共3页"));
        CKRTPrevMatrix *foot = page->appendGrid();
        // A single row is the unused row 0, so this footer has no text.
        foot->setColCount(2);
        foot->setRowCount(1);
        CKRTPrevMatrix *body = page->appendGrid();
        body->setLeft(40);
        body->setTop(60);
        body->setColCount(5);
        body->setRowCount(4);
        // Columns 1, 3 and 4 become A, B and C on the sheet. The zero width of column 2 checks
        // that hidden columns leave no gap.
        const int widths[] = {0, 60, 0, 80, 100};
        for (int i = 0; i < 5; ++i)
            body->setColWidths(i, widths[i]);
        for (int r = 0; r < 4; ++r)
            body->setRowHeights(r, r == 0 ? 0 : 20);
        setText(body, 1, 1, QStringLiteral("1,234"), rdtInteger);
        // Typed as an integer like the cell above; only its leading zeros make the writer store it
        // as text.
        setText(body, 1, 2, QStringLiteral("007"), rdtInteger);
        // Carries the page number, so a test can tell which page a sheet or a PDF page came from.
        setText(body, 3, 1, QString::fromUtf8("合并%1").arg(n + 1));
        setText(body, 4, 1, QStringLiteral("covered"));
        // Two cells with the same merge number form the area; the text of the second must not
        // appear in the exports.
        body->cellAt(3, 1)->setMergeID(1);
        body->cellAt(4, 1)->setMergeID(1);
        // Both cells get the lines, as the right border of the merged area belongs to the covered
        // cell.
        for (int col : {3, 4}) {
            IKRTCellFormat *f = body->cellAt(col, 1)->cellFormat();
            f->setLeftLineWidth(3);
            f->setTopLineWidth(3);
            f->setRightLineWidth(3);
            f->setBottomLineWidth(3);
            // Red is the low byte of a stored colour, so this is cyan and is read back as 00FFFF.
            // A swap of red and blue would give FFFF00.
            f->setBackColor(0xFFFFFF00u);
        }
        // Exported as a picture, not as its text. It lands on the sheet at column 1, row 2,
        // counted from zero.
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
        // The callback points at this object, so it must be taken back before the object goes.
        krtexport::setDesktopOpener([this](const QString &path) { opened << path; });
    }
    // Clears the opener for everyone: with two of these alive at once, the end of one would also
    // stop the recording of the other.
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
    // What the builder sees during the calls is kept here, because the exporter undoes some of it
    // before the test can look.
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
        // Kept only to compare the address later; the test must not follow this pointer once the
        // call is over.
        meta = m;
        height = m->pageSetting()->paperHeight();
        width = m->pageSetting()->paperWidth();
        fullPaper = m->options()->items(otFullPaper)->asBoolean();
    }
    void setOnProgress(IKRTProgressEvent *) override {}
    // Stored without a reference, which is enough as execute uses it while the exporter still
    // holds the container.
    void setPageContainer(IKRTPageContainer *c) override { container = c; }
    void setParameters(IKRTParameters *) override {}
    void setCanceled(bool) override {}
    bool execute(IKRTExtendMatrix *m) override
    {
        // Starts true and is combined with each row, so a single page break left in place turns it
        // false.
        breaksClearedAtExecute = true;
        for (int r = 0; r < m->rowCount(); ++r)
            breaksClearedAtExecute = breaksClearedAtExecute && !m->rowPageBreaks(r);
        // The pages are filled through the concrete class, which the interface handed over has to
        // be. The name "one" differs from the fixture's, so the result shows where its pages came
        // from.
        fill(dynamic_cast<CKRTPageContainer *>(container), QStringLiteral("one"), pages);
        return true;
    }
    void extend(IKRTExtendMatrix **out) override
    {
        // Read inside the call, since the exporter sets the flag for the time of extend only.
        flagDuringExtend = krtrun::pagingExtend();
        matrix = new CKRTExtendMatrix(design.matrix);
        // This reference belongs to the builder and must be released by the test, which also uses
        // it to read the matrix afterwards.
        matrix->AddRef();
        for (int r = 0; r < matrix->rowCount(); ++r)
            matrix->setRowPageBreaks(r, true);
        *out = matrix; // no reference for the caller, as the engine's builder hands it out
    }
    void compile(IKRTMetaData *) override {}
    void setTreeIndentCalculator(IKRTTreeIndentCalculator *) override {}
};

// Runs one export with a new exporter. The reference is released on both ways out, and an
// exception is passed on so that raised can read its message.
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
    // result is what execute answers and file is whether the path exists afterwards. The cases
    // show that values ignore case while keys do not, that spaces around both are dropped, that
    // the last of two providers wins, and that the HTML provider writes a workbook only for type
    // new.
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
        // Without this, a file from an earlier case would let a later one pass or fail wrongly.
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
    // The whole folder is checked, so a file left under another name would be noticed as well.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(ReportExporter, ContextKeysAreExactAndBracesStay)
{
    // Keys that differ in case are separate entries, a repeated key keeps its last value, and a
    // word without "=" reads as empty, just like an absent key.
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
    // Braces are part of the file name here; an exporter that stripped them would write r.xlsx,
    // and the check below would fail.
    const QString braced = dir.filePath(QStringLiteral("{r}.xlsx"));
    EXPECT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(braced)));
    EXPECT_TRUE(QFileInfo::exists(braced));
}

TEST(ReportExporter, ProvidersDescribeThemselves)
{
    Held c;
    // An empty text is enough, because nothing is executed and the providers are only asked to
    // describe themselves.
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

// Covers the option that puts the whole report on one page: without a template it answers false,
// with one it builds the pages anew, and a second page is refused.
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
    // From here on the same text can succeed, as the exporter now has a template to page again.
    auto *meta = new CKRTMetaData;
    e->setMetaData(static_cast<IKRTMetaData2 *>(meta));

    FakeBuilder *builder = new FakeBuilder;
    builder->AddRef();
    // Each call hands out one reference that the exporter releases, while the test keeps the one
    // taken above.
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
    // The builder must get a copy, as the page settings are changed for the run and the caller's
    // template may not be. Both sides are cast the same way so that equal objects would have equal
    // addresses.
    EXPECT_NE(builder->meta, static_cast<IKRTMetaData *>(static_cast<IKRTMetaData2 *>(meta)));
    // Height and width are both raised to the cap, so neither rows nor columns should break into a
    // second page.
    EXPECT_EQ(builder->height, krtexport::singlePageCapTenthsMm());
    EXPECT_EQ(builder->width, krtexport::singlePageCapTenthsMm());
    EXPECT_FALSE(builder->fullPaper);
    // The sheet is called "one" and not "X": the pages came from the builder and not from the
    // container given to the exporter.
    EXPECT_EQ(openpyxl(path, "print(book.sheetnames)"), "['one']");

    // Content longer than the cap would need a second page: refused, no file.
    QFile::remove(path);
    // A second page from the builder stands for content that does not fit under the cap.
    builder->pages = 2;
    // extend overwrites the pointer on the next run, so the reference held in it has to be
    // released first.
    builder->matrix->Release();
    builder->matrix = nullptr;
    EXPECT_TRUE(raised([&] { e->execute(text); }).contains(QString::number(krtexport::singlePageCap)));
    EXPECT_FALSE(QFileInfo::exists(path));
    // Taken back before the builder is released, because the factory holds a plain pointer to it.
    krtexport::setPageBuilderFactory(nullptr);
    // The refused run may have built another matrix; if so, its reference is still held here.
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
    // Exactly one file is handed over, and it is read back from the recorded name, as the path in
    // the text is not used for this type.
    ASSERT_EQ(quiet.opened.size(), 1);
    EXPECT_EQ(openpyxl(quiet.opened.at(0), "print(book.sheetnames)"), "['X']");
    // The writer leaves its temporary file in place for the desktop, so the test has to remove it.
    QFile::remove(quiet.opened.at(0));
    struct Case {
        const char *type;
        bool opened;
    } cases[] = {{"", true}, {"type=open;", true}, {"type=new;", false}};
    // The PDF writer differs from the workbook: it opens the file at the path given, not a
    // temporary one. An empty type behaves like open.
    for (const Case &k : cases) {
        quiet.opened.clear();
        // The flag is part of the name, so the last case checks a file that the two before it did
        // not write.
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
    // expected holds the sheet names, the row breaks, the values of A1, A5 and A9 on the first
    // sheet, and the number of cell styles.
    struct Case {
        const char *option;
        const char *expected;
    } cases[] = {
        {"general", "['X'] [5, 9, 13] 1234|1234|1234 4"},
        {"ignore", "['X'] [] 1234|1234|1234 4"},
        // Equal cells on other sheets share their formats: no more styles than one sheet has.
        {"multi", "['X', 'X2', 'X3'] [] 1234|None|None 4"},
    };
    // Rows 1, 5 and 9 are where the three pages start when they share a sheet, since each grid has
    // four rows. With a sheet a page, rows 5 and 9 of the first one are empty. The style count is
    // read from the raw XML.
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
    // The suffix in capitals must still give an xlsx package, which openpyxl then reads.
    const QString path = dir.filePath(QStringLiteral("setup.XLSX"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(path)));
    // The fixture's header holds the plain texts "第1页" and "共3页"; the book must hold fields
    // instead, to print the right number on each page.
    EXPECT_EQ(openpyxl(path, "ws = book.active\n"
                             "print(ws.page_setup.paperSize, ws.page_setup.orientation, ws.print_options.horizontalCentered)\n"
                             "print('&P' in str(ws.oddHeader.left.text), '&N' in str(ws.oddHeader.right.text))\n"
                             "print(ws.oddHeader.left.text, '/', ws.oddHeader.right.text)\n"),
              "9 landscape True\nTrue True\n第 &P 页 / 共 &N 页");
    // A missing folder is named in a message of its own and is not created.
    EXPECT_EQ(raised([&] { exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(dir.filePath("no/such/x.xlsx"))); }),
              QString::fromUtf8("指定的文件路径不存在！"));
    // Every other suffix writes the binary book.
    for (const char *name : {"old.xls", "none", "book.xlsx.bak"}) {
        // Only the last suffix counts, so "book.xlsx.bak" is written as a binary book, as is a
        // name without one.
        const QString xls = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(xls)));
        EXPECT_EQ(xlrd(xls, "print(book.sheet_names())"), "['X']") << name;
    }
}

TEST(ReportWorkbook, AppendAddsSheetsToTheExistingBook)
{
    Quiet quiet;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    int code = 0;
    // The starting book comes from openpyxl and not from the writer under test, so loading is
    // checked against a foreign package with a styled cell.
    run("/usr/bin/python3", {"-c",
                             "import openpyxl,sys\nb=openpyxl.Workbook()\nws=b.active\nws.title='Old'\nws['A1']='kept'\n"
                             "ws['A1'].font=openpyxl.styles.Font(bold=True)\nb.save(sys.argv[1])\n",
                             path},
        &code);
    ASSERT_EQ(code, 0);
    Held c;
    fill(c.p, QStringLiteral("X"), 1);
    // The first append finds the name X free. The second finds it taken and adds the sheet count,
    // which is 3 by then, hence X3.
    EXPECT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=append;path=%1").arg(path)));
    EXPECT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=safelyappend;path=%1").arg(path)));
    EXPECT_TRUE(QFileInfo::exists(path + ".bak"));
    // The old sheet must keep both its value and its bold font through two rounds of loading and
    // saving.
    EXPECT_EQ(openpyxl(path, "print(book.sheetnames, book['Old']['A1'].value, book['Old']['A1'].font.b, book['X']['A1'].value,"
                             " book['X3']['B1'].value, book['X3']['B1'].fill.fgColor.rgb)\n"),
              "['Old', 'X', 'X3'] kept True 1234 合并1 FF00FFFF");
    // The backup shows the book as it stood before the second append, with the sheet of the first
    // one already in it.
    EXPECT_EQ(openpyxl(path + ".bak", "print(book.sheetnames)"), "['Old', 'X']");

    // A missing file, and a cut package that stays as it was.
    EXPECT_EQ(raised([&] { exportTo(c.p, QStringLiteral("provider=excelwriter;type=append;path=%1").arg(dir.filePath("none.xlsx"))); }),
              QString::fromUtf8("选择文件[%1]不存在！").arg(dir.filePath("none.xlsx")));
    // The finished book is read whole and its first half written to another file: a package that
    // exists but cannot be loaded.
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
    // Compared byte for byte: the failed append must not have rewritten or shortened the file.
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
    // repr tells the number 1234 from the text '007'. The widths are those of the three shown
    // columns, so the hidden one has taken no letter.
    EXPECT_EQ(openpyxl(path, "ws = book.active\n"
                             "print(repr(ws['A1'].value), repr(ws['A2'].value), repr(ws['C2'].value))\n"
                             "print([str(m) for m in ws.merged_cells.ranges], ws['B1'].value, ws['B1'].border.left.style, ws['B1'].border.top.style)\n"
                             "print([ws.column_dimensions[k].width for k in 'ABC'], ws.row_dimensions[1].height)\n"),
              "1234 '007' 2.5\n['B1:C1'] 合并1 thick thick\n[8.0, 10.86, 13.71] 15.75");
    int code = 0;
    // Checks that a picture is stored in the package; its anchor is checked next.
    const QString listing = run("/usr/bin/unzip", {"-l", path}, &code);
    EXPECT_TRUE(listing.contains("xl/media/kxlsx1.png")) << qPrintable(listing);
    // Grid row 3 is row 2 on the sheet, counted from zero. The covered cell has lost its text but
    // keeps its right border, without which the merged area would be open on that side.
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
    // "01.5" is a text because its leading zero is followed by a digit, while "0.5" has the point
    // there. A minus sign is no obstacle.
    for (const Case &k : cases)
        EXPECT_EQ(CKRTXLSGrid::isNumberText(QString::fromLatin1(k.text)), k.number) << k.text;
    EXPECT_DOUBLE_EQ(CKRTXLSGrid::columnWidth(60), 8.0);
    EXPECT_DOUBLE_EQ(CKRTXLSGrid::columnWidth(80), 10.86);
    EXPECT_DOUBLE_EQ(CKRTXLSGrid::columnWidth(5), 0.14);
}

TEST(ReportSheet, PageMacrosUseMarkedNames)
{
    // The mark set on both sides of a macro name. The fourth case has a single one, which must
    // stay in the text.
    const QChar m(0x266B);
    // Without a page the workbook's fields; with one (a sheet a page) its own numbers.
    struct Case {
        // With page 0 the numbers become the fields &P and &N; with a page given, that page and
        // the total are printed.
        QString in, out;
        int page, pages;
    } cases[] = {
        {QString::fromUtf8("第%1页数%1页").arg(m), QStringLiteral("第&P页"), 0, 0},
        {QString::fromUtf8("共%1总页数%1页").arg(m), QStringLiteral("共&N页"), 0, 0},
        {QString::fromUtf8("%1列号%1-%1行号%1/%1列数%1x%1行数%1").arg(m), QStringLiteral("3-2/4x5"), 0, 0},
        {QString::fromUtf8("a%1b").arg(m), QString::fromUtf8("a%1b").arg(m), 0, 0},
        {QString::fromUtf8("%1页数%1/%1总页数%1 %1大页数%1").arg(m), QStringLiteral("2/7 2"), 2, 7},
    };
    // Column 2, row 2, four columns and five rows: the column is printed as 3, being counted from
    // zero, and the row as 2.
    for (const Case &k : cases)
        EXPECT_EQ(CKRTXLSWriter::replacePageMacros(k.in, 2, 2, 4, 5, k.page, k.pages), k.out);
}

TEST(ReportSheet, LongGridsStartANewSheet)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    c->setName("Big");
    for (int n = 0; n < 2; ++n) {
        CKRTPage *page = c->appendPage();
        // Header and footer are needed even if empty, so that the long grid is the third one and
        // counts as body.
        page->appendGrid()->setColCount(1);
        page->appendGrid()->setColCount(1);
        CKRTPrevMatrix *body = page->appendGrid();
        body->setColCount(2);
        // Each grid fits a sheet alone, but the two together make 80000 rows, more than one sheet
        // may take.
        body->setRowCount(40000);
        setText(body, 1, 1, QStringLiteral("top%1").arg(n));
    }
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;option=ignore;path=%1").arg(path)));
    // The second grid starts in the first row of its new sheet, not at the offset it would have
    // had below the first.
    EXPECT_EQ(openpyxl(path, "print(book.sheetnames, book['Big2']['A1'].value)"), "['Big', 'Big2'] top1");
}

TEST(ReportPdf, PagesArePicturesOfThePaper)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p);
    // Neither folder exists: the PDF writer has to create them, where the workbook writer raises
    // an error.
    const QString path = dir.filePath(QStringLiteral("made/later/out.pdf"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(path)));
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3"))) << qPrintable(info);
    // 794 x 1123 pixels at 96 to the inch are 595.5 x 842.25 points; the pattern leaves room for
    // the fraction.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842"))) << qPrintable(info);
    int code = 0;
    run("qpdf", {"--check", path}, &code);
    EXPECT_EQ(code, 0);
    // pdfimages prints two heading lines and then a line per image, so three pages with one
    // picture each make five lines.
    const QString images = run("pdfimages", {"-list", path});
    EXPECT_EQ(images.split('\n', Qt::SkipEmptyParts).size(), 2 + 3) << qPrintable(images);
    // Over each picture its texts, unseen, for a reader to search and copy: per the fixture, the
    // head's two cells and the body's shown ones; not the cell the merge covers, nor a drawing.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // The same first and last page limits the output to one page, and "-" sends it to standard
        // output.
        const QString text = run("pdftotext", {"-f", QString::number(n), "-l", QString::number(n), path, "-"});
        for (const QString &shown : {QString::fromUtf8("第1页"), QString::fromUtf8("共3页"), QStringLiteral("1,234"), QStringLiteral("007"),
                                     QString::fromUtf8("合并%1").arg(n), QStringLiteral("2.5")})
            EXPECT_TRUE(text.contains(shown)) << qPrintable(shown) << " in " << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("covered"))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("pic"))) << qPrintable(text);
    }

    // Page 1 at 96 dpi against the painted page, over the thick-bordered merged cell.
    run("pdftoppm", {"-r", "96", "-png", "-f", "1", "-l", "1", "-singlefile", path, dir.filePath("page")}, &code);
    ASSERT_EQ(code, 0);
    // The grid starts at 40, 60. The cell lies behind column 1 with its line (60 + 1) and is as
    // wide as two columns with theirs, 81 + 101 = 182; its height is 20 + 1.
    const QRect cell(40 + 61, 60, 182, 21);
    const QImage rendered(dir.filePath("page.png"));
    // The page is fitted to the printable width, a fraction of a pixel off the paper's.
    krtexport::paintPage(c.p, 0).scaled(rendered.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(cell).save(dir.filePath("a.png"));
    rendered.copy(cell).save(dir.filePath("b.png"));
    // The metric counts the pixels that differ by more than the 5% allowed; only the first word of
    // the output is that number.
    const QString ae = run("compare", {"-metric", "AE", "-fuzz", "5%", dir.filePath("a.png"), dir.filePath("b.png"), dir.filePath("d.png")});
    // One per cent of 182 x 21 pixels is about 38, enough for smoothing at the edges but not for a
    // missing border.
    EXPECT_LT(ae.trimmed().section(' ', 0, 0).toDouble(), cell.width() * cell.height() * 0.01) << qPrintable(ae + images);
}

// The plain painting of pages, the PDF's where no widget application runs (a host of the report
// engine alone), for as long as it lives.
struct PlainPainting {
    // The painter is a global setting. Resetting it at the end gives later tests the usual
    // painting back.
    PlainPainting() { krtexport::setPagePainter(krtexport::paintPageStandIn); }
    ~PlainPainting() { krtexport::setPagePainter(nullptr); }
};

// Each of a cell's four lines is on the page where the cell has it, of its width, and no other,
// in a PDF painted plainly: a 200 x 100 cell at (100, 100), one set of lines a page, rendered by
// poppler at 96 dots an inch (a page pixel each) and read across its middle row and down its
// middle column. The cell spans x 100 to 300 and y 100 to 200 (its size and the one pixel after
// it); a left or top line lies from that edge inwards, a right or bottom line ends on the far
// edge.
TEST(ReportPdf, EveryLineOfACellIsOnThePlainlyPaintedPageWhereTheCellHasIt)
{
    Quiet quiet;
    PlainPainting plain;
    QTemporaryDir dir;
    struct Lines {
        int left, top, right, bottom;
    };
    // The first four cases have one line each, so a line drawn on the wrong side shows at once.
    // Then come four different widths, no line at all, and very wide ones.
    const Lines cases[] = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 3}, {2, 4, 1, 3}, {0, 0, 0, 0}, {8, 8, 8, 8}};
    Held c;
    c->setName(QStringLiteral("lines"));
    // One page per case in the same order, so the page number leads back to the case.
    for (const Lines &l : cases) {
        CKRTPage *page = c->appendPage();
        page->pageSetting().setPaperWidth(794);
        page->pageSetting().setPaperHeight(1123);
        page->appendGrid()->setColCount(1);
        page->appendGrid()->setColCount(1);
        CKRTPrevMatrix *body = page->appendGrid();
        body->setLeft(100);
        body->setTop(100);
        body->setColCount(2);
        body->setRowCount(2);
        // Row 0 and column 0 get no size; otherwise they would push the cell away from 100, 100.
        body->setColWidths(0, 0);
        body->setColWidths(1, 200);
        body->setRowHeights(0, 0);
        body->setRowHeights(1, 100);
        IKRTCellFormat *f = body->cellAt(1, 1)->cellFormat();
        f->setLeftLineWidth(l.left);
        f->setTopLineWidth(l.top);
        f->setRightLineWidth(l.right);
        f->setBottomLineWidth(l.bottom);
    }
    const QString path = dir.filePath(QStringLiteral("lines.pdf"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=pdfwriter;type=new;path=%1").arg(path)));
    int code = 0;
    run("pdftoppm", {"-r", "96", "-gray", "-png", path, dir.filePath("page")}, &code);
    ASSERT_EQ(code, 0);
    // Sorted by name, which is the page order that the loop below relies on.
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    // Stops here on a missing page, as the loop uses the page index to pick a case.
    ASSERT_EQ(pages.size(), int(std::size(cases)));

    // The dark runs along a row (across) or a column (down) from 80 to 320, as "first-last".
    const auto runs = [](const QImage &image, bool across, int at) {
        QStringList out;
        int start = -1;
        // Goes one step past the last pixel. That step counts as light, so a dark run reaching 320
        // is still closed and listed.
        for (int i = 80; i <= 321; ++i) {
            const bool dark = i <= 320 && qGray(across ? image.pixel(i, at) : image.pixel(at, i)) < 128;
            if (dark && start < 0)
                start = i;
            if (!dark && start >= 0) {
                out << QStringLiteral("%1-%2").arg(start).arg(i - 1);
                start = -1;
            }
        }
        return out;
    };
    // Gives the expected run, for example a start of 100 and a width of 3 as "100-102". From here
    // on the name hides the function that starts programs.
    const auto run = [](int from, int width) { return QStringLiteral("%1-%2").arg(from).arg(from + width - 1); };
    for (int n = 0; n < pages.size(); ++n) {
        const Lines &l = cases[n];
        SCOPED_TRACE(QStringLiteral("lines %1 %2 %3 %4").arg(l.left).arg(l.top).arg(l.right).arg(l.bottom).toStdString());
        const QImage image(dir.filePath(pages.at(n)));
        // The scans read up to pixel 320, so a smaller image must stop the test before they run.
        ASSERT_GE(image.width(), 400);
        ASSERT_GE(image.height(), 400);
        QStringList across, down;
        // Listed left before right, the order in which the scan meets them; a width of 0 adds no
        // run.
        if (l.left)
            across << run(100, l.left);
        // The line ends on pixel 300: with a width of 3 it covers 298 to 300.
        if (l.right)
            across << run(300 - l.right + 1, l.right);
        if (l.top)
            down << run(100, l.top);
        // Likewise the bottom line ends on pixel 200, so a width of 3 covers 198 to 200.
        if (l.bottom)
            down << run(200 - l.bottom + 1, l.bottom);
        // The scans cross the cell in its middle, at y 150 and x 200, away from the corners, where
        // a line of the other direction would be counted too.
        EXPECT_EQ(runs(image, true, 150).join(' ').toStdString(), across.join(' ').toStdString());
        EXPECT_EQ(runs(image, false, 200).join(' ').toStdString(), down.join(' ').toStdString());
    }
}

TEST(ReportPdf, LandscapeTemplatesGiveLandscapePages)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p, QStringLiteral("X"), 2);
    // Only the template is landscape; the pages keep their portrait settings, so the page size
    // shows that the PDF follows the template.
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
    // Two heading lines and one for each of the two pictures, so rows 2 and 3 are the pages.
    ASSERT_EQ(rows.size(), 2 + 2) << qPrintable(images);
    // Columns: page num type width height ... x-ppi y-ppi: the tall page is drawn at half the scale.
    const double ppi1 = rows.at(2).simplified().section(' ', 12, 12).toDouble();
    const double ppi2 = rows.at(3).simplified().section(' ', 12, 12).toDouble();
    // A picture drawn at half the scale has twice as many pixels to the inch, so the ratio must be
    // near 2.
    EXPECT_NEAR(ppi2 / ppi1, 2.0, 0.05) << qPrintable(images);
}

TEST(ReportXlsBook, CompoundDocumentsOfEverySize)
{
    QTemporaryDir dir;
    // The mini stream on both sides of its cutoff, then regular sectors, then a sector table
    // longer than the header's 109 entries, continued in DIFAT sectors.
    for (int size : {1, 4095, 4096, 70000, 8000000}) {
        // The first term alone repeats every 256 bytes, which would make all sectors equal. The
        // second shifts the pattern, so swapped or repeated sectors change the hash.
        QByteArray stream(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            stream[i] = char((i * 131 + i / 997) & 0xFF);
        const QString path = dir.filePath(QStringLiteral("c%1").arg(size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kcompound::document(QStringLiteral("Workbook"), stream));
        f.close();
        // Besides the stream itself, the script reads two header fields: the number of sectors in
        // the sector table, and of those that continue its list. The file must also be a whole
        // number of 512-byte sectors.
        const QString script = QStringLiteral(
            "import xlrd.compdoc, hashlib, struct, sys\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "s = xlrd.compdoc.CompDoc(data, logfile=sys.stdout).get_named_stream('Workbook')\n"
            "fat, difat = struct.unpack('<I', data[0x2C:0x30])[0], struct.unpack('<I', data[0x48:0x4C])[0]\n"
            "print(len(s), hashlib.sha1(s).hexdigest(), len(data) % 512, fat > 109, difat > 0)\n");
        // The last two answers go together. A table sector lists 128 sectors, so 8000000 bytes
        // (15625 sectors) need more than 122 of them, above the 109 that fit in the header; the
        // smaller sizes stay well below.
        const QString expected = QStringLiteral("%1 %2 0 %3 %3")
                                     .arg(size)
                                     .arg(QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Sha1).toHex()))
                                     .arg(size > 7 * 1024 * 1024 ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}).trimmed(), expected) << size;
    }
}

// One book's content in both kinds: xlrd reads the xls, openpyxl the xlsx and LibreOffice's xlsx
// of the xls, and all three print the same.
TEST(ReportXlsBook, CellsFormatsAndPageSetupInBothKinds)
{
    QTemporaryDir dir;
    // Closes the 9000-character string. Reading back its last three characters shows that a string
    // split over records is joined correctly to the end.
    const QString tail = QString::fromUtf8("x中文");
    // The same calls fill both books, so a difference in what is read back can only come from how
    // each kind is written.
    auto make = [&](KXlsxBook &book) {
        KXlsxSheet *a = book.addSheet(QString::fromUtf8("数据"));
        KXlsxSheet *b = book.addSheet(QStringLiteral("Two"));
        KXlsxFont *font = book.addFont();
        font->setName(QStringLiteral("Arial"));
        font->setSize(14);
        font->setBold();
        font->setItalic();
        font->setColor(0x123456);
        KXlsxFormat *f = book.addFormat();
        f->setFont(font);
        f->setAlignH(KXlsxFormat::AlignCenter);
        f->setAlignV(KXlsxFormat::VAlignTop);
        f->setWrap();
        f->setSolidFillRgb(0xFFFF00);
        f->setBorder(KXlsxFormat::Left, KXlsxFormat::BorderThin);
        f->setBorder(KXlsxFormat::Right, KXlsxFormat::BorderMedium);
        f->setBorder(KXlsxFormat::Top, KXlsxFormat::BorderThick);
        KXlsxFormat *g = book.addFormat();
        g->setAlignH(KXlsxFormat::AlignRight);
        g->setSolidFillRgb(0x0A0B0C);
        a->writeNumber(0, 0, 1234.5, f);
        a->writeString(0, 1, QString::fromUtf8("中文 text"), g);
        a->writeBool(0, 2, true);
        // A format without a value has to be stored as a blank cell, not dropped.
        a->setCellFormat(0, 3, g);
        // Longer than a record, and more strings than one record holds.
        a->writeString(1, 0, QString(9000, QLatin1Char('x')) + tail);
        // Fills column 5 alone, down to row 1999, whose text is checked as the last of the many
        // strings.
        for (int i = 0; i < 2000; ++i)
            a->writeString(i, 5, QString::fromUtf8("行%1").arg(i));
        a->writeString(1, 1, QStringLiteral("merged"));
        // Lies inside the merge set on the next line, rows 1 to 2 and columns 1 to 2, so it must
        // read back as empty.
        a->writeString(2, 2, QStringLiteral("covered"));
        a->setMerge(1, 2, 1, 2);
        a->setColumnWidth(0, 8.0);
        a->setColumnWidth(1, 10.86);
        a->setRowHeight(0, 15.75);
        a->setPaper(9);
        a->setLandscape(true);
        // Left, right, top and bottom are four different values, exact in binary, so a swap would
        // show and no rounding is needed.
        a->setMargins(0.5, 0.625, 1.25, 1.375);
        a->setHeader(QString::fromUtf8("&L第 &P 页&C标题&R共 &N 页"), 0.375);
        a->setFooter(QStringLiteral("&C&P / &N"), 0.4375);
        a->setHCenter();
        a->setHorPageBreak(5);
        a->setHorPageBreak(9);
        b->writeString(0, 0, QStringLiteral("second"));
        b->writeNumber(3, 1, -0.25);
    };
    // The kind is fixed when the book is made and has to match the suffix it is saved under.
    KXlsxBook xls(KXlsxBook::Xls), xlsx(KXlsxBook::Xlsx);
    make(xls);
    make(xlsx);
    const QString xlsPath = dir.filePath(QStringLiteral("both.xls")), xlsxPath = dir.filePath(QStringLiteral("both.xlsx"));
    ASSERT_TRUE(xls.save(xlsPath)) << qPrintable(xls.errorText());
    ASSERT_TRUE(xlsx.save(xlsxPath)) << qPrintable(xlsx.errorText());

    // Brings xlrd's units to those of openpyxl: merge ends are exclusive there, widths come in
    // 1/256 of a character and heights in twentieths of a point. Style numbers are turned into
    // names.
    const QString readXls = QStringLiteral(
        "s = book.sheet_by_index(0)\n"
        "print(book.sheet_names())\n"
        "print(s.cell_value(0, 0), s.cell_value(0, 1), bool(s.cell_value(0, 2)) if s.cell(0, 2).ctype == xlrd.XL_CELL_BOOLEAN else '?',"
        " 'blank' if s.cell(0, 3).ctype == xlrd.XL_CELL_BLANK else '?')\n"
        "print(len(s.cell_value(1, 0)), s.cell_value(1, 0)[-3:], s.cell_value(1999, 5), s.cell_value(2, 2) or 'empty',"
        " [(a, b - 1, c, d - 1) for a, b, c, d in s.merged_cells])\n"
        "print(round(s.colinfo_map[0].width / 256, 1), round(s.colinfo_map[1].width / 256), s.rowinfo_map[0].height / 20)\n"
        "H, V, B = {0: 'general', 1: 'left', 2: 'center', 3: 'right'}, {0: 'top', 1: 'center', 2: 'bottom'}, {0: None, 1: 'thin', 2: 'medium', 5: 'thick'}\n"
        "rgb = lambda i: '%02X%02X%02X' % book.colour_map[i]\n"
        "for c in (0, 1, 3):\n"
        "    xf = book.xf_list[s.cell_xf_index(0, c)]\n"
        "    fo = book.font_list[xf.font_index]\n"
        "    print(fo.name if c == 0 else '-', fo.height / 20, bool(fo.bold), bool(fo.italic), rgb(fo.colour_index) if fo.colour_index < 64 else 'auto',"
        " H[xf.alignment.hor_align], V[xf.alignment.vert_align], bool(xf.alignment.text_wrapped), rgb(xf.background.pattern_colour_index),"
        " B[xf.border.left_line_style], B[xf.border.right_line_style], B[xf.border.top_line_style], B[xf.border.bottom_line_style])\n"
        "setup = records(0xA1)[0]\n"
        "num = lambda kind: struct.unpack('<d', records(kind)[0])[0]\n"
        "print(struct.unpack('<H', setup[:2])[0], 'portrait' if struct.unpack('<H', setup[10:12])[0] & 2 else 'landscape',"
        " num(0x26), num(0x27), num(0x28), num(0x29), struct.unpack('<dd', setup[16:32]), bool(struct.unpack('<H', records(0x83)[0])[0]))\n"
        "print(text(records(0x14)[0]), '|', text(records(0x15)[0]), [b[0] for b in s.horizontal_page_breaks])\n"
        "t = book.sheet_by_index(1)\n"
        "print(t.cell_value(0, 0), t.cell_value(3, 1))\n");
    // Prints the same lines as the script above. openpyxl counts rows and columns from 1, hence
    // the subtractions for merges and the higher cell numbers.
    const QString readXlsx = QStringLiteral(
        "s = book.worksheets[0]\n"
        "print(book.sheetnames)\n"
        "flag = s.cell(1, 3).value\n"
        // LibreOffice writes a boolean cell as the formula TRUE().
        "print(s.cell(1, 1).value, s.cell(1, 2).value, flag is True or flag == '=TRUE()', 'blank' if s.cell(1, 4).value is None else '?')\n"
        "print(len(s.cell(2, 1).value), s.cell(2, 1).value[-3:], s.cell(2000, 6).value, s.cell(3, 3).value or 'empty',"
        " [(m.min_row - 1, m.max_row - 1, m.min_col - 1, m.max_col - 1) for m in s.merged_cells.ranges])\n"
        // LibreOffice keeps widths to a hundredth of a millimetre.
        "print(round(s.column_dimensions['A'].width, 1), round(s.column_dimensions['B'].width), s.row_dimensions[1].height)\n"
        "for c in (1, 2, 4):\n"
        "    x = s.cell(1, c)\n"
        "    fo = x.font\n"
        "    color = fo.color.rgb[2:] if fo.color is not None and fo.color.type == 'rgb' else 'auto'\n"
        // LibreOffice names its own substitute for the default font.
        "    print(fo.name if c == 1 else '-', fo.sz, bool(fo.b), bool(fo.i), color, x.alignment.horizontal or 'general', x.alignment.vertical or 'bottom',"
        " bool(x.alignment.wrap_text), x.fill.fgColor.rgb[2:] if x.fill.fill_type == 'solid' else 'FFFFFF',"
        " x.border.left.style, x.border.right.style, x.border.top.style, x.border.bottom.style)\n"
        "m = s.page_margins\n"
        "print(s.page_setup.paperSize, s.page_setup.orientation, m.left, m.right, m.top, m.bottom, (m.header, m.footer),"
        " bool(s.print_options.horizontalCentered))\n"
        "part = lambda h, k, p: ('&' + k + p.text) if p.text else ''\n"
        "hf = lambda h: part(h, 'L', h.left) + part(h, 'C', h.center) + part(h, 'R', h.right)\n"
        "print(hf(s.oddHeader), '|', hf(s.oddFooter), [b.id for b in s.row_breaks.brk])\n"
        "t = book.worksheets[1]\n"
        "print(t.cell(1, 1).value, t.cell(4, 2).value)\n");
    // One text for three readings: the xls, the xlsx and the xls converted by LibreOffice. A
    // change to what one script prints has to be made in the other as well.
    const std::string expected = QString::fromUtf8(
                                     "['数据', 'Two']\n"
                                     "1234.5 中文 text True blank\n"
                                     "9003 x中文 行1999 empty [(1, 2, 1, 2)]\n"
                                     "8.0 11 15.75\n"
                                     "Arial 14.0 True True 123456 center top True FFFF00 thin medium thick None\n"
                                     "- 11.0 False False auto right bottom False 0A0B0C None None None None\n"
                                     "- 11.0 False False auto right bottom False 0A0B0C None None None None\n"
                                     "9 landscape 0.5 0.625 1.25 1.375 (0.375, 0.4375) True\n"
                                     "&L第 &P 页&C标题&R共 &N 页 | &C&P / &N [5, 9]\n"
                                     "second -0.25")
                                     .toStdString();
    EXPECT_EQ(xlrd(xlsPath, readXls), expected);
    EXPECT_EQ(openpyxl(xlsxPath, readXlsx), expected);
    // A page with a painted cell, whose picture LibreOffice finds where the xlsx book has it, as
    // large as there.
    Quiet quiet;
    Held c;
    fill(c.p, QStringLiteral("X"), 1);
    const QString pagesXls = dir.filePath(QStringLiteral("pages.xls")), pagesXlsx = dir.filePath(QStringLiteral("pages.xlsx"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(pagesXls)));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(pagesXlsx)));
    // A folder of its own, because the converted pages.xls takes the name pages.xlsx, which the
    // original it is compared with already has.
    const QString lo = dir.filePath(QStringLiteral("lo-out"));
    ASSERT_TRUE(libreOfficeToXlsx(dir, {xlsPath, pagesXls}, lo));
    // An independent program has read the binary book, so mistakes that xlrd would overlook can
    // show here.
    EXPECT_EQ(openpyxl(QDir(lo).filePath(QStringLiteral("both.xlsx")), readXlsx), expected);
    // Prints the number of pictures, the anchor and the size. The size comes from the drawing's
    // extent, at 9525 units a pixel, or, where there is none, from the width and height in the PNG
    // header.
    const QString picture = QStringLiteral(
        "import zipfile, re, struct\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "d = z.read('xl/drawings/drawing1.xml').decode()\n"
        "media = [n for n in z.namelist() if n.startswith('xl/media/')]\n"
        "at = re.search(r'<xdr:from><xdr:col>(\\d+)</xdr:col>.*?<xdr:row>(\\d+)</xdr:row>', d).groups()\n"
        "if 'xdr:ext' in d:\n"
        "    size = [int(v) // 9525 for v in re.search(r'<xdr:ext cx=\"(\\d+)\" cy=\"(\\d+)\"', d).groups()]\n"
        "else:\n"
        "    size = list(struct.unpack('>II', z.read(media[0])[16:24]))\n"
        "print(len(media), at, size)\n");
    const std::string placed = openpyxl(pagesXlsx, picture);
    // The first 14 characters are checked literally: one picture at column 1, row 2. Its size is
    // left to the comparison with LibreOffice's book below.
    EXPECT_EQ(placed.substr(0, 14), "1 ('1', '2') [");
    EXPECT_EQ(openpyxl(QDir(lo).filePath(QStringLiteral("pages.xlsx")), picture), placed);

    // No xlsx package under another format's name, and nothing appended to a binary book.
    KXlsxBook wrong(KXlsxBook::Xlsx);
    wrong.addSheet(QStringLiteral("A"));
    // The save is refused because of the suffix, and the next check makes sure no file was
    // started.
    EXPECT_FALSE(wrong.save(dir.filePath(QStringLiteral("wrong.xls"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("wrong.xls"))));
    // A book of the binary kind does not load anything, not even a file it could have written
    // itself.
    KXlsxBook append(KXlsxBook::Xls);
    EXPECT_FALSE(append.load(xlsPath));
}

TEST(ReportXlsBook, EqualLooksShareAStyleAndAChangedFormatKeepsItsCellsStyle)
{
    QTemporaryDir dir;
    KXlsxBook book(KXlsxBook::Xlsx);
    KXlsxSheet *sheet = book.addSheet(QStringLiteral("S"));
    // Each call makes a new font and a new format, so two results that look alike are still
    // different objects.
    auto bold = [&book](const QString &fontName) {
        KXlsxFont *font = book.addFont();
        font->setName(fontName);
        font->setBold();
        KXlsxFormat *format = book.addFormat();
        format->setFont(font);
        format->setSolidFill(22);
        return format;
    };
    KXlsxFormat *a = bold(QStringLiteral("Arial"));
    sheet->writeString(0, 0, QStringLiteral("a"), a);
    // Another format of the same look, and one that is not the book's.
    sheet->writeString(0, 1, QStringLiteral("b"), bold(QStringLiteral("Arial")));
    // Font and format live on the stack and were not made by the book; their look must still be
    // matched with the style already stored.
    KXlsxFont ownFont;
    ownFont.setName(QStringLiteral("Arial"));
    ownFont.setBold();
    KXlsxFormat own;
    own.setFont(&ownFont);
    own.setSolidFill(22);
    sheet->writeString(0, 2, QStringLiteral("c"), &own);
    // Another font name; then the first format changed after its cell was written.
    sheet->writeString(0, 3, QStringLiteral("d"), bold(QStringLiteral("Arial Black")));
    // Changed after its cell was written: A1 must keep the old style, and the next cell gets a new
    // one.
    a->setWrap();
    sheet->writeString(0, 4, QStringLiteral("e"), a);
    // The change is made to the font, not the format, and must be noticed all the same.
    a->font()->setBold(false);
    sheet->writeString(0, 5, QStringLiteral("f"), a);
    const QString path = dir.filePath(QStringLiteral("styles.xlsx"));
    ASSERT_TRUE(book.save(path)) << qPrintable(book.errorText());
    // The style numbers show the sharing: 1 for the three equal looks, then 2 for the other font
    // name, 3 after the wrap and 4 after the font change.
    EXPECT_EQ(openpyxl(path, "import zipfile, re\n"
                             "x = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode()\n"
                             "print(' '.join(r + ':' + s for r, s in re.findall(r'<c r=\"([A-Z]+1)\" s=\"(\\d+)\"', x)))\n"
                             "c = book['S']\n"
                             "print(c['A1'].font.b, c['E1'].alignment.wrap_text, c['F1'].font.b, c['D1'].font.name)\n"),
              "A1:1 B1:1 C1:1 D1:2 E1:3 F1:4\nTrue True False Arial Black");
}

TEST(ReportXlsBook, ReportPagesAsABinaryBook)
{
    Quiet quiet;
    QTemporaryDir dir;
    Held c;
    fill(c.p);
    const QString path = dir.filePath(QStringLiteral("pages.xls"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;option=general;path=%1").arg(path)));
    // The pattern strips font and size codes from the header, so the test does not depend on a
    // font name. The "&9" of the empty centre remains, as it has no font in front. Merge ends are
    // exclusive: (0, 1, 1, 3) is row 0, columns 1 and 2.
    EXPECT_EQ(xlrd(path, "s = book.sheet_by_index(0)\n"
                         "print(book.sheet_names(), [b[0] for b in s.horizontal_page_breaks], '|'.join(str(s.cell_value(r, 0)) for r in (0, 4, 8)))\n"
                         "print(repr(s.cell_value(1, 0)), s.cell_value(1, 2), s.cell_value(0, 1), s.merged_cells,"
                         " [round(s.colinfo_map[k].width / 256, 2) for k in range(3)], s.rowinfo_map[0].height / 20)\n"
                         "xf = book.xf_list[s.cell_xf_index(0, 1)]\n"
                         "print(xf.border.left_line_style, xf.border.top_line_style, '%02X%02X%02X' % book.colour_map[xf.background.pattern_colour_index])\n"
                         "import re\n"
                         "print(re.sub(r'&\"[^\"]*\"&\\d+ ?', '', text(records(0x14)[0])))\n"),
              QString::fromUtf8("['X'] [5, 9, 13] 1234.0|1234.0|1234.0\n"
                                "'007' 2.5 合并1 [(0, 1, 1, 3), (4, 5, 1, 3), (8, 9, 1, 3)] [8.0, 10.86, 13.71] 15.75\n"
                                "5 5 00FFFF\n"
                                "&L第 &P 页&C&9&R共 &N 页")
                  .toStdString());
    // The third sheet must show the text of the third page, not just carry the right name.
    const QString multi = dir.filePath(QStringLiteral("multi.xls"));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;type=new;option=multi;path=%1").arg(multi)));
    EXPECT_EQ(xlrd(multi, "print(book.sheet_names(), book.sheet_by_index(2).cell_value(0, 1))"), QString::fromUtf8("['X', 'X2', 'X3'] 合并3").toStdString());

    // The file handed to the desktop is named for its kind.
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;path=ignored.xls")));
    ASSERT_TRUE(exportTo(c.p, QStringLiteral("provider=excelwriter;path=ignored.xlsx")));
    // The path is not written to, but its suffix still decides the kind of book and with it the
    // suffix of the temporary file.
    ASSERT_EQ(quiet.opened.size(), 2);
    EXPECT_TRUE(quiet.opened.at(0).endsWith(QLatin1String(".xls"))) << qPrintable(quiet.opened.at(0));
    EXPECT_EQ(xlrd(quiet.opened.at(0), "print(book.sheet_names())"), "['X']");
    EXPECT_TRUE(quiet.opened.at(1).endsWith(QLatin1String(".xlsx"))) << qPrintable(quiet.opened.at(1));
    EXPECT_EQ(openpyxl(quiet.opened.at(1), "print(book.sheetnames)"), "['X']");
    for (const QString &f : quiet.opened)
        QFile::remove(f);

    // A binary sheet has 256 columns: a wider grid fits only the xlsx book.
    Held wide;
    wide->setName(QStringLiteral("W"));
    CKRTPage *page = wide->appendPage();
    page->appendGrid()->setColCount(1);
    page->appendGrid()->setColCount(1);
    CKRTPrevMatrix *body = page->appendGrid();
    // With column 0 not written, 299 columns remain, more than a binary sheet holds but well
    // within an xlsx sheet.
    body->setColCount(300);
    body->setRowCount(2);
    setText(body, 299, 1, QStringLiteral("last"));
    const QString wideXls = dir.filePath(QStringLiteral("wide.xls")), wideXlsx = dir.filePath(QStringLiteral("wide.xlsx"));
    // The limit is checked while the pages are written, so the general export message arrives.
    // That happens before save, hence no file below.
    EXPECT_EQ(raised([&] { exportTo(wide.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(wideXls)); }),
              QString::fromUtf8("导出 Excel 文件时发生错误！"));
    EXPECT_FALSE(QFileInfo::exists(wideXls));
    ASSERT_TRUE(exportTo(wide.p, QStringLiteral("provider=excelwriter;type=new;path=%1").arg(wideXlsx)));
    // The last grid column, 299, is also column 299 on the sheet when counted from 1, as no column
    // before it is hidden.
    EXPECT_EQ(openpyxl(wideXlsx, "print(book.active.cell(1, 299).value)"), "last");

    // Sheets are added to xlsx books only: a binary book is left as it was.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // The load fails before a sheet is added or anything is saved, which the comparison of the
    // bytes confirms.
    EXPECT_EQ(raised([&] { exportTo(c.p, QStringLiteral("provider=excelwriter;type=append;path=%1").arg(path)); }),
              QString::fromUtf8("导出 Excel 文件时发生错误！"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), bytes);
}
