// The template root and its file: a new template's content and document, the page setting and
// watermark in it, the version upgrade, the zipped form, the band lookups, failures that leave
// the template and an old file as they were, and the golden files.
#include "krtbands.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krtexprparser.h"
#include "krtmemorydatasource.h"
#include "krttestcells.h"
#include "krttable.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtmetadata.h"
#include "krtoptions.h"
#include "krtpagesetting.h"
#include "krtparameters.h"
#include "krtreportitem.h"
#include "krtrimsetting.h"
#include "kvnzip/kvnzip.h"
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace krtmetadata_test {

// The placeholder tells a call that returned normally from one that raised an empty message.
// Exceptions other than KVNException are not caught.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// The caller supplies the document so that the tree is still alive while the returned element is
// being read.
QDomElement rootOf(CKRTMetaData &t, QDomDocument &doc)
{
    doc.setContent(t.fileBytes());
    return doc.documentElement();
}

// Only elements are listed, in file order; text and comments between them are skipped, so layout
// has no effect.
QStringList childTags(const QDomElement &e)
{
    QStringList tags;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags << c.tagName();
    return tags;
}

// An element with its attributes sorted and its children in order: files written in another
// process list attributes in another order.
QString canonical(const QDomElement &e, int depth = 0)
{
    QStringList attrs;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
        attrs << map.item(i).nodeName() + "=" + map.item(i).nodeValue();
    attrs.sort();
    // One blank per level keeps the nesting in the text. Without it, a child and a following
    // sibling would read the same.
    QString text = QString(depth, ' ') + e.tagName() + " " + attrs.join(" ") + "\n";
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        text += canonical(c, depth + 1);
    return text;
}

QString canonicalFile(const QByteArray &bytes)
{
    QDomDocument doc;
    doc.setContent(bytes);
    return canonical(doc.documentElement());
}

// A file that cannot be opened gives empty bytes and no error, so tests check for that before
// loading what they got.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(KRT_FIXTURE_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stream is packed in place, so the buffer is opened for both reading and writing and works on
// a copy of the caller's bytes.
QByteArray zipped(const QByteArray &plain)
{
    QByteArray bytes = plain;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    zipStream(&buffer, QString());
    return buffer.data();
}

TEST(ReportTemplateFile, ANewTemplateAndItsDocument)
{
    // The two report types differ at the start: a table template has one detail row and has the
    // automatic master record switched on, a grid template has five rows and has it off.
    CKRTMetaData table(ritTable), grid(ritGrid);
    EXPECT_EQ(table.detailBandObj()->designMatrixObj()->rowCount(), 1);
    EXPECT_EQ(table.detailBandObj()->designMatrixObj()->colCount(), 5);
    EXPECT_TRUE(table.optionsObj()->optionObj(otAutoCalcMasterRecord)->asBoolean());
    EXPECT_EQ(grid.detailBandObj()->designMatrixObj()->rowCount(), 5);
    EXPECT_FALSE(grid.optionsObj()->optionObj(otAutoCalcMasterRecord)->asBoolean());
    ASSERT_EQ(grid.rimSettingObj()->count(), 1);
    EXPECT_EQ(grid.rimSettingObj()->optionObj(0)->caption(), "OuterRim");
    EXPECT_FALSE(grid.rimSettingObj()->optionObj(0)->enabled());

    QDomDocument doc;
    const QDomElement root = rootOf(table, doc);
    EXPECT_EQ(root.tagName(), "Report");
    EXPECT_EQ(root.attribute("Version"), "1.0.0");
    EXPECT_EQ(root.attribute("EngineVersion"), "4.1.0");
    // In a new template these attributes are left out altogether, not written with an empty or
    // default value.
    for (const char *absent : {"Name", "Description", "CanSort", "HorzAlignment"})
        EXPECT_FALSE(root.hasAttribute(absent)) << absent;
    // The whole list is compared, so an additional section or a changed order fails too.
    EXPECT_EQ(childTags(root), (QStringList{"CellFormats", "Pages", "Detail", "Option", "PageSetting", "RimSetting"}));
    EXPECT_TRUE(table.fileBytes().toLower().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));

    // The page bands' border expressions are the pooled formats of the file.
    EXPECT_EQ(root.firstChildElement("CellFormats").childNodes().count(), 1);

    const QDomElement page = root.firstChildElement("PageSetting");
    // The count matches the 11 names listed below, so an attribute added to the page setting is
    // noticed even though the table does not name it.
    EXPECT_EQ(page.attributes().count(), 11);
    const char *const expected[][2] = {{"Orientation", "0"},      {"PageMarginLeft", "150"}, {"PageMarginTop", "150"},
                                       {"PageMarginRight", "150"}, {"PageMarginBottom", "150"}, {"PaperNum", "9"},
                                       {"PaperWidth", "2100"},    {"PaperHeight", "2968"},  {"BindLineSpace", "0"},
                                       {"BindSide", "0"},         {"SymPageMargin", "False"}};
    for (const auto &pair : expected)
        EXPECT_EQ(page.attribute(pair[0]), pair[1]) << pair[0];
}

