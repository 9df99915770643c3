// What a template file may cost and change: nesting is refused before anything is built (in a
// child, so a parser that recursed could only end that one), a large legitimate template loads
// within a small multiple of its size, and a refused or foreign file leaves the template whole.
#include "krtbands.h"
#include "krtcellexprformat.h"
#include "krtcomptr.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtlargefiles.h"
#include "krtmetadata.h"
#include "krtpagesetting.h"
#include "krtparameters.h"
#include "krtprevmatrix.h"
#include "ktestsupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace krtreaderbounds_test {

// Turns the outcome of a call into bytes a test can compare or send back from a child. A
// KVNException becomes its message in UTF-8, and a normal return becomes the marker text, so a
// missing refusal shows up as a wrong message. Exceptions of other types are not caught and pass
// on to the caller.
QByteArray raisedText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message().toUtf8();
    }
    return "<nothing raised>";
}

// Wraps depth empty elements, one inside the other, between head and tail. The head may leave
// elements open as long as the tail closes them, so the result is well formed and its depth is
// what a reader has to object to.
QByteArray nested(const QByteArray &head, const QByteArray &tail, int depth)
{
    QByteArray text = head;
    // A level costs seven bytes, three for the opening tag and four for the closing one: depth
    // 100000 adds 700,000 bytes, reserved once instead of grown tag by tag.
    text.reserve(head.size() + tail.size() + depth * 7);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + tail;
}

TEST(DeepNesting, TemplateTextsNestedBeyondTheLimitAreRefusedInAChild)
{
    // The three texts differ in what precedes the root: nothing, a DOCTYPE, and a DOCTYPE that
    // declares an entity. All must give the same message, so the limit may not depend on the
    // prolog.
    const QByteArray cases[] = {
        nested("<Report>", "</Report>", 100000),
        nested("<!DOCTYPE Report><Report>", "</Report>", 100000),
        nested("<?xml version=\"1.0\"?><!DOCTYPE Report [<!ENTITY e \"x\">]><Report>", "</Report>", 100000),
    };
    for (const QByteArray &bytes : cases) {
        const ktest::KChildRun run = ktest::runInChild([&] {
            CKRTMetaData t;
            // The name is set before the load and joined to the message, so one result shows both
            // that the text was refused and that the old name survived.
            t.setName(QStringLiteral("Kept"));
            const QByteArray message = raisedText([&] { t.loadFromBytes(bytes); });
            return message + "|" + t.name().toUtf8();
        });
        // ASSERT leaves the test at the first child that did not finish, as its result would mean
        // nothing. Only 60 bytes of the text are printed, not all 700,000.
        ASSERT_TRUE(run.finished) << bytes.left(60).constData();
        EXPECT_EQ(run.result, QString::fromUtf8("模板文件的元素嵌套超过 256 层|Kept").toUtf8());
    }
}

// Other texts the engine parses into a document: a parameter list and a pasted grid.
TEST(DeepNesting, ParameterListsAndPastedGridsNestedBeyondTheLimitAreRefusedInAChild)
{
    const QString deepParameters = QString::fromLatin1(nested("<Parameter>", "</Parameter>", 100000));
    const ktest::KChildRun parameters = ktest::runInChild([&] {
        KComPtr<CKRTParameters> list(new CKRTParameters);
        // One parameter is in the list beforehand: a setXML that emptied the list before refusing
        // the text would report 0 instead of 1.
        list->add(QStringLiteral("Year"), rdtInteger);
        const QByteArray message = raisedText([&] { list->setXML(deepParameters); });
        return message + "|" + QByteArray::number(list->count());
    });
    ASSERT_TRUE(parameters.finished);
    // Only the phrase with the limit is matched, so the words around it may change without
    // breaking the test.
    EXPECT_TRUE(parameters.result.contains("elements nest deeper than 256 levels")) << parameters.result.constData();
    EXPECT_TRUE(parameters.result.endsWith("|1")) << parameters.result.constData();

    // The head holds a complete cell with the value x ahead of the nesting. A paste that applied
    // cells as it met them could leave x where the test expects kept.
    const QString deepGrid = QString::fromLatin1(nested("<Grid><Row><Cell Value='x'/>", "</Row></Grid>", 100000));
    const ktest::KChildRun pasted = ktest::runInChild([&] {
        CKRTPrevCellFormats pool;
        // The grid is given a pointer to the pool, so the pool is declared first and destroyed
        // last.
        CKRTPrevMatrix grid(&pool, 2, 2);
        grid.cellAt(0, 0)->setValue(QStringLiteral("kept"));
        // Unlike the loads above, this call is not wrapped in raisedText: a refused paste is
        // expected to return normally and show itself only in the unchanged cell.
        grid.pasteFromText(deepGrid, 0, 0, 1, 1);
        return grid.cellAt(0, 0)->value().toUtf8();
    });
    ASSERT_TRUE(pasted.finished);
    EXPECT_EQ(pasted.result, "kept");
}

