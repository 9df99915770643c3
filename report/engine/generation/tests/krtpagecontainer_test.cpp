// Pages, containers and container lists, and their file in both forms.
#include "krterrors.h"
#include "krtimage.h"
#include "krtpagecontainer.h"
#include "krtxmltext.h"
#include "kvnxml/kvnxml.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <gtest/gtest.h>

namespace krtpagecontainer_test {

// Gives the message of the KRTException the call raises, or a marker text no comparison can
// mistake for an empty message. Other exception types are not caught and fail the test that made
// the call.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &error) {
        return error.message();
    }
    return QStringLiteral("<nothing raised>");
}

// Gives the tool's exit code, or -1 when it could not be started or crashed, so a missing tool is
// not taken for success. The wait has no time limit.
int run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The ASSERT leaves only this helper, not the test that called it. Opening for writing alone
// empties an existing file, so one path can serve several texts, and the file is closed on return,
// before the caller reads it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A counted container held for the test.
struct Held {
    // Held through the one reference taken in the constructor and given back in the destructor. A
    // Held must not be copied, since both copies would release that same reference.
    CKRTPageContainer *p;
    // A new object starts with a count of 0, so the reference has to be taken before anything else
    // takes and releases one.
    Held() : p(new CKRTPageContainer) { p->AddRef(); }
    ~Held() { p->Release(); }
    CKRTPageContainer *operator->() const { return p; }
};

// Makes a small picture file and returns it in the text form cells store, by way of CKRTImage, so
// the tests need no picture of their own on disk.
QString pictureText(const QTemporaryDir &dir)
{
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath("back.png");
    image.save(path);
    CKRTImage holder;
    holder.loadFromFile(path);
    return holder.text();
}

// Two pages: a header grid and a body grid with a merge, a back image, rim lines and formats.
void fill(CKRTPageContainer &c, const QTemporaryDir &dir)
{
    c.setName("report");
    for (int p = 0; p < 2; ++p) {
        CKRTPage *page = c.appendPage();
        // The two pages differ in paper width, page number and the width of the last column, so a
        // reader that mixed them up or read one twice would be noticed.
        page->pageSetting().setPaperWidth(2970 + p);
        page->pageAttribs().setIntValue(0, p + 1);
        CKRTPrevMatrix *head = page->appendGrid();
        head->setColCount(1);
        head->setRowCount(1);
        head->cellAt(0, 0)->setValue(QString::fromUtf8("第%1页").arg(p + 1));
        CKRTPrevMatrix *body = page->appendGrid();
        body->setColCount(3);
        body->setRowCount(2);
        body->setColWidths(2, 60 + p);
        // The builder gives every cell a listed format.
        for (CKRTPrevMatrix *g : {head, body})
            for (int col = 0; col < g->colCount(); ++col)
                for (int row = 0; row < g->rowCount(); ++row)
                    g->cellAt(col, row)->format().assign(nullptr);
        // Two neighbours with the same merge ID form one merged area; after reading, mergeRight(0,
        // 0) must be 1.
        body->cellAt(0, 0)->setMergeID(1);
        body->cellAt(1, 0)->setMergeID(1);
        body->cellAt(0, 0)->setValue("merged");
        body->cellAt(2, 1)->setValue("12.50");
        // Alignment, colours and a format string go to different cells, so the pool holds several
        // formats and the saved cells refer to it by different indexes.
        body->cellAt(2, 1)->format().setHorzAlignment(KRTHorzAlignment(2));
        body->cellAt(2, 1)->format().setBackColor(0xFF3366CCu);
        body->cellAt(2, 1)->format().setFontColor(0xFFCC0000u);
        body->cellAt(1, 1)->format().setFormatString("0.00");
        body->cellAt(1, 1)->setBackImage(pictureText(dir));
        // The rim values differ so that the sides can be told apart after reading: the test
        // expects 3 from bottomLines(0) and 2 from leftLines(1).
        body->applyRimLines(2, 2, 3, 1);
    }
}