TEST(ReportTemplateFile, PageSettingAndWatermarkInTheFile)
{
    CKRTMetaData t;
    QDomDocument doc;
    // Only two attributes are given. The paper width then loads as 0, not as the 2100 of a new
    // template, and "true" in lower case is understood although the file writes "False" with a
    // capital.
    ASSERT_TRUE(doc.setContent(QByteArray("<PageSetting PaperNum=\"8\" SymPageMargin=\"true\"/>")));
    t.pageSettingObj()->loadFromXMLNode(doc.documentElement());
    EXPECT_EQ(t.pageSettingObj()->paperWidth(), 0);
    EXPECT_EQ(t.pageSettingObj()->paperNum(), 8);
    EXPECT_TRUE(t.pageSettingObj()->symPageMargin());

    CKRTWaterMark *mark = t.waterMarkObj();
    // With only the text set, the file gets a BackText with its Value alone: the other text
    // settings are at their defaults and unwritten, and without an image there is no BackImage.
    mark->setText("Draft");
    QDomDocument saved;
    QDomElement root = rootOf(t, saved);
    EXPECT_TRUE(root.firstChildElement("BackImage").isNull());
    const QDomElement text = root.firstChildElement("BackText");
    EXPECT_EQ(text.attributes().count(), 1);
    EXPECT_EQ(text.attribute("Value"), "Draft");

    // Red stays red through the file, and zero values stay zero.
    mark->setFontColor(0xFFFF0000u);
    mark->setFontOrientation(0);
    mark->setTextOpacity(0);
    mark->setBackImage("TPngImage;a.png=");
    mark->setBackImageOpacity(20);
    mark->setBackImagePictureStyle(psTile);
    CKRTMetaData loaded;
    loaded.loadFromBytes(t.fileBytes());
    EXPECT_EQ(loaded.waterMarkObj()->fontColor(), 0xFFFF0000u);
    EXPECT_EQ(loaded.waterMarkObj()->fontOrientation(), 0);
    EXPECT_EQ(loaded.waterMarkObj()->textOpacity(), 0);
    EXPECT_EQ(loaded.waterMarkObj()->backImageOpacity(), 20);
    // Comparing the two files covers the settings not checked one by one, the picture style among
    // them.
    EXPECT_EQ(loaded.fileBytes(), t.fileBytes());

    // The loaded watermark holds an opacity of 20 and the tiled style at this point. A BackImage
    // that lacks both attributes sets them to 50 and centred; it does not keep the earlier values.
    ASSERT_TRUE(doc.setContent(QByteArray("<Report><BackImage Value=\"x\"/></Report>")));
    loaded.waterMarkObj()->loadFromXMLNode(doc.documentElement());
    EXPECT_EQ(loaded.waterMarkObj()->backImageOpacity(), 50);
    EXPECT_EQ(loaded.waterMarkObj()->backImagePictureStyle(), psCenter);
}