TEST(ForeignRootRefused, ADocumentWithAnotherRootIsNoTemplate)
{
    CKRTMetaData t;
    t.setName(QStringLiteral("Kept"));
    const QByteArray before = t.fileBytes();
    // All three are well-formed XML, so the root name is the ground for refusal. The last one even
    // has a MetaData element, but under another root.
    const QByteArray cases[] = {"<Foo/>", "<html><head><title>x</title></head><body><p>page</p></body></html>",
                                "<?xml version=\"1.0\"?><CKRTReportBuilder><MetaData/></CKRTReportBuilder>"};
    for (const QByteArray &bytes : cases) {
        const QByteArray message = raisedText([&] { t.loadFromBytes(bytes); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("不是报表模板文件").toUtf8())) << message.constData();
        // The same template goes through all the cases and is compared with its first saved form,
        // so a change made by any of them is caught.
        EXPECT_EQ(t.fileBytes(), before);
    }
}

TEST(FailedLoadKeepsData, ARefusedFileLeavesTheWatermarkDataSourcesAndParameters)
{
    CKRTMetaData t;
    t.setName(QStringLiteral("Kept"));
    CKRTWaterMark *mark = dynamic_cast<CKRTWaterMark *>(t.waterMark());
    mark->setFontSize(77); // a setting the file leaves out while the text is empty
    const QByteArray before = t.fileBytes();
    // Parts read before the bad grid: a watermark, a data source and a parameter.
    const QByteArray refused = "<Report EngineVersion=\"4.1.0\" Name=\"Other\">"
                               "<DataSources><DataSource Name=\"Src\"/></DataSources>"
                               "<Parameters><Parameter Name=\"P\" DataType=\"1\"/></Parameters>"
                               "<BackImage Value=\"aW1hZ2U=\" ImageOpacity=\"10\"/>"
                               "<BackText Value=\"Draft\" FontSize=\"20\"/>"
                               "<Detail><Grid RowCount=\"-1\"/></Detail></Report>";
    // The negative row count comes last in the text, after the other parts have been read. Any
    // message will do here; what matters is that the load raised one.
    EXPECT_NE(raisedText([&] { t.loadFromBytes(refused); }), "<nothing raised>");
    EXPECT_EQ(t.fileBytes(), before);
    // The mark is also asked directly, because the saved bytes leave out the font size while the
    // text is empty: a change from 77 to the file's 20 would not show in the comparison above.
    EXPECT_EQ(mark->backImage(), QString());
    EXPECT_EQ(mark->text(), QString());
    EXPECT_EQ(mark->fontSize(), 77);
    // The test never sets the opacity, so 50 is the value the mark started with; the refused file
    // carries 10.
    EXPECT_EQ(mark->backImageOpacity(), 50);
    // Gives back the reference held since waterMark(). The checks above are EXPECTs, so a failed
    // one still reaches this line.
    mark->Release();
}

