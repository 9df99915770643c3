// What a result file may cost and change: nesting is refused before either reader builds
// anything (in a child, so a recursing parser could only end that one), bad UTF-8 is refused,
// a refused file leaves the container's back image, and a large file stays within a small
// multiple of its size.
#include "krterrors.h"
#include "krtimage.h"
#include "krtpagecontainer.h"
#include "ktestsupport.h"
#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

namespace krtcontainerbounds_test {

// Feeds container and list readers with files that are too deep, cut short, wrongly encoded or
// very large, and checks the error text, what the container still holds and how much memory the
// load took. raisedText() turns a KRTException into its UTF-8 message, or a fixed marker when the
// call succeeds, so that an outcome can be compared as bytes and handed back from a child process.
// Large inputs are made by saving a small result and repeating a piece of its text, which keeps
// them in the form the writer produces.
QByteArray raisedText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &error) {
        return error.message().toUtf8();
    }
    return "<nothing raised>";
}

// Owns one reference for its lifetime, so the container is released on every way out of a scope.
// Do not copy it: a copy would release the same container without having added a reference.
struct HeldContainer {
    CKRTPageContainer *p = new CKRTPageContainer;
    HeldContainer() { p->AddRef(); }
    ~HeldContainer() { p->Release(); }
    CKRTPageContainer *operator->() const { return p; }
};

QByteArray deep(const QByteArray &head, const QByteArray &tail, int depth)
{
    return head + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) + tail;
}

// A result of pages x 6 x 12 cells, as the page builder leaves it.
QByteArray resultText(int pages)
{
    HeldContainer c;
    for (int p = 0; p < pages; ++p) {
        CKRTPrevMatrix *g = c->appendPage()->appendGrid();
        g->setColCount(6);
        g->setRowCount(12);
        for (int r = 0; r < 12; ++r)
            for (int col = 0; col < 6; ++col) {
                CKRTPrevCell *cell = g->cellAt(col, r);
                cell->format().assign(nullptr);
                // The value encodes its place: page * 1000 + row * 10 + column. On page 0 the cell
                // in column 5 of row 11 holds 110 + 5 = 115, and no two cells of a page are alike.
                cell->setValue(QString::number(p * 1000 + r * 10 + col));
            }
    }
    return c->fileBytes(ffXML);
}

TEST(DeepNesting, ContainerFilesNestedBeyondTheLimitAreRefusedInAChild)
{
    const QByteArray bad = QString::fromUtf8("文件格式非法").toUtf8();
    const QByteArray badList = QString::fromUtf8("XML 格式非法").toUtf8();
    struct Case {
        const char *what;
        QByteArray text;
        bool list;
    };
    const Case cases[] = {
        {"behind a document type", deep("<!DOCTYPE PageContainer><PageContainer>", "</PageContainer>", 100000), false},
        {"inside the attributes", deep("<PageContainer><Attrib>", "</Attrib></PageContainer>", 40000), false},
        {"a list behind a document type",
         deep("<!DOCTYPE PageContainers><PageContainers><PageContainer>", "</PageContainer></PageContainers>", 100000),
         true},
    };
    for (const Case &c : cases) {
        const ktest::KChildRun run = ktest::runInChild([&] {
            // The list has no holder like HeldContainer, so it is referenced and released by hand;
            // raisedText() catches the reader's exception, so Release() is still reached.
            if (c.list) {
                auto *list = new CKRTPageContainers;
                list->AddRef();
                const QByteArray message = raisedText([&] { list->loadFromBytes(c.text); });
                list->Release();
                return message;
            }
            HeldContainer container;
            // A page put in beforehand: the count of 1 in the result shows that the refused file
            // neither removed it nor added another.
            container->appendPage();
            const QByteArray message = raisedText([&] { container->loadFromBytes(c.text); });
            return message + "|" + QByteArray::number(container->pageCount());
        });
        // Checked first, because a child that died has no result worth comparing.
        ASSERT_TRUE(run.finished) << c.what;
        const QByteArray why = QString::fromUtf8("：元素嵌套超过 256 层（第 1 行）").toUtf8();
        EXPECT_EQ(run.result, c.list ? badList + why : bad + why + "|1") << c.what;
    }
}

TEST(InvalidEncoding, AContainerWithBytesThatAreNotUtf8IsRefused)
{
    QByteArray text = resultText(1);
    const int at = text.indexOf("Value=\"1\"");
    ASSERT_GT(at, 0);
    QByteArray broken = text;
    // Offset 7 skips the seven characters Value=" and lands on the digit. The lead byte promises a
    // continuation byte, but the closing quote follows, so the sequence is invalid.
    broken[at + 7] = '\xC3'; // a lead byte before a quote
    HeldContainer c;
    c->appendPage();
    EXPECT_TRUE(raisedText([&] { c->loadFromBytes(broken); }).startsWith(QString::fromUtf8("文件格式非法：已损坏（第 ").toUtf8()));
    EXPECT_EQ(c->pageCount(), 1);
    // The same container takes the intact text afterwards, so the refusal came from the one
    // changed byte and left the container usable.
    EXPECT_EQ(raisedText([&] { c->loadFromBytes(text); }), "<nothing raised>");
}