// An element with its attributes sorted by name, so two saves compare as texts.
void canonical(const QDomElement &e, std::string &out, int depth)
{
    // The indent is the element's depth, which keeps a child and a sibling of the same name from
    // giving the same text.
    out += std::string(size_t(depth), ' ') + e.tagName().toStdString();
    QStringList names;
    const QDomNamedNodeMap attrs = e.attributes();
    for (int i = 0; i < attrs.count(); ++i)
        names << attrs.item(i).nodeName();
    // The document model promises no attribute order, so without sorting two equal containers
    // could give different texts.
    names.sort();
    for (const QString &n : names)
        out += " " + n.toStdString() + "=" + e.attribute(n).toStdString();
    out += "\n";
    // Only elements are followed; text and comments between them leave no trace in the result.
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        canonical(c, out, depth + 1);
}

// Everything a reader sees of a container, as one text.
std::string dump(CKRTPageContainer &c)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("PageContainer");
    doc.appendChild(root);
    // The container is seen through its own saver, so a property the saver leaves out goes
    // unnoticed here. Tests that care about one value read it directly as well.
    c.saveToXMLNode(root);
    std::string out;
    canonical(root, out, 0);
    return out;
}

TEST(ReportPageContainer, PagesGridsAndClear)
{
    Held c;
    EXPECT_EQ(c->pageCount(), 0);
    // An empty container already has one format in its pool.
    EXPECT_EQ(c->cellFormats()->count(), 1);
    const QString outOfRange = QString::fromUtf8("存取访问越界！");
    EXPECT_EQ(raised([&] { c->pages(0); }), outOfRange);
    c->addPage();
    EXPECT_EQ(raised([&] { c->pages(1); }), outOfRange);
    EXPECT_EQ(raised([&] { c->pages(-1); }), outOfRange);
    EXPECT_EQ(raised([&] { c->pages(0)->grids(0); }), outOfRange);
    // A grid added through the page's interface must be visible through the concrete page too.
    c->pages(0)->addGrid()->setColCount(2);
    EXPECT_EQ(c->pageAt(0)->gridCount(), 1);

    c->setName("kept");
    c->containerAttribs().setIntValue(0, 4);
    CKRTPrevCellFormatAdapter a(c->formats().firstFormat());
    // Changing the first format through the adapter adds an entry to the pool instead of altering
    // the shared one, hence the count of 2 below.
    a.setFontSize(30);
    // Only the pages go. The name, the attributes and both formats stay.
    c->clear();
    EXPECT_EQ(c->pageCount(), 0);
    EXPECT_EQ(c->name(), "kept");
    EXPECT_EQ(c->containerAttribs().intValue(0), 4);
    EXPECT_EQ(c->cellFormats()->count(), 2);
}

// Notes the container it was told of. The object is counted, so the container can hold it like any
// other listener.
struct Event : KInterfaceObject, IKRTAllocNewPaperEvent {
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void allocNewPaper(IKRTPageContainer *c) override { seen = c; }
    // A plain pointer for comparing, with no reference taken.
    IKRTPageContainer *seen = nullptr;
};

TEST(ReportPageContainer, AllocNewPaperEventIsHeldAndTold)
{
    Held c;
    auto *event = new Event;
    event->AddRef();
    c->setOnAllocNewPaper(event);
    // One reference is the test's and the other the container's.
    EXPECT_EQ(event->refCount(), 2);
    IKRTAllocNewPaperEvent *back = c->onAllocNewPaper();
    EXPECT_EQ(back, event);
    // The getter hands out a reference of its own. Without this release the count could not fall
    // to 1 at the end.
    back->Release();
    c->notifyAllocNewPaper();
    EXPECT_EQ(event->seen, c.p);
    // Setting null gives up the container's reference, which leaves the test's alone.
    c->setOnAllocNewPaper(nullptr);
    EXPECT_EQ(event->refCount(), 1);
    event->Release();
}