TEST(ReportTemplateFile, FlagsLookupsAndAnEmptyText)
{
    CKRTMetaData t;
    t.setCanSort(false);
    t.setName("Sales");
    CKRTMetaData loaded;
    loaded.loadFromBytes(t.fileBytes());
    EXPECT_FALSE(loaded.canSort());
    EXPECT_EQ(loaded.name(), "Sales");
    // The text says nothing about CanSort, and the flag stays as the earlier load left it. Reading
    // into a template already in use therefore differs from reading into a new one.
    loaded.setXML("<Report EngineVersion=\"4.1.0\"/>");
    EXPECT_FALSE(loaded.canSort());

    // Display types 0 and 5 lie outside the known ones and give null for all five band types.
    // pdtSame and pdtFirstOnly lead to the same header band, while header and footer are separate
    // objects.
    for (int type = 0; type < 5; ++type) {
        EXPECT_EQ(t.header(KRTPageDisplayType(0), KRTPageBandType(type)), nullptr);
        EXPECT_EQ(t.header(KRTPageDisplayType(5), KRTPageBandType(type)), nullptr);
        EXPECT_NE(t.header(pdtSame, KRTPageBandType(type)), nullptr);
        EXPECT_EQ(t.header(pdtSame, KRTPageBandType(type)), t.header(pdtFirstOnly, KRTPageBandType(type)));
        EXPECT_NE(t.header(pdtSame, KRTPageBandType(type)), t.footer(pdtSame, KRTPageBandType(type)));
    }
    const QByteArray before = t.fileBytes();
    // An empty text is ignored: it raises nothing and does not reset the template.
    t.setXML("");
    EXPECT_EQ(t.fileBytes(), before);
}