TEST(FailedLoadKeepsData, ARefusedFileLeavesNoBackImage)
{
    QTemporaryDir dir;
    QImage png(5, 4, QImage::Format_ARGB32);
    png.fill(Qt::blue);
    ASSERT_TRUE(png.save(dir.filePath(QStringLiteral("back.png"))));
    CKRTImage picture;
    picture.loadFromFile(dir.filePath(QStringLiteral("back.png")));
    QDomDocument scratch;
    QDomElement image = scratch.createElement(QStringLiteral("BackImage"));
    picture.saveToXML(image);
    scratch.appendChild(image);
    // An indent of -1 writes the element without added white space, ready to be placed inside the
    // file text below.
    const QByteArray imageText = scratch.toByteArray(-1);
    for (bool dataModelRoad : {false, true}) {
        // The image comes before a grid whose format index points nowhere; a document type keeps
        // the file off the one-pass reader on the second round.
        const QByteArray refused = QByteArray(dataModelRoad ? "<!DOCTYPE PageContainer>" : "") + "<PageContainer>" + imageText +
                                   "<Pages><Page><Grids><Grid ColCount=\"1\" RowCount=\"1\"><Cell "
                                   "CellFormatIdx=\"77\"/></Grid></Grids></Page></Pages></PageContainer>";
        HeldContainer c;
        // The container starts with one page and no back image, and must be in that state again
        // after the refusal, although the image stands in the file before the faulty cell.
        c->appendPage();
        EXPECT_NE(raisedText([&] { c->loadFromBytes(refused); }), "<nothing raised>") << dataModelRoad;
        EXPECT_EQ(c->backImage(), nullptr) << dataModelRoad;
        EXPECT_EQ(c->pageCount(), 1) << dataModelRoad;
    }
}

// Each reader says why it refuses a file, after the lead text its callers know: too deep (the
// line), cut short (the line), or another document (its root).
TEST(ReaderErrorsSayWhy, ContainersAndListsSayWhyTheyRefuseADeepCutOrForeignFile)
{
    // 300 levels are just somewhat beyond the limit of 256, so the refusal comes from the count
    // and not from sheer size.
    const QByteArray levels = QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
    struct Case {
        bool list;
        QByteArray text;
        const char *message;
    };
    const Case cases[] = {
        {false, "<PageContainer>" + levels + "</PageContainer>", "文件格式非法：元素嵌套超过 256 层（第 1 行）"},
        {false, "<PageContainer>\n<Pages>\n<Page>", "文件格式非法：文件不完整，在第 3 行被截断"},
        {false, "<html>\n<body/>\n</html>", "文件格式非法：根元素为 html"},
        {false, "<PageContainers/>", "文件格式非法：根元素为 PageContainers"},
        {false, "", "文件格式非法：没有根元素"},
        {true, "<PageContainers><PageContainer>" + levels + "</PageContainer></PageContainers>",
         "XML 格式非法：元素嵌套超过 256 层（第 1 行）"},
        {true, "<PageContainers>\n<PageContainer>\n<Pages>\n", "XML 格式非法：文件不完整，在第 4 行被截断"},
        {true, "<PageContainer/>", "XML 格式非法：根元素为 PageContainer"},
    };
    for (const Case &c : cases) {
        QByteArray message;
        if (c.list) {
            auto *list = new CKRTPageContainers;
            list->AddRef();
            message = raisedText([&] { list->loadFromBytes(c.text); });
            list->Release();
        } else {
            HeldContainer container;
            message = raisedText([&] { container->loadFromBytes(c.text); });
        }
        EXPECT_EQ(QString::fromUtf8(message).toStdString(), c.message) << c.text.left(40).constData();
    }
}

// The file of a long report: the pages of a small one written again and again.
QByteArray manyPages(int pages)
{
    const QByteArray one = resultText(1);
    // The closing bracket in the searched text matters: it keeps <Pages> and <PageContainer> from
    // matching.
    const int from = one.indexOf("<Page>");
    // The 7 is the length of the closing tag, so the repeated piece is one complete page element.
    const int to = one.indexOf("</Page>") + 7;
    return one.left(from) + one.mid(from, to - from).repeated(pages) + one.mid(to);
}