// Pages are numbered from 0 through the containers in the order they were added: the first holds 0
// to 2 and the second 3 and 4.
TEST(ReportPageContainer, ListNumbersPagesAcrossContainers)
{
    auto *list = new CKRTPageContainers;
    list->AddRef();
    Held a, b;
    for (int i = 0; i < 3; ++i)
        a->appendPage();
    for (int i = 0; i < 2; ++i)
        b->appendPage();
    list->add(a.p);
    // A null container is passed over, so the count below is 2 and not 3.
    list->add(nullptr);
    list->add(b.p);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->pageCount(), 5);
    EXPECT_EQ(list->itemsByPageIndex(3), static_cast<IKRTPageContainer *>(b.p));
    EXPECT_EQ(list->pageByIndex(3), static_cast<IKRTPage *>(b->pageAt(0)));
    // Past either end the list answers null, where the container's own pages() raises.
    EXPECT_EQ(list->pageByIndex(5), nullptr);
    EXPECT_EQ(list->pageByIndex(-1), nullptr);

    // PrePageIndex becomes the number of pages in the containers before, 0 and 3. PrePageCount
    // becomes the pages held by all the others: 5 - 3 = 2 for the first and 5 - 2 = 3 for the
    // second.
    list->setPageMacro(true, 0);
    const auto attrib = [](Held &h, const char *name) { return h->containerAttribs().itemsByName(name)->asInteger(); };
    EXPECT_EQ(std::vector<int>({attrib(a, "PrePageIndex"), attrib(b, "PrePageIndex"), attrib(a, "PrePageCount"),
                                attrib(b, "PrePageCount")}),
              std::vector<int>({0, 3, 2, 3}));
    // Switching the macro off sets the values back to 0; left behind, they would be saved with the
    // container.
    list->setPageMacro(false, 0);
    EXPECT_EQ(attrib(b, "PrePageIndex") + attrib(b, "PrePageCount") + attrib(a, "PrePageCount"), 0);

    CKRTPageInfos infos;
    infos.addAllPagesOfList(list);
    ASSERT_EQ(infos.count(), 5);
    EXPECT_EQ(infos.infoAt(4)->container, b.p);
    EXPECT_EQ(infos.infoAt(5), nullptr);
    list->Release();
    // The list has let go of its reference, and the page infos, still alive here, hold none of
    // their own.
    EXPECT_EQ(a->refCount(), 1);
}

TEST(ReportContainerFile, TwoPagesBothFormats)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Held made;
    fill(*made.p, dir);
    // Taken before any saving, so a save that changed the container would show up as a difference
    // as well.
    const std::string expected = dump(*made.p);
    for (KRTFileFormat format : {ffXML, ffCompressed}) {
        const QString path = dir.filePath(format == ffXML ? "pages.xml" : "pages.zip");
        made->saveToFile(path, format);
        if (format == ffXML) {
            // Programs from outside judge the files, xmllint here and unzip for the compressed
            // form, so the writer is not checked by its own reader alone. Both must be installed.
            EXPECT_EQ(run("xmllint", {"--noout", path}), 0);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QDomDocument doc;
            ASSERT_TRUE(doc.setContent(&f));
            EXPECT_EQ(doc.documentElement().tagName(), "PageContainer");
            EXPECT_EQ(doc.documentElement().attribute("Version"), "4.0");
        } else {
            EXPECT_EQ(run("unzip", {"-l", path}), 0);
        }
        Held back;
        back->loadFromFile(path);
        // The format is not given on reading, so loadFromFile has to recognise it from the file
        // itself.
        EXPECT_EQ(dump(*back.p), expected) << format;
        ASSERT_EQ(back->pageCount(), 2);
        CKRTPrevMatrix *body = back->pageAt(1)->gridAt(1);
        // Both dumps come from the same saver, which would hide a value it never writes; these
        // checks read the loaded objects directly.
        EXPECT_EQ(body->cellAt(2, 1)->format().backColor(), 0xFF3366CCu);
        EXPECT_EQ(body->cellAt(2, 1)->format().fontColor(), 0xFFCC0000u);
        EXPECT_EQ(body->cellAt(1, 1)->format().formatString(), "0.00");
        EXPECT_EQ(body->bottomLines(0), 3);
        EXPECT_EQ(body->leftLines(1), 2);
        EXPECT_EQ(body->mergeRight(0, 0), 1);
        EXPECT_FALSE(body->cellAt(1, 1)->backImage().isEmpty());
        EXPECT_EQ(back->pageAt(1)->pageSetting().paperWidth(), 2971);
        EXPECT_EQ(back->pageAt(1)->pageAttribs().intValue(0), 2);
    }
}

