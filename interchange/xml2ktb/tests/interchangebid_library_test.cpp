// The library's own rules, each on a copy of the library in a folder of its own with the
// configuration the case needs: configuration, missing files, the decoding option, comments,
// the ids that name files, and the export's failures.
#include "interchangebid_testutil.h"
#include <QTemporaryDir>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangebid_library_test {

namespace {
const QString kTool = QStringLiteral(XML2KTB_LIBRARY);
const QString kToolDir = QFileInfo(kTool).absolutePath();
const QString kFixtures = QStringLiteral(INTERCHANGE_FIXTURES_DIR);
// The backslashes are deliberate: the library has to turn them into slashes before these paths can
// be found.
const QString kDefaultConfig = QStringLiteral("[ConfigFile]\r\nBIDRuteFile=Rules\\BidImportRule.xml\r\nSUBRuteFile=Rules\\SubImportRule.xml\r\n"
                                              "BidModelFile=Templates\\Bid.ktb\r\nSubProjModelFile=Templates\\SubProject.ktb\r\n");

// Creates missing parent folders and replaces an existing file. The file is not opened in text
// mode, so the bytes land exactly as given, "\r\n" included.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// A copy of the library with the shipped rules and templates beside it and the given Config.ini
// (none when empty), and an output folder.
struct Copy {
    // Declared before the tool, so it is destroyed after it: the library object goes first, then
    // the folder its file lies in.
    QTemporaryDir dir;
    QString folder, out;
    std::unique_ptr<ToolLibrary> tool;
    explicit Copy(const QString &config, const QString &bidTemplate = QString())
    {
        folder = dir.path() + QStringLiteral("/XMLParser");
        out = dir.path() + QStringLiteral("/out");
        QDir().mkpath(folder + QStringLiteral("/Rules"));
        QDir().mkpath(folder + QStringLiteral("/Templates"));
        QDir().mkpath(out);
        // A real copy, because the library looks for Config.ini beside its own file and each case
        // needs a configuration of its own.
        QFile::copy(kTool, folder + QStringLiteral("/libXML2KTBTool.so"));
        QFile::link(QStringLiteral(KTB_ENGINE_LIBRARY), folder + QStringLiteral("/libKTBEngine.so"));
        // Rules are copied rather than linked, so a test can overwrite one without touching those
        // of the build.
        for (const QString &f : QDir(kToolDir + QStringLiteral("/Rules")).entryList(QDir::Files))
            QFile::copy(kToolDir + QStringLiteral("/Rules/") + f, folder + QStringLiteral("/Rules/") + f);
        // A given template takes the place of the usual one under the same name, so Config.ini
        // needs no change.
        QFile::copy(bidTemplate.isEmpty() ? kToolDir + QStringLiteral("/Templates/Bid.ktb") : bidTemplate, folder + QStringLiteral("/Templates/Bid.ktb"));
        QFile::copy(kToolDir + QStringLiteral("/Templates/SubProject.ktb"), folder + QStringLiteral("/Templates/SubProject.ktb"));
        if (!config.isEmpty())
            write(folder + QStringLiteral("/Config.ini"), config.toUtf8());
        tool.reset(new ToolLibrary(folder + QStringLiteral("/libXML2KTBTool.so")));
    }
    // Sorted by name, so the expected lists must be in that order too: "Bid.KTB" comes before
    // "KCE_one.ktb".
    QStringList written() const { return QDir(out).entryList(QDir::Files, QDir::Name); }
    QString unitWork(const QString &id) const { return out + QStringLiteral("/KCE_%1.ktb").arg(id); }
};

const QString kFirstUnit = QStringLiteral("{7C3A9D10-1B2C-4D5E-8F90-A1B2C3D4E5F6}");

// The row counts from 0 in table order. Nothing is checked on the way, so callers first assert
// that the conversion succeeded.
QString billRemark(const QString &file, int row)
{
    KTBModelPtr m = openModel(file);
    KTBTablePtr bills = ktbf::tableByName(m.get(), QStringLiteral("BusinessDB"), QStringLiteral("Bill"));
    return ktbf::recordAt(bills.get(), row)->asString(QStringLiteral("Remark"));
}

// A bid with one section and the given unit works (id attributes as written).
QByteArray bidWith(const QStringList &ids)
{
    // Kind 0 is the bid, 1 the section and 2 a unit work, matching the NodeType values the
    // importer asks for. An empty list still gives a root and a section, hence a bid without
    // sub-projects.
    QByteArray xml = "<JingJiBiao Kind=\"0\" Name=\"n\"><Section Kind=\"1\" ID=\"s\">";
    for (const QString &id : ids)
        xml += "<UnitWork Kind=\"2\" ID=\"" + id.toUtf8() + "\"><Bill Code=\"1\" Qty=\"1\" Price=\"1\"/></UnitWork>";
    return xml + "</Section></JingJiBiao>";
}
} // namespace