TEST(ReaderMemoryBound, ALargeTemplateLoadsWithinTenTimesItsSize)
{
    const QByteArray bytes = krtfixture::largeTemplateText(3000);
    // Guards the fixture: with a small text, fixed costs would outweigh the ratio measured below.
    // The shift by 20 makes the figure 15 MiB.
    ASSERT_GT(bytes.size(), 15 << 20);
    const ktest::KChildRun run = ktest::runInChild([&] {
        CKRTMetaData t;
        t.loadFromBytes(bytes);
        CKRTDesignMatrix *grid = t.detailBandObj()->designMatrixObj();
        // Cells are addressed by column, then row, both from 0, so (59, 2999) is the last of 60 x
        // 3000 = 180,000 cells. Its expression shows that the load reached the end of the grid.
        return QByteArray::number(grid->rowCount() * grid->colCount()) + " " +
               grid->designCellObj(59, 2999)->valueExpr().toUtf8();
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, "180000 =Orders.Amount59 * 2999");
    // The bound scales with the input, so it still holds its meaning if the fixture grows; the
    // cast keeps the product in 64 bits.
    EXPECT_LT(run.peakGrowthBytes, 10 * qint64(bytes.size())) << run.peakGrowthBytes / 1048576 << " MB";
}

TEST(ReaderMemoryBound, ATemplateOfManyFormatsLoadsWithinTenTimesItsSize)
{
    const QByteArray bytes = krtfixture::largeTemplateText(2100, true);
    ASSERT_GT(bytes.size(), 20 << 20);
    const ktest::KChildRun run = ktest::runInChild([&] {
        CKRTMetaData t;
        t.loadFromBytes(bytes);
        CKRTDesignMatrix *grid = t.detailBandObj()->designMatrixObj();
        // Counted row by row, this cell has the number 2099 * 60 + 59 = 125999, which the fixture
        // uses as its font colour.
        CKRTCellExprFormat *last = grid->designCellObj(59, 2099)->exprFormatObj();
        return QByteArray::number(t.exprFormatPool()->count()) + " " + last->expr(ftFontIsBold).toUtf8() + " " +
               last->expr(ftFontColor).toUtf8();
    });
    ASSERT_TRUE(run.finished);
    // 2,100 rows of 60 cells, each its own format (and the page bands' one); the last is cell
    // 125,999's.
    EXPECT_EQ(run.result, "126001 True 125999");
    EXPECT_LT(run.peakGrowthBytes, 10 * qint64(bytes.size())) << run.peakGrowthBytes / 1048576 << " MB";
}

// The formats read an element at a time give the template the document road gives it: saved
// again, both are the file they were read from.
TEST(ReaderMemoryBound, ATemplateOfFormatsSavesAsTheFileItWasReadFrom)
{
    CKRTMetaData made;
    CKRTDesignMatrix *grid = made.detailBandObj()->designMatrixObj();
    grid->setColCount(3);
    grid->setRowCount(2);
    // Together with the bold flag of the odd cells this gives four distinct formats: cells 0 and 2
    // are equal, so are 1 and 5, while 3 and 4 stand alone.
    const char *const colours[] = {"255", "=Orders.Colour", "255", "", "65280", "=Orders.Colour"};
    for (int i = 0; i < 6; ++i) {
        CKRTDesignCell *cell = grid->designCellObj(i % 3, i / 3);
        cell->setValueExpr(QStringLiteral("=Orders.Amount%1").arg(i));
        cell->exprFormatObj()->setExpr(ftFontColor, QString::fromLatin1(colours[i]));
        cell->exprFormatObj()->setExpr(ftFontIsBold, i % 2 ? QStringLiteral("True") : QString());
    }
    const QByteArray file = made.fileBytes();
    // Six cells with a format, four of them distinct, and the one the page bands' cells share
    // (without lines): the pool lists five.
    ASSERT_EQ(file.count("<CellFormat "), 5);
    // The second text replaces whatever stands before the root with a DOCTYPE; the content from
    // the root on is the same.
    for (const QByteArray &text : {file, "<!DOCTYPE Report>" + file.mid(file.indexOf("<Report"))}) {
        CKRTMetaData read;
        read.loadFromBytes(text);
        EXPECT_EQ(read.exprFormatPool()->count(), 5);
        EXPECT_EQ(read.detailBandObj()->designMatrixObj()->designCellObj(2, 1)->exprFormatObj()->expr(ftFontColor),
                  QStringLiteral("=Orders.Colour"));
        // Both texts are compared with the first file, not with themselves: the added DOCTYPE is
        // not expected to come back.
        EXPECT_EQ(read.fileBytes(), file) << text.left(40).constData();
    }
}

TEST(ReaderMemoryBound, AnAllocationFailureIsTheReadersOwnErrorNamingTheFile)
{
    if (ktest::underSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
    if (ktest::rerunAlone())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(krtfixture::largeTemplateText(1500));
    // Closing writes out what QFile still buffers, so the child finds the whole file.
    file.close();
    // The limit is set inside the child, so the test process keeps its own address space. It comes
    // before the template is made, so the whole load runs under it.
    const ktest::KChildRun run = ktest::runInChild([&] {
        // Room to read the file, not to build its 90,000 cells.
        ktest::limitAddressSpace(qint64(40) << 20);
        CKRTMetaData t;
        return raisedText([&] { t.loadFromFile(path); });
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(QString::fromUtf8(run.result).toStdString(), "内存不足，无法读取模板文件：" + path.toStdString());
}

TEST(ReaderMemoryBound, AFileAboveTheCapIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing gives the file a length one byte over the cap without writing any content, which is
    // enough for a check on size.
    ASSERT_TRUE(file.resize(CKRTMetaData::maxFileSize + 1));
    file.close();
    const ktest::KChildRun run = ktest::runInChild([&] {
        CKRTMetaData t;
        return raisedText([&] { t.loadFromFile(path); });
    });
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.result.startsWith(QString::fromUtf8("模板文件过大").toUtf8())) << run.result.constData();
    // Backs up the message with a cost: turning the file away may not grow the child by 64 MiB or
    // more.
    EXPECT_LT(run.peakGrowthBytes, qint64(64) << 20);
}

} // namespace krtreaderbounds_test