// The DOM saver's text for a root filled by saveToXMLNode.
QByteArray domText(const char *root, const std::function<void(QDomElement &)> &save)
{
    QDomDocument doc;
    // The declaration has to be appended before the root so that it stands first in the text.
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"utf-8\""));
    QDomElement e = doc.createElement(root);
    doc.appendChild(e);
    save(e);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    saveXMLDocument(doc, &buffer);
    return bytes;
}

// The DOM saver orders attributes by its hash: each line with its attributes sorted.
QByteArray sortedAttributes(const QByteArray &text)
{
    // A quote inside a value is written as an escape, so a value ends at the next quote. Line
    // breaks in values are escaped too, which is why the text can be handled line by line.
    static const QRegularExpression attribute(QStringLiteral(" ([^ =]+)=\"([^\"]*)\""));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        QStringList found;
        for (auto m = attribute.globalMatch(line); m.hasNext();)
            found << m.next().captured(0);
        found.sort();
        // The attributes are taken out and put back sorted behind a bar. A line with B="2" A="1"
        // ends in | A="1" B="2", whichever order it had, while its indent and element name are
        // still compared.
        QString rest = line;
        rest.remove(attribute);
        lines << rest + QLatin1Char('|') + found.join(QString());
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

TEST(ReportContainerFile, WrittenTextIsTheDocumentSaversText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Held c;
    fill(*c.p, dir);
    c->containerAttribs().itemsByName("PrePageIndex")->setAsInteger(3);
    {
        // The container's own back image comes from a file: a cell's picture moved up.
        QDomDocument seed;
        // The picture is cloned from the first cell that has one and put directly under the root,
        // and the container then reads the changed text as its own file.
        ASSERT_TRUE(seed.setContent(c->fileBytes(ffXML)));
        const QDomNode image = seed.elementsByTagName("BackImage").at(0).cloneNode();
        seed.documentElement().insertBefore(image, seed.documentElement().firstChild());
        c->loadFromBytes(seed.toByteArray());
        ASSERT_NE(c->backImage(), nullptr);
    }
    // Escapes, other scripts, a lone surrogate, an empty grid and a page without grids.
    const QString values[] = {"a&b<c>d\"e'f", "]]>x]>", "\t\n\r", QString::fromUtf8("合计 €1,5 😀"),
                              QString(QChar(0xD800)) + "z", QString(QChar(1)), " "};
    // Loading has replaced the pages, so the page is fetched afresh. The values go into the second
    // row, under a fixed one.
    CKRTPrevMatrix *grid = c->pageAt(0)->appendGrid();
    grid->setColCount(int(std::size(values)));
    grid->setRowCount(2);
    grid->setFixedRows(1);
    grid->setLeft(-4);
    for (int i = 0; i < int(std::size(values)); ++i) {
        CKRTPrevCell *cell = grid->cellAt(i, 1);
        cell->setValue(values[i]);
        // The types, wrap flags, macro flag and font sizes vary from cell to cell, so attributes
        // that are written only for some cells are met both present and absent.
        cell->setDataType(KRTDataType(i % 3));
        cell->setNumAutoWrap(i % 2 == 0);
        cell->setIncludePageMacro(i == 2);
        cell->format().assign(nullptr);
        cell->format().setFontSize(9 + i % 2);
    }
    c->pageAt(1)->appendGrid();
    c->appendPage();
    const QByteArray dom = domText("PageContainer", [&](QDomElement &e) { c->saveToXMLNode(e); });
    const QByteArray text = c->fileBytes(ffXML);
    // Two writers could agree on the same wrong escape, so the expected forms are checked
    // outright: a double quote is escaped and an apostrophe is not, a closing angle bracket only
    // after two square ones, and tab and line breaks as references.
    ASSERT_TRUE(text.contains("&quot;e'f") && text.contains("]]&gt;x]>") && text.contains("&#x9;&#xa;&#xd;"));
    EXPECT_EQ(sortedAttributes(text), sortedAttributes(dom));

    auto *list = new CKRTPageContainers;
    list->AddRef();
    Held other;
    fill(*other.p, dir);
    list->add(c.p);
    list->add(other.p);
    EXPECT_EQ(sortedAttributes(list->fileBytes(ffXML)),
              sortedAttributes(domText("PageContainers", [&](QDomElement &e) { list->saveToXMLNode(e); })));
    list->Release();
}

// The rules of the one-pass check as separate passes, written plainly: the control bytes first,
// then tag by tag.
bool readsAlikeSlowly(const QByteArray &text)
{
    // Control bytes are refused wherever they stand, even inside a comment or CDATA, so this pass
    // looks at the whole text before any tag is considered.
    for (char c : text)
        if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    // Only ASCII characters count as name characters. A digit, dot or hyphen may continue a name
    // but not begin one: a1 passes and 1a does not.
    const auto name = [](char c, bool first) {
        return std::isalpha(uchar(c)) || c == '_' || c == ':' || (!first && (std::isdigit(uchar(c)) || c == '.' || c == '-'));
    };
    int i = 0;
    const int n = text.size();
    // Something left open runs to the end of the text and counts as accepted; this check does not
    // judge whether the text is complete.
    const auto skipPast = [&](const char *mark) {
        const int at = text.indexOf(mark, i);
        i = at < 0 ? n : at + int(strlen(mark));
    };
    // Text between tags is skipped, since only an opening angle bracket is looked for.
    while ((i = text.indexOf('<', i)) >= 0) {
        if (text.mid(i, 4) == "<!--") {
            skipPast("-->");
        } else if (text.mid(i, 9) == "<![CDATA[") {
            skipPast("]]>");
        } else if (text.mid(i, 2) == "<?") {
            skipPast("?>");
        } else if (text.mid(i, 2) == "<!") {
            // Comments and CDATA sections also begin this way and were dealt with above, so what
            // is left, such as a DOCTYPE, is refused.
            return false;
        } else {
            bool inName = false;
            for (++i; i < n && text[i] != '>'; ++i) {
                const char c = text[i];
                // Whether a character is allowed depends on its place: after a blank, an equals
                // sign, a slash or a quoted value, the next name starts anew.
                if (name(c, !inName)) {
                    // strchr also finds the zero that ends its list, so the test of c keeps a zero
                    // byte from passing as a separator.
                    inName = true;
                } else if (strchr(" \t\n\r=/", c) && c) {
                    inName = false;
                } else if (c == '"' || c == '\'') {
                    // Inside quotes a closing angle bracket does not end the tag, but a tab, a
                    // line break or an opening bracket refuses the text. The value ends only at
                    // the kind of quote that opened it.
                    for (++i; i < n && text[i] != c; ++i)
                        if (strchr("\t\n\r<", text[i]))
                            return false;
                    inName = false;
                } else {
                    return false;
                }
            }
            // Steps over the closing bracket. In an unfinished tag this goes past the end, and the
            // test below stops the loop before another search.
            ++i;
        }
        if (i >= n)
            break;
    }
    return true;
}

TEST(ReportContainerFile, OnePassCheckKeepsTheRules)
{
    // Whole marks, names and attributes are drawn as well as single characters, because purely
    // random bytes would seldom form a comment, a tag or a quoted value.
    const std::string pieces[] = {"<", ">", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!", "\"", "'", "a", "Z",
                                  "_", ":", "1", ".", "-", " ", "\t", "\n", "\r", "=", "/", "\x01", "\x1f", "\x80", "\xe4\xb8\xad",
                                  "&", "x=\"1\"", "<Cell", "/>", "0123456789abcdef", "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97"};
    // The seed is fixed, so a failing text comes back on each run.
    std::mt19937 random(195);
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        const int length = int(random() % 16);
        for (int j = 0; j < length; ++j)
            text += QByteArray::fromStdString(pieces[random() % std::size(pieces)]);
        const bool expected = readsAlikeSlowly(text);
        refused += expected ? 0 : 1;
        // The text is printed in hex because it may hold control bytes and broken characters.
        ASSERT_EQ(krt::xmlReadsAlikeInBothParsers(text), expected) << text.toHex().constData();
    }
    // Both answers were met often.
    EXPECT_GT(refused, 2000);
    // Out of 20000 texts, more than 2000 fall on each side, so a check that always gave the same
    // answer could not pass.
    EXPECT_LT(refused, 18000);
}