TEST(InterchangeBidLibrary, ConfigurationAndMissingFiles)
{
    Copy ok(kDefaultConfig);
    ASSERT_TRUE(ok.tool->doXMLFileToKTB);
    // A document that does not exist: 1 and nothing written.
    EXPECT_EQ(ok.tool->toModels(ok.dir.path() + QStringLiteral("/none.xml"), ok.out), 1);
    EXPECT_TRUE(ok.written().isEmpty());
    // A document that cannot be read: 1.
    write(ok.dir.path() + QStringLiteral("/bad.xml"), "<JingJiBiao><");
    // The document exists this time, so the refusal comes from reading it and not from the file
    // check.
    EXPECT_EQ(ok.tool->toModels(ok.dir.path() + QStringLiteral("/bad.xml"), ok.out), 1);
    EXPECT_TRUE(ok.written().isEmpty());

    // No Config.ini, or one without the keys: every path is empty and the conversion fails.
    for (const QString &config : {QString(), QStringLiteral("[ConfigFile]\r\nBIDRuteFile=Rules\\BidImportRule.xml\r\n"),
                                  QStringLiteral("[Other]\r\nBidModelFile=Templates\\Bid.ktb\r\n")}) {
        // All three leave the bid model path empty, which loadDocument checks before it parses.
        // The second does name the bid rule file, and the third has the model key, but in a
        // section that is not read.
        Copy copy(config);
        EXPECT_EQ(copy.tool->toModels(kFixtures + QStringLiteral("/bid.xml"), copy.out), 1) << config.toStdString();
        EXPECT_TRUE(copy.written().isEmpty());
    }
}

TEST(InterchangeBidLibrary, LineBreakReferencesFollowTheTemplatesOption)
{
    Copy decoding(kDefaultConfig);
    // Passed with a trailing slash here and without one below, so both forms of the output folder
    // are covered.
    ASSERT_EQ(decoding.tool->toModels(kFixtures + QStringLiteral("/bid.xml"), decoding.out + QLatin1Char('/')), 0);
    // Row 1 is the second bill; its reference has become a real line break.
    EXPECT_EQ(billRemark(decoding.unitWork(kFirstUnit), 1), QStringLiteral("运距\n1km以内"));
    for (const char *variant : {"bid_decode_off.ktb", "bid_no_option.ktb"}) {
        // Only the bid template differs, yet the effect shows in a sub-project file: the option is
        // read once from the bid template and governs the parsing of the whole document.
        Copy plain(kDefaultConfig, QStringLiteral(KMX_BUILD_DIR "/fixtures/interchange/") + QLatin1String(variant));
        ASSERT_EQ(plain.tool->toModels(kFixtures + QStringLiteral("/bid.xml"), plain.out), 0) << variant;
        // Option off and option absent must give the same result: the reference stays as its
        // literal characters.
        EXPECT_EQ(billRemark(plain.unitWork(kFirstUnit), 1), QStringLiteral("运距&#xA;1km以内")) << variant;
    }
}

TEST(InterchangeBidLibrary, CommentsNeverReachTheRules)
{
    Copy copy(kDefaultConfig);
    // A sub-project rule that would take every comment as a bill.
    write(copy.folder + QStringLiteral("/Rules/SubImportRule.xml"),
          "<XML2KTBTransRule><RecordRules><RecordRule XMLNodeName=\"#comment\" KTBTableName=\"Bill\"><FieldRules>"
          "<FieldRule FieldName=\"Name\" SourceExprType=\"NodeText\"/></FieldRules></RecordRule></RecordRules></XML2KTBTransRule>");
    // The conversion still succeeds: a sub-project that yields no records is no failure.
    ASSERT_EQ(copy.tool->toModels(kFixtures + QStringLiteral("/bid.xml"), copy.out), 0);
    KTBModelPtr m = openModel(copy.unitWork(kFirstUnit));
    // The replaced rule matches nothing but comments, so any record here would have come from one.
    // The check has force only while the first unit work of bid.xml contains a comment.
    EXPECT_EQ(ktbf::tableByName(m.get(), QStringLiteral("BusinessDB"), QStringLiteral("Bill"))->recordCount(), 0);
}