// A file is read in one stream pass with its grids' cells kept as text, a text through the
// document model: every spelling of the same template loads alike both ways.
TEST(ReportTemplateFile, FileAndTextReadEverySpellingAlike)
{
    CKRTMetaData t;
    // Characters of one, two, three and four bytes (the last two UTF-16 units) before the cells.
    t.setName(QString::fromUtf8("报表 \xF0\x9F\x98\x80 é"));
    CKRTDesignMatrix *grid = t.detailBandObj()->designMatrixObj();
    // Each of the six cells gets its own expression with "&", "<", ">" and a double quote, which
    // have to be escaped in the file. Cell text kept raw thus differs from its decoded value, and
    // a mix-up of two cells shows.
    grid->setColCount(3);
    grid->setRowCount(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid->designCellObj(c, r)->setValueExpr(QString::fromUtf8("='合计 \xF0\x9F\x98\x80 & <%1>' + \"%2\"").arg(c).arg(r));
    const QByteArray written = t.fileBytes();
    const QString text = QString::fromUtf8(written);
    // The pattern works on characters and the result is encoded afterwards. It needs a copy of the
    // text because replace changes the string it is called on.
    const auto replaced = [&](const char *pattern, const char *with) {
        return QString(text).replace(QRegularExpression(QString::fromLatin1(pattern)), QString::fromLatin1(with)).toUtf8();
    };
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Every entry spells the template in another way XML allows. The comment pattern steps over
    // quoted strings, since a value may contain ">". The references stand for "A", a line feed,
    // "é" and "&", and "&#50;" is the digit 2, so a position may also arrive as a reference or
    // between blanks.
    const Case cases[] = {
        {"as written", written},
        {"no blanks between tags", replaced(">\\s+<", "><")},
        {"windows line ends", QByteArray(written).replace("\n", "\r\n")},
        {"comments in the cells", replaced("(<Cell\\b(?:[^<>\"]|\"[^\"]*\")*>)", "\\1<!-- c -->")},
        {"references in values", replaced("Value=\"", "Value=\"&#x41;&#10;&#233;&amp;")},
        {"single quotes", replaced("Row=\"(\\d+)\"", "Row='\\1'")},
        {"a byte-order mark", "\xEF\xBB\xBF" + written},
        {"declared otherwise", QByteArray(written).replace("encoding=\"utf-8\"", "encoding='UTF-8'")},
        {"no declaration", written.mid(written.indexOf("?>") + 2)},
        {"positions spelt otherwise", replaced("Col=\"(\\d)\"", "Col=' \\1 '").replace("Col=' 2 '", "Col=\"&#50;\"")},
    };
    for (const Case &c : cases) {
        // One template takes the bytes and the other the same content as text, so the two ways of
        // reading are set against each other.
        CKRTMetaData fromFile, fromText;
        const QString fileError = raised([&] { fromFile.loadFromBytes(c.bytes); });
        const QString textError = raised([&] { fromText.setXML(QString::fromUtf8(c.bytes)); });
        EXPECT_EQ(fileError, textError) << c.name;
        EXPECT_EQ(fileError, QStringLiteral("<nothing raised>")) << c.name;
        // The two results are compared with each other and not with the text first written,
        // because the case with references really does change the cell values.
        EXPECT_EQ(fromFile.fileBytes(), fromText.fileBytes()) << c.name;
        EXPECT_EQ(fromFile.name(), t.name()) << c.name;
    }
    // A position that is no number raises both ways and leaves the template as it was.
    for (const char *bad : {"Col=\"q\"", "Col=\"1x\"", "Col=\"&#113;\""}) {
        // The three forms are a letter, a number with a letter after it, and a letter written as a
        // reference, so a partly numeric position counts as an error too.
        const QByteArray bytes = replaced("Col=\"1\"", bad);
        CKRTMetaData fromFile, fromText;
        fromFile.setName(QStringLiteral("Kept"));
        const QString fileError = raised([&] { fromFile.loadFromBytes(bytes); });
        EXPECT_NE(fileError, QStringLiteral("<nothing raised>")) << bad;
        // Both ways of reading must give the very same message, not merely fail.
        EXPECT_EQ(fileError, raised([&] { fromText.setXML(QString::fromUtf8(bytes)); })) << bad;
        EXPECT_EQ(fromFile.name(), QStringLiteral("Kept")) << bad;
    }
}

TEST(ReportTemplateFile, BadTextsAndCutFilesRaiseAndChangeNothing)
{
    CKRTMetaData t;
    t.setName("Kept");
    // The saved bytes are the measure for every case that follows, so a load that stops halfway
    // may not leave even one setting behind.
    const QByteArray before = t.fileBytes();
    // Half a file is tried plain and zipped. Zipped, it unpacks well and fails as XML, whereas the
    // zip cut to 60 bytes already fails as an archive. The case with RowCount -1 is well-formed
    // XML that fails only inside the detail band's grid, when reading is well under way.
    const QByteArray cut = before.left(before.size() / 2);
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    const QByteArray cases[] = {"not xml", cut, zipped(cut), zipped(before).left(60), "<Report" + deep + "</Report>",
                                "<Report EngineVersion=\"4.1.0\"><Detail><Grid RowCount=\"-1\"/></Detail></Report>"};
    for (const QByteArray &bytes : cases) {
        EXPECT_NE(raised([&] { t.loadFromBytes(bytes); }), "<nothing raised>") << bytes.left(40).constData();
        EXPECT_EQ(t.fileBytes(), before) << bytes.left(40).constData();
    }
    EXPECT_NE(raised([&] { t.setXML(QString::fromLatin1(cut)); }), "<nothing raised>");
    EXPECT_EQ(t.name(), "Kept");
    // A version whose parts are not all numbers is refused, and the message repeats it as it was
    // written.
    EXPECT_EQ(raised([&] { t.setXML("<Report EngineVersion=\"4.x\"/>"); }),
              QString::fromUtf8("不合法的版本号: 4.x"));
    EXPECT_EQ(t.name(), "Kept");
}

TEST(ReportTemplateFile, AFailedWriteNamesThePathAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CKRTMetaData t;
    const QString path = dir.filePath("kept.xml");
    t.saveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    // The new text goes to a temporary file first; a target that cannot be replaced keeps
    // what it was. A folder in the file's place stands for it whatever the user's rights.
    const QString blocked = dir.filePath("blocked.xml");
    // The inner folder serves as a marker: finding it afterwards proves that the blocked folder
    // was neither removed nor replaced.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    t.setName("Changed");
    QString message = raised([&] { t.saveToFile(blocked); });
    EXPECT_TRUE(message.contains(blocked)) << qPrintable(message);
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());
    // Folders on the way to the target are not created; the write fails and names the path.
    message = raised([&] { t.saveToFile(dir.filePath("no/such/folder.xml")); });
    EXPECT_TRUE(message.contains("no/such/folder.xml")) << qPrintable(message);
    // No temporary file may be left by the failed writes, hidden ones included. The kept file
    // matches neither pattern: the first wants a further dot after ".xml", the second a leading
    // dot.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.xml.*", ".*.xml*"}, QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    file.close();
    EXPECT_TRUE(raised([&] { t.loadFromFile(dir.filePath("missing.xml")); }).contains("missing.xml"));
    // After two failed writes and a failed load the same template still saves, and over the
    // existing file, so replacing a file is covered as well as creating one.
    t.saveToFile(path);
    CKRTMetaData loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.name(), "Changed");
}