TEST(ReportContainerFile, ListFileAndWrongKinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto *list = new CKRTPageContainers;
    list->AddRef();
    Held a, b;
    fill(*a.p, dir);
    b->appendPage()->appendGrid()->setColCount(1);
    list->add(a.p);
    list->add(b.p);
    // Set before saving, so the file must carry the numbering: the second container comes after
    // two pages, and 2 is what it must have after reading.
    list->setPageMacro(true, 0);
    const QString listPath = dir.filePath("list.zip");
    list->saveToFile(listPath, ffCompressed);

    auto *read = new CKRTPageContainers;
    read->AddRef();
    read->loadFromFile(listPath);
    ASSERT_EQ(read->count(), 2);
    EXPECT_EQ(read->pageCount(), 3);
    auto *second = static_cast<CKRTPageContainer *>(read->items(1));
    EXPECT_EQ(second->containerAttribs().itemsByName("PrePageIndex")->asInteger(), 2);
    EXPECT_EQ(dump(*static_cast<CKRTPageContainer *>(read->items(0))), dump(*a.p));

    const QString single = dir.filePath("single.xml");
    a->saveToFile(single, ffXML);
    // The root element's name decides the kind of file. The refusal names the root that was found,
    // and the container keeps the page it had.
    EXPECT_EQ(raised([&] { b->loadFromFile(listPath); }), QString::fromUtf8("文件格式非法：根元素为 PageContainers"));
    EXPECT_EQ(b->pageCount(), 1);
    // The other way round is refused too, with the list's own opening words, and its two
    // containers stay.
    EXPECT_EQ(raised([&] { read->loadFromFile(single); }), QString::fromUtf8("XML 格式非法：根元素为 PageContainer"));
    EXPECT_EQ(read->count(), 2);
    const QString missing = dir.filePath("none.xml");
    EXPECT_EQ(raised([&] { b->loadFromFile(missing); }), QString::fromUtf8("选择文件[%1]不存在！").arg(missing));
    read->Release();
    list->Release();
}