TEST(InterchangeBidLibrary, IdsThatNameFiles)
{
    // The pair "ok", "." shows that all ids are checked before the first file is written: the good
    // id comes first and still leaves no file. The tab has to survive parsing for its case to
    // fail, since an id with a blank instead would pass.
    struct Case {
        QStringList ids;
        int result;
        QStringList files;
    } cases[] = {
        {{"", "ok"}, 1, {}},
        {{"ok", "."}, 1, {}},
        {{".."}, 1, {}},
        {{"../escape"}, 1, {}},
        {{"a\\b"}, 1, {}},
        {{QStringLiteral("tab\there")}, 1, {}},
        {{"Same", "same"}, 1, {}}, // would overwrite each other here
        {{}, 0, {"Bid.KTB"}},      // no sub-project: the bid model is still written
        {{"one", "two"}, 0, {"Bid.KTB", "KCE_one.ktb", "KCE_two.ktb"}},
    };
    for (const Case &c : cases) {
        // A new copy per case, so files from an earlier one cannot show up in the list.
        Copy copy(kDefaultConfig);
        const QString xml = copy.dir.path() + QStringLiteral("/bid.xml");
        write(xml, bidWith(c.ids));
        EXPECT_EQ(copy.tool->toModels(xml, copy.out), c.result) << c.ids.join('|').toStdString();
        EXPECT_EQ(copy.written(), c.files) << c.ids.join('|').toStdString();
        // Looks one level above the output folder, where an id with ".." could have put a file.
        // Only files are listed, so the library and output folders do not count.
        EXPECT_EQ(QDir(copy.dir.path()).entryList(QDir::Files), QStringList({"bid.xml"})) << "nothing beside the folder";
    }
}

TEST(InterchangeBidLibrary, ExportFailures)
{
    Copy copy(kDefaultConfig);
    // The export cases below need a complete set of models to start from.
    ASSERT_EQ(copy.tool->toModels(kFixtures + QStringLiteral("/bid.xml"), copy.out), 0);
    const QString rules = copy.folder + QStringLiteral("/Rules/");
    const QString xml = copy.dir.path() + QStringLiteral("/exported.xml");
    // A bid rule document that is missing, or of the wrong kind: 1, and a document without
    // elements is still written.
    EXPECT_EQ(copy.tool->toXML(copy.out, xml, rules + QStringLiteral("none.xml"), rules + QStringLiteral("SubExportRule.xml")), 1);
    // Compared byte for byte: the declaration and its line end, with no root element after it.
    EXPECT_EQ(readFile(xml), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
    // An import rule document loads as XML but has the wrong root for an export, so the transfer
    // itself has to report the failure.
    EXPECT_EQ(copy.tool->toXML(copy.out, xml, rules + QStringLiteral("BidImportRule.xml"), rules + QStringLiteral("SubExportRule.xml")), 1);
    // A folder without its models, and a sub-project model gone: 1.
    EXPECT_EQ(copy.tool->toXML(copy.dir.path() + QStringLiteral("/nothing"), xml, rules + QStringLiteral("BidExportRule.xml"), rules + QStringLiteral("SubExportRule.xml")), 1);
    // The model stays gone for the rest of the test. The last export succeeds all the same,
    // because without a sub-project rule file CheckSubProjectNode returns before it looks for a
    // model.
    QFile::remove(copy.unitWork(kFirstUnit));
    EXPECT_EQ(copy.tool->toXML(copy.out, xml, rules + QStringLiteral("BidExportRule.xml"), rules + QStringLiteral("SubExportRule.xml")), 1);
    // Without a sub-project rule the bid level alone is written.
    EXPECT_EQ(copy.tool->toXML(copy.out, xml, rules + QStringLiteral("BidExportRule.xml"), rules + QStringLiteral("none.xml")), 0);
    // The element closes itself with "/>", which shows that nothing was written below the unit
    // work.
    EXPECT_TRUE(readFile(xml).contains("<UnitWork Kind=\"2\" ID=\"{7C3A9D10-1B2C-4D5E-8F90-A1B2C3D4E5F6}\" Name=\"" + QStringLiteral("土建工程").toUtf8() + "\" Code=\"DW-01\"/>"));
}

namespace {
// The warnings of the process while it lives.
struct WarningLog {
    // Static because Qt takes a plain function as its message handler, which cannot carry an
    // object along.
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Other kinds of message are dropped while the log is installed.
        if (type == QtWarningMsg)
            lines() << message;
    }
    QtMessageHandler previous;
    // The list outlives each log, so it is emptied here; otherwise warnings from an earlier log
    // would still be in it.
    WarningLog() : previous(qInstallMessageHandler(handler)) { lines().clear(); }
    // Puts the earlier handler back even when a failed ASSERT leaves the test early.
    ~WarningLog() { qInstallMessageHandler(previous); }
};
} // namespace