TEST(ReportTemplateFile, Version400Fixture)
{
    const QByteArray old = fixture("template_400.xml");
    ASSERT_FALSE(old.isEmpty());
    CKRTMetaData t;
    t.loadFromBytes(old);
    // There must be at least one rim option here, otherwise the index of the last one on the next
    // line would be -1.
    ASSERT_GE(t.rimSettingObj()->count(), 1);
    CKRTRimOption *rim = t.rimSettingObj()->optionObj(t.rimSettingObj()->count() - 1);
    EXPECT_TRUE(rim->enabled());
    EXPECT_EQ(rim->left(), 3);
    EXPECT_EQ(rim->rangeLeft(), -1);
    QDomDocument doc;
    // However old the file it was read from, a template is saved under the current engine version,
    // the one a new template gets.
    EXPECT_EQ(rootOf(t, doc).attribute("EngineVersion"), "4.1.0");
}

TEST(ReportTemplateFile, GoldenFilesLoadAndSaveAsWritten)
{
    for (const char *name : {"new_table_template.xml", "grid_with_merges.xml"}) {
        const QByteArray golden = fixture(name);
        ASSERT_FALSE(golden.isEmpty()) << name;
        CKRTMetaData t;
        t.loadFromBytes(golden);
        const QByteArray once = t.fileBytes();
        // The golden file may list attributes in another order, so the sorted form is compared.
        // The second comparison is between files of this same run and can be exact; it also takes
        // the text through the zipped form.
        EXPECT_EQ(canonicalFile(once), canonicalFile(golden)) << name;
        CKRTMetaData again;
        again.loadFromBytes(zipped(once));
        EXPECT_EQ(again.fileBytes(), once) << name;
    }
    // A new table template must equal its golden file, so changing a default that is written to
    // the file means updating that file too.
    CKRTMetaData fresh(ritTable);
    EXPECT_EQ(canonicalFile(fresh.fileBytes()), canonicalFile(fixture("new_table_template.xml")));
    CKRTMetaData merged;
    merged.loadFromBytes(fixture("grid_with_merges.xml"));
    CKRTDesignMatrix *m = merged.detailBandObj()->designMatrixObj();
    // Cell (2, 2) is covered by a merge in the file and must lead back to the top left cell at (1,
    // 1).
    EXPECT_TRUE(m->designCellObj(2, 2)->isMerged());
    EXPECT_EQ(m->designCellObj(2, 2)->mergeMasterCell(), m->designCellObj(1, 1));
}

// A cell of the detail band generated from one line.
class LineCell : public KRTTestExtendCell, public IKRTRecordContextCell {
public:
    explicit LineCell(CKRTDataWithRecord *record) : m_record(record) {}
    // With no group to offer, the record below is the only context an expression can get from this
    // cell.
    CKRTGroup *contextGroup() override { return nullptr; }
    CKRTDataWithRecord *contextRecord() override { return m_record; }

private:
    // A plain pointer without a counted reference: the record has to outlive the cell, which the
    // test ensures by declaring the record first.
    CKRTDataWithRecord *m_record;
};