TEST(ReportContainerFile, ReadingRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("rules.xml");
    // Any child of "Pages" is a page; without "CellFormats" the pool stays.
    writeAll(path, "<PageContainer><Pages><Page/><Sheet/><X><Grids/></X></Pages></PageContainer>");
    Held c;
    // This makes a second format in the pool. The file has no formats, so both must still be there
    // after reading.
    CKRTPrevCellFormatAdapter a(c->formats().firstFormat());
    a.setFontSize(33);
    c->loadFromFile(path);
    EXPECT_EQ(c->pageCount(), 3);
    EXPECT_EQ(c->cellFormats()->count(), 2);

    // Cut and damaged files raise and leave the container as it was.
    QByteArray whole;
    {
        Held full;
        fill(*full.p, dir);
        whole = full->fileBytes(ffCompressed);
    }
    QByteArray plain = [&] {
        Held full;
        fill(*full.p, dir);
        return full->fileBytes(ffXML);
    }();
    QByteArray badIndex = plain;
    // The file is well formed, but one cell refers to a format beyond the pool. This only comes
    // out while cells are being read, so the old pages must not be dropped before the whole file
    // has been accepted.
    badIndex.replace("CellFormatIdx=\"3\"", "CellFormatIdx=\"77\"");
    // If the saved numbering changed, the replacement would find nothing and the case would test
    // an undamaged file.
    ASSERT_NE(badIndex, plain);
    // The cases are half a compressed file, half a plain one, a zip signature followed by rubbish,
    // an empty file and the bad index.
    for (const QByteArray &bad : {whole.left(whole.size() / 2), plain.left(plain.size() / 2), QByteArray("PK\3\4junk"),
                                  QByteArray(), badIndex}) {
        writeAll(path, bad);
        EXPECT_NE(raised([&] { c->loadFromFile(path); }), "<nothing raised>");
        EXPECT_EQ(c->pageCount(), 3);
    }
}