TEST(InterchangeTruncatedDocumentFails, AndWritesNothing)
{
    const QByteArray whole = readFile(kFixtures + QStringLiteral("/bid.xml"));
    const int rootEnd = whole.lastIndexOf("</JingJiBiao>");
    // Makes sure that the cut after 600 bytes falls before the root's end tag. With a shorter
    // fixture, left(600) would return the whole document and the case would test nothing.
    ASSERT_GT(rootEnd, 600);
    // The offsets place the cuts: "</Bill>" has 7 characters, so adding 7 keeps the end tag whole
    // and leaves only outer elements open, while 10 characters from "<Bill" ends within the tag.
    const struct {
        const char *label;
        QByteArray text;
        int result;
    } cases[] = {
        {"the whole document", whole, 0},
        {"cut after 600 bytes", whole.left(600), 1},
        {"cut before the root's end tag", whole.left(rootEnd), 1},
        {"cut after a bill's end tag", whole.left(whole.indexOf("</Bill>") + 7), 1},
        {"cut inside a tag", whole.left(whole.indexOf("<Bill") + 10), 1},
    };
    for (const auto &c : cases) {
        Copy copy(kDefaultConfig);
        const QString xml = copy.dir.path() + QStringLiteral("/bid.xml");
        write(xml, c.text);
        EXPECT_EQ(copy.tool->toModels(xml, copy.out), c.result) << c.label;
        // Works both ways: a failure must leave the folder empty, and a success must have written
        // something.
        EXPECT_EQ(copy.written().isEmpty(), c.result != 0) << c.label << ": " << copy.written().join(' ').toStdString();
    }
}

TEST(InterchangeTruncatedDocumentFails, ButValuesThatAreNoNumbersOnlyGetLogged)
{
    Copy copy(kDefaultConfig);
    const QString xml = copy.dir.path() + QStringLiteral("/bid.xml");
    write(xml, "<JingJiBiao Kind=\"0\" Name=\"n\"><Section Kind=\"1\" ID=\"s\"><UnitWork Kind=\"2\" ID=\"u\">"
               "<Bill Code=\"1\" Qty=\"12,5\" Price=\"x\"/><Bill Code=\"2\" Qty=\"3\" Price=\"4.5\"/>"
               "</UnitWork></Section></JingJiBiao>");
    // Installed before the conversion, since the warnings are issued while it runs.
    WarningLog log;
    ASSERT_EQ(copy.tool->toModels(xml, copy.out), 0);
    KTBModelPtr m = openModel(copy.unitWork(QStringLiteral("u")));
    KTBTablePtr bills = ktbf::tableByName(m.get(), QStringLiteral("BusinessDB"), QStringLiteral("Bill"));
    // A bill with unreadable figures is kept as a record, not skipped.
    ASSERT_EQ(bills->recordCount(), 2);
    KTBRecordPtr odd = ktbf::recordAt(bills.get(), 0), plain = ktbf::recordAt(bills.get(), 1);
    EXPECT_EQ(plain->asString(QStringLiteral("Qty")), QStringLiteral("3"));
    EXPECT_EQ(plain->asString(QStringLiteral("Price")), QStringLiteral("4.5"));
    // Never half-read: "12,5" is neither 12 nor 12.5.
    for (const char *misread : {"12", "12.5", "125"})
        EXPECT_NE(odd->asString(QStringLiteral("Qty")), QLatin1String(misread));
    // The other fields of the odd bill still come in.
    EXPECT_EQ(odd->asString(QStringLiteral("Code")), QStringLiteral("1"));
    // Joined into one text, so the checks depend neither on the order of the warnings nor on other
    // words around them.
    const QString all = WarningLog::lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("<Bill>: value \"12,5\" of field Qty is not a number"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("<Bill>: value \"x\" of field Price is not a number"))) << all.toStdString();
}

} // namespace interchangebid_library_test