TEST(ReaderMemoryBound, ALargeResultFileLoadsWithinTenTimesItsSize)
{
    const QByteArray text = manyPages(4000);
    // Makes sure that the input is more than 15 MiB, so that fixed costs weigh little against the
    // limit of ten times its size.
    ASSERT_GT(text.size(), 15 << 20);
    const ktest::KChildRun run = ktest::runInChild([&] {
        HeldContainer c;
        c->loadFromBytes(text);
        return QByteArray::number(c->pageCount()) + " " + c->pageAt(3999)->gridAt(0)->cellAt(5, 11)->value().toUtf8();
    });
    ASSERT_TRUE(run.finished);
    // The last page is a copy of page 0, so its last cell reads 115, without the 3999 * 1000 that
    // a page built separately would have.
    EXPECT_EQ(run.result, "4000 115");
    EXPECT_LT(run.peakGrowthBytes, 10 * qint64(text.size())) << run.peakGrowthBytes / 1048576 << " MB";
}

// One page whose cells each have a format of their own: the format list is most of the file.
QByteArray manyFormats(int formats)
{
    HeldContainer c;
    CKRTPrevMatrix *g = c->appendPage()->appendGrid();
    g->setColCount(1);
    g->setRowCount(1);
    g->cellAt(0, 0)->format().setFontIsBold(true);
    const QByteArray one = c->fileBytes(ffXML);
    // The search starts at the list's opening tag, and the space after the name keeps that tag
    // itself from matching.
    const int at = one.indexOf("<CellFormat ", one.indexOf("<CellFormats>"));
    const int from = one.lastIndexOf('\n', at) + 1;
    const int end = one.indexOf("</CellFormats>", at);
    // Whole lines, from the first format up to the line of the closing tag, so that copies can be
    // put one after another with their line breaks.
    const QByteArray list = one.mid(from, one.lastIndexOf('\n', end) + 1 - from);
    QByteArray body;
    for (int n = 0; n < formats; ++n)
        body += QByteArray(list).replace("<CellFormat ", "<CellFormat FontColor=\"" + QByteArray::number(n) + "\" ");
    return one.left(from) + body + one.mid(one.lastIndexOf('\n', end) + 1);
}

TEST(ReaderMemoryBound, AResultFileOfManyFormatsLoadsWithinTenTimesItsSize)
{
    const QByteArray text = manyFormats(55000);
    ASSERT_GT(text.size(), 20 << 20);
    const ktest::KChildRun run = ktest::runInChild([&] {
        HeldContainer c;
        c->loadFromBytes(text);
        IKRTCellFormats *formats = c->cellFormats();
        // The last entry is bold only if the order of the file was kept up to its end.
        IKRTCellFormat *last = formats->items(formats->count() - 1);
        return QByteArray::number(formats->count()) + " " + (last->fontIsBold() ? "bold" : "plain");
    });
    ASSERT_TRUE(run.finished);
    // The page's two formats (the default and the bold one) written 55,000 times: the list keeps
    // all 110,000, the bold one last.
    EXPECT_EQ(run.result, "110000 bold");
    EXPECT_LT(run.peakGrowthBytes, 10 * qint64(text.size())) << run.peakGrowthBytes / 1048576 << " MB";
}

TEST(ReaderMemoryBound, AnAllocationFailureIsTheReadersOwnErrorNamingTheFile)
{
    if (ktest::underSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
    if (ktest::rerunAlone())
        return;
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("large.xml"));
    const QString list = dir.filePath(QStringLiteral("list.xml"));
    const QByteArray text = manyPages(3000);
    // The second file wraps the same container in a list. Its text is taken from the container's
    // opening tag on, so nothing that stood before the root ends up in the middle of the new
    // document.
    for (const auto &[name, bytes] : {std::make_pair(single, text),
                                      std::make_pair(list, "<PageContainers>" + text.mid(text.indexOf("<PageContainer")) + "</PageContainers>")}) {
        // Local to the loop body, so each file is flushed and closed before a child opens it.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    for (const QString &path : {single, list}) {
        // The limit is set inside the child and therefore does not restrict the test process or
        // the following round.
        const ktest::KChildRun run = ktest::runInChild([&] {
            // Room to read the file, not to build its pages.
            ktest::limitAddressSpace(qint64(20) << 20);
            if (path == list) {
                auto *l = new CKRTPageContainers;
                l->AddRef();
                const QByteArray message = raisedText([&] { l->loadFromFile(path); });
                l->Release();
                return message;
            }
            HeldContainer c;
            return raisedText([&] { c->loadFromFile(path); });
        });
        ASSERT_TRUE(run.finished) << path.toStdString();
        // Both readers must give the same message with the path in it, not the lead text for a
        // malformed file.
        EXPECT_EQ(QString::fromUtf8(run.result), QString::fromUtf8("内存不足，无法读取文件[%1]").arg(path));
    }
}

} // namespace krtcontainerbounds_test