// The file reader against the document model's reader over the same text: every shape gives the
// same container, and every refused file the same error with the container kept.
TEST(ReportContainerFile, ReaderMatchesTheDocumentModel)
{
    // Format index 0 has size 9 and index 1 has size 12 with a format string, so a cell given the
    // wrong index shows in the dump.
    const QByteArray formats = "<CellFormats><CellFormat FontSize=\"9\"/><CellFormat FontSize=\"12\" "
                               "FormatString=\"0.00\"/></CellFormats>";
    const QByteArray grid = "<Grid ColCount=\"2\" RowCount=\"1\" ColWidths=\"40,50\" RowHeights=\"18\" TopLines=\"1,2\">"
                            "<Cell Value=\"a\" CellFormatIdx=\"1\" DataType=\"2\"/><Cell Value=\"b\" MergeID=\"3\" "
                            "NumAutoWrap=\"true\"/></Grid>";
    // Puts the shared formats and grid in place of $F and $G, so each pattern shows only what is
    // special about it.
    const auto doc = [&](const char *pattern) {
        QByteArray t(pattern);
        t.replace("$F", formats);
        t.replace("$G", grid);
        return t;
    };
    const QByteArray canonicalFile = doc("<PageContainer Version=\"4.0\"><Attrib PrePageIndex=\"4\" Own=\"x\"/>$F<Pages>"
                                         "<Page><PageSetting PaperWidth=\"2100\"/><PageAttribs OrderPageNum=\"2\"/>"
                                         "<Grids>$G$G</Grids></Page></Pages></PageContainer>");
    const QByteArray accepted[] = {
        canonicalFile,
        // Formats after the pages still come first.
        doc("<PageContainer><Pages><Page><Grids>$G</Grids></Page></Pages>$F</PageContainer>"),
        // Names in any letter case; only the first child of a name counts; any child of "Pages" is a page.
        doc("<PageContainer><attrib PrePageIndex=\"1\"/><Attrib PrePageIndex=\"9\"/>$F<cellformats><CellFormat "
            "FontSize=\"30\"/></cellformats><pages><Sheet><grids>$G</grids><Grids>$G$G</Grids><pagesetting "
            "PaperWidth=\"7\"/><PageSetting PaperWidth=\"8\"/></Sheet></pages><Pages><Page/></Pages></PageContainer>"),
        // Comments, instructions, text, references and children a cell does not know.
        doc("<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c --><PageContainer><?pi x?><Note>t<![CDATA[x]]></Note>$F"
            "<Pages><!-- p --><Page>\n <Grids><Grid ColCount=\"1\" RowCount=\"2\" ColWidths=\" 5 \" RowHeights=\"6,x\">"
            "<Cell Value=\"a&amp;b &#x4E2D;&#10;\nc\" CellFormatIdx=\"-1\"><Extra><Cell/></Extra>"
            "</Cell>text<Row/></Grid></Grids></Page></Pages></PageContainer>"),
        // A DTD's entities, and prefixed names that are other names.
        doc("<!DOCTYPE PageContainer [<!ENTITY v \"from dtd\">]><PageContainer>$F<Pages><Page><Grids><Grid "
            "ColCount=\"1\" RowCount=\"1\" ColWidths=\"5\" RowHeights=\"6\"><Cell Value=\"&v;\"/></Grid></Grids>"
            "</Page></Pages></PageContainer>"),
        doc("<PageContainer xmlns:k=\"urn:k\"><k:Pages><Page/></k:Pages><Pages><Page k:x=\"1\"/><Page/></Pages>"
            "</PageContainer>"),
    };
    for (const QByteArray &text : accepted) {
        QDomDocument parsed;
        // The model must accept the text first, or there would be nothing to compare the reader
        // with.
        ASSERT_TRUE(parsed.setContent(text)) << text.constData();
        Held expected, read;
        EXPECT_EQ(raised([&] { expected->loadFromXMLNode(parsed.documentElement()); }), "<nothing raised>")
            << text.constData();
        // The same text goes through both ways in, the parsed tree and the raw bytes, each into a
        // new container, so nothing is left over from the case before.
        EXPECT_EQ(raised([&] { read->loadFromBytes(text); }), "<nothing raised>") << text.constData();
        EXPECT_EQ(dump(*read.p), dump(*expected.p)) << text.constData();
    }

    Held kept;
    kept->loadFromBytes(canonicalFile);
    const std::string before = dump(*kept.p);
    // Cutting 20 characters takes the last closing tag, 16 long, and four of the one before, so
    // the text ends inside a tag. Other cases are well formed but contradict themselves, with two
    // cells in a grid of one or two columns with a single width.
    const struct {
        QByteArray text;
        const char *error;
    } refused[] = {
        // The file is one line: what follows its root, and where it is cut, lies on line 1.
        {canonicalFile + "<x/>", "文件格式非法：已损坏（第 1 行第 *"},
        {canonicalFile.left(canonicalFile.size() - 20), "文件格式非法：文件不完整，在第 1 行被截断"},
        {doc("<PageContainer>$F<Pages><Page/><Page><Grids><Grid ColCount=\"1\" RowCount=\"1\" ColWidths=\"5\" "
             "RowHeights=\"6\"><Cell CellFormatIdx=\"7\"/></Grid></Grids></Page></Pages></PageContainer>"),
         "获取元素信息时发生访问越界！"},
        {doc("<PageContainer><Pages><Page><Grids><Grid ColCount=\"1\" RowCount=\"1\" ColWidths=\"5\" RowHeights=\"6\">"
             "<Cell/><Cell/></Grid></Grids></Page></Pages></PageContainer>"),
         "文件格式非法"},
        {doc("<PageContainer><Pages><Page><Grids><Grid ColCount=\"2\" RowCount=\"1\" ColWidths=\"5\" RowHeights=\"6\">"
             "<Cell/><Cell/></Grid></Grids></Page></Pages></PageContainer>"),
         "文件格式非法"},
        {"<PageContainers/>", "文件格式非法：根元素为 PageContainers"},
        // Names and characters the stream reader would take but the document model refuses.
        {QByteArray(canonicalFile).replace("Own=", "O`wn="), "文件格式非法：已损坏（第 1 行第 *"},
        {QByteArray(canonicalFile).replace("Own=", QByteArray("O\0wn=", 5)), "文件格式非法：已损坏（第 1 行第 *"},
    };
    // A trailing "*" stands for the column and the parser's words.
    for (const auto &bad : refused) {
        // One container goes through all the cases, so it must come out of each refusal unchanged.
        const QString message = raised([&] { kept->loadFromBytes(bad.text); });
        const QString error = QString::fromUtf8(bad.error);
        // The column and the parser's wording are left open; the line and the words before it must
        // match exactly.
        if (error.endsWith(QLatin1Char('*')))
            EXPECT_TRUE(message.startsWith(error.chopped(1))) << message.toStdString();
        else
            EXPECT_EQ(message, error) << bad.text.constData();
        EXPECT_EQ(dump(*kept.p), before) << bad.text.constData();
    }

    // A list reads each child as a container file's root.
    QByteArray listText = "<PageContainers>" + canonicalFile + accepted[2] + "</PageContainers>";
    auto *list = new CKRTPageContainers;
    list->AddRef();
    list->loadFromBytes(listText);
    ASSERT_EQ(list->count(), 2);
    for (int i = 0; i < 2; ++i) {
        QDomDocument parsed;
        ASSERT_TRUE(parsed.setContent(i == 0 ? canonicalFile : accepted[2]));
        Held expected;
        expected->loadFromXMLNode(parsed.documentElement());
        EXPECT_EQ(dump(*static_cast<CKRTPageContainer *>(list->items(i))), dump(*expected.p)) << i;
    }
    // Only the list's own closing tag is cut and both containers in it are complete, yet the whole
    // file is refused and the list keeps the two it had.
    EXPECT_EQ(raised([&] { list->loadFromBytes(listText.left(listText.size() - 3)); }),
              QString::fromUtf8("XML 格式非法：文件不完整，在第 1 行被截断"));
    EXPECT_EQ(list->count(), 2);
    list->Release();
}

} // namespace krtpagecontainer_test