TEST(ReportTemplateFile, AutoCalcMasterRecordChoosesHowADetailBandReadsItsMaster)
{
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    // The test gives up its own reference to each source as soon as the store has been handed it.
    for (KRTMemoryDataSource *source : {krtfixture::orders(), krtfixture::lines()}) {
        store->add(source, QString(), QString());
        source->Release();
    }
    // The relation comes back as a reference. The test only needs it to exist in the store, so the
    // reference is released straight away.
    store->addRelation("Orders", "Lines", "ID", "OrderID")->Release();
    CKRTTable *lines = store->tableByName("Lines");
    // The current line belongs to order 2.
    KComPtr<CKRTDataWithRecord> line(new CKRTDataWithRecord(lines, lines->rootGroupObj()->recordAt(2), nullptr));
    // The report type is what changes the answer: a table template starts with the automatic
    // master record on, a grid template with it off. Store, expression and current line are the
    // same both times.
    for (int type : {ritTable, ritGrid}) {
        KComPtr<CKRTMetaData> t(new CKRTMetaData(type));
        KComPtr<CKRTExprParser> parser(new CKRTExprParser);
        parser->setDataStore(store);
        parser->setMetaData(static_cast<IKRTMetaData2 *>(t.operator->()));
        parser->setDesignExpr("Orders.City");
        parser->compile();
        LineCell cell(line);
        parser->setCurrentCell(&cell);
        const QString city = parser->evaluateText(QString())->asString();
        // On (a table template): through the relation; off: the first record of the group.
        EXPECT_EQ(city, type == ritTable ? "Shanghai" : "Beijing") << type;
    }
    lines->setCurRecordObj(nullptr);
}

// An interface answered by a counted object is the caller's reference: adopting it and letting go
// leaves the object as it was.
TEST(ReportRefCounts, EachAnsweredInterfaceHoldsAReference)
{
    KComPtr<CKRTParameters> parametersPtr(new CKRTParameters);
    KComPtr<CKRTExprParser> parserPtr(new CKRTExprParser);
    CKRTParameters *parameters = parametersPtr;
    CKRTExprParser *parser = parserPtr;
    // Each case holds two views of one object: the object for reading its count and an interface
    // to ask through. The cast names the interface because the classes answer to several.
    struct Case {
        KInterfaceObject *object;
        IUnknown *unknown;
        GUID iid;
        const char *name;
    };
    const Case cases[] = {
        {parameters, static_cast<IKRTParameters *>(parameters), IID_IKRTParameters, "parameters"},
        {parameters, static_cast<IKRTParameters *>(parameters), IID_IXMLPersistent, "parameters xml"},
        {parser, static_cast<IKRTExprParser2 *>(parser), IID_IKRTExprParser, "parser"},
        {parser, static_cast<IKRTExprParser2 *>(parser), IID_IKRTExprParser2, "parser 2"},
        {parser, static_cast<IKRTExprParser2 *>(parser), IID_IKXPQueryVarValueEvent, "value event"},
        {parser, static_cast<IKRTExprParser2 *>(parser), IID_IKXPTransTokenEvent, "token event"},
        {parser, static_cast<IKRTExprParser2 *>(parser), IID_IKXPQueryVarDataTypeEvent, "type event"},
    };
    for (const Case &c : cases) {
        // The count is read anew for each case, so a reference lost or left over in one case is
        // not blamed on the next.
        const int32_t before = c.object->refCount();
        void *out = nullptr;
        // This stops the test on failure, since the pointer would otherwise still be null when it
        // is released below.
        ASSERT_EQ(c.unknown->QueryInterface(c.iid, &out), S_OK) << c.name;
        EXPECT_EQ(c.object->refCount(), before + 1) << c.name;
        static_cast<IUnknown *>(out)->Release();
        EXPECT_EQ(c.object->refCount(), before) << c.name;
    }
}

// A host that keeps a band's grid after the template goes holds an empty grid it can still use.
TEST(ReportRefCounts, AGridHeldPastItsTemplateEmptiesAndStaysUsable)
{
    // Declared outside the block so that this reference is the one thing left when the template
    // goes at the closing brace.
    IKRTDesignMatrix *grid = nullptr;
    {
        KComPtr<CKRTMetaData> report(new CKRTMetaData(ritGrid));
        IKRTDetailBand *body = report->detailBand();
        grid = body->designMatrix();
        // The detail band came with a reference too. It is given back here, so only the grid is
        // held past the template.
        body->Release();
        // Four rows and a cell with a value make the emptying visible; a grid that had simply
        // stayed as it was would fail the checks on zero.
        grid->setRowCount(4);
        grid->cells(1, 1)->setValueExpr(QStringLiteral("'kept'"));
    }
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(grid->colCount(), 0);
    // The emptied grid takes new counts although the template it belonged to is gone.
    grid->setColCount(3);
    grid->setRowCount(2);
    EXPECT_EQ(grid->rowCount(), 2);
    grid->Release();
}

} // namespace krtmetadata_test
