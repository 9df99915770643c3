// The comparison window's data source on its working model, with controllers whose data the test
// fills: no controller step runs here.
#include "comparetestsupport.h"

#include "kdiffdatasource.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "global/kglobalfuncs.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktb/ktb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffdatasource_test {

using kcomparetest::rows;

namespace {

// One row of a project tree in test shorthand. The key becomes the node id, and a parent of -1
// means none. In the cases below type 0 is the root, 1 a project and 2 a unit. A row that leaves
// out the record gets 0. The text members are bare pointers, so their strings must outlive the
// row.
struct Node {
    const char *key;
    int parent;
    int type;
    const char *name;
    int record = 0;
};

// A controller of the map whose file data holds the nodes; the data source owns it.
KCompareController *addController(KDiffDataSource &source, const std::vector<Node> &nodes, double area = 300)
{
    // It is made without a parent object; the insert below is what hands it to the data source, so
    // a caller must not delete the pointer it gets back.
    auto *controller = new KCompareController(nullptr);
    KKCEFileData *file = controller->dataSource()->getFileData();
    file->projectName = QString::fromUtf8("项目");
    file->buildArea = area;
    file->region = QString::fromUtf8("山东");
    file->estiType = 1;
    file->projectType = 3;
    for (const Node &n : nodes) {
        auto *node = new KBidNodeData;
        node->bidNodeId = QString::fromUtf8(n.key);
        node->parentId = n.parent;
        node->nodeType = n.type;
        node->nodeName = QString::fromUtf8(n.name);
        node->recordId = n.record;
        // The path is made up from the key and no file is created there. Key "3" gives
        // /unpacked/KCE_3.KTB, which the calculation test later compares as text.
        node->modelPath = QStringLiteral("/unpacked/KCE_") + node->bidNodeId + QStringLiteral(".KTB");
        file->bidNodes.insert(node->bidNodeId, node);
    }
    // The map key has to be the controller's own id, because the BidNode records carry that id in
    // CtrlUUID and the tests look controllers up by it.
    source.controllers().insert(controller->dataSource()->getProjID(), controller);
    return controller;
}

// The table is looked up anew on each call. The result is a null table when the model lacks it,
// which the test of missing tables relies on.
KTBTable table(const KDiffDataSource &source, const char *name)
{
    return source.model().findTable(QStringLiteral("DB"), QString::fromUtf8(name));
}

// BidNode as "name type parent-name", so the cases read without the generated keys.
QStringList tree(const KDiffDataSource &source)
{
    const KTBTable bid = table(source, "BidNode");
    QStringList out;
    for (int i = 0; i < bid.recordCount(); ++i) {
        const KTBRecord r = bid.records(i);
        QString parent = QStringLiteral("-");
        // A null PID marks a top record and keeps the dash. Otherwise PID is the number of the
        // parent's BidNodeID, so the parent's name is fetched through that column, giving lines
        // such as "土建 2 1号楼".
        if (!r.isNull(QStringLiteral("PID")))
            parent = bid.locate(QStringLiteral("BidNodeID"), r.asInteger(QStringLiteral("PID"))).asString(QStringLiteral("NodeName"));
        out << QStringLiteral("%1 %2 %3").arg(r.asString(QStringLiteral("NodeName")), r.asString(QStringLiteral("NodeType")), parent);
    }
    // Sorting takes the write order out of the comparison but keeps duplicates, so two projects of
    // the same name still count as two lines. The order itself is checked by
    // UnitsAreWrittenInTheFilesOrder.
    out.sort();
    return out;
}

} // namespace

TEST(DiffDataSource, OpenFilesTakeOnlyExistingFiles)
{
    kcomparetest::ensureApp();
    KDiffDataSource source;
    QTemporaryDir dir;
    const QString there = dir.filePath(QString::fromUtf8("工程 A.KCE5"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. Its
    // existence is all that matters here, not its content.
    QFile(there).open(QIODevice::WriteOnly);
    source.addOpenFiles({there, dir.filePath(QStringLiteral("gone.KCE5"))});
    // An empty list must neither add a record nor drop the one that is already there.
    source.addOpenFiles({});
    const QStringList fields{QStringLiteral("FilePath"), QStringLiteral("Name"), QStringLiteral("IsError"), QStringLiteral("isFinished")};
    EXPECT_EQ(rows(table(source, "OpenFiles"), fields),
              QStringList{QStringLiteral("FilePath=%1|Name=%2|IsError=~|isFinished=~").arg(there, QString::fromUtf8("工程 A.KCE5"))});
    source.clearOpenFiles();
    EXPECT_EQ(table(source, "OpenFiles").recordCount(), 0);
}

TEST(DiffDataSource, ProjectTreesBecomeProjectAndUnitRecords)
{
    kcomparetest::ensureApp();
    // The type 0 root gets no record in any case. A unit whose parent is -1, unknown (77) or part
    // of a loop gets a project record of its own, named 项目 after the file's project name, so two
    // such units give four records. In the second case parent 2 matches the record id of node
    // 1002, not a node key. A project without units writes nothing.
    const struct {
        const char *what;
        std::vector<Node> nodes;
        QStringList expected;
    } cases[] = {
        {"units under one parent",
         {{"1", -1, 0, "项目根"}, {"2", 1, 1, "1号楼"}, {"3", 2, 2, "土建"}, {"4", 2, 2, "安装"}},
         {QString::fromUtf8("1号楼 1 -"), QString::fromUtf8("土建 2 1号楼"), QString::fromUtf8("安装 2 1号楼")}},
        {"units naming their parent by its record id",
         {{"1002", -1, 1, "1号楼", 2}, {"1003", 2, 2, "土建", 3}, {"1004", 2, 2, "安装", 4}},
         {QString::fromUtf8("1号楼 1 -"), QString::fromUtf8("土建 2 1号楼"), QString::fromUtf8("安装 2 1号楼")}},
        {"units without a parent",
         {{"1", -1, 0, "项目根"}, {"3", -1, 2, "土建"}, {"4", -1, 2, "安装"}},
         {QString::fromUtf8("土建 2 项目"), QString::fromUtf8("安装 2 项目"), QString::fromUtf8("项目 1 -"),
          QString::fromUtf8("项目 1 -")}},
        {"a parent that is not there",
         {{"3", 77, 2, "土建"}},
         {QString::fromUtf8("土建 2 项目"), QString::fromUtf8("项目 1 -")}},
        {"units that are each other's parent",
         {{"3", 4, 2, "土建"}, {"4", 3, 2, "安装"}},
         {QString::fromUtf8("土建 2 项目"), QString::fromUtf8("安装 2 项目"), QString::fromUtf8("项目 1 -"),
          QString::fromUtf8("项目 1 -")}},
        {"no unit at all", {{"1", -1, 0, "项目根"}, {"2", 1, 1, "1号楼"}}, {}},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh data source, since records of an earlier case would otherwise
        // show up in the tree of the next one.
        KDiffDataSource source;
        KCompareController *controller = addController(source, c.nodes);
        source.writeProjectTree(controller);
        // A null controller must be ignored; anything it wrote would appear as an extra line in
        // the comparison below.
        source.writeProjectTree(nullptr);
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(tree(source), expected) << c.what;
        // Every record carries the controller's id and the project's area.
        const KTBTable bid = table(source, "BidNode");
        // The area is addController's default of 300, and it is expected on the unit records as
        // well as on the project record.
        for (int i = 0; i < bid.recordCount(); ++i) {
            EXPECT_EQ(bid.records(i).asString(QStringLiteral("CtrlUUID")), controller->dataSource()->getProjID()) << c.what;
            EXPECT_EQ(bid.records(i).asFloat(QStringLiteral("FloorArea")), 300.0) << c.what;
        }
    }
}

// The units go into the working model in the file's order, which the calculation then reads and
// numbers what it lists of their bills by: by record id, and by node id as a number where the
// record ids are alike; twelve units, so that a hash's order would show.
TEST(DiffDataSource, UnitsAreWrittenInTheFilesOrder)
{
    kcomparetest::ensureApp();
    const char *names[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
    // In the first round the keys fall from 100 to 89 while the record ids rise from 2 to 13, so
    // sorting by key would reverse the units. In the second the keys rise from 2 to 13 with equal
    // record ids, so sorting them as text would put "10" before "2".
    for (const bool byRecord : {true, false}) {
        KDiffDataSource source;
        std::vector<Node> nodes{{"1", -1, 1, "楼", 1}};
        // The nodes keep only pointers into these strings. All keys are therefore pushed before
        // the first c_str() is taken; growing the vector in between could move the strings and
        // leave earlier pointers dangling.
        std::vector<std::string> keys;
        for (int i = 0; i < 12; ++i)
            keys.push_back(std::to_string(byRecord ? 100 - i : 2 + i));
        for (int i = 0; i < 12; ++i)
            nodes.push_back({keys[size_t(i)].c_str(), 1, 2, names[i], byRecord ? 2 + i : 0});
        // The project row starts with record id 1. It is set to 0 like the units, so that no
        // record id differs and the node ids alone decide the order; the units then find their
        // parent by its key "1".
        if (!byRecord)
            nodes.front().record = 0;
        source.writeProjectTree(addController(source, nodes));
        const KTBTable bid = table(source, "BidNode");
        QStringList units;
        for (int i = 0; i < bid.recordCount(); ++i)
            if (bid.records(i).asInteger(QStringLiteral("NodeType")) == 2)
                units << bid.records(i).asString(QStringLiteral("NodeName"));
        QStringList expected;
        for (const char *n : names)
            expected << QString::fromUtf8(n);
        EXPECT_EQ(units, expected) << (byRecord ? "by record id" : "by node id");
    }
}

TEST(DiffDataSource, OnlyFilesThatOpenedWriteTheirProjects)
{
    kcomparetest::ensureApp();
    KDiffDataSource source;
    const KTBTable files = table(source, "OpenFiles");
    // Only the first state meets all three conditions. The others each break one: an error code, a
    // file not finished, and an id that belongs to no controller.
    const struct {
        bool finished;
        int error;
        bool hasController;
    } states[] = {{true, 0, true}, {true, 5, true}, {false, 0, true}, {true, 0, false}};
    int written = 0;
    for (const auto &s : states) {
        // A controller with data is added even for the state without one, so its project must stay
        // unwritten merely because no file record names it.
        KCompareController *c = addController(source, {{"9", -1, 2, "单体"}});
        const KTBRecord r = files.newRecord();
        r.setAsString(QStringLiteral("uuid"), s.hasController ? c->dataSource()->getProjID() : QStringLiteral("nobody"));
        r.setAsBoolean(QStringLiteral("isFinished"), s.finished);
        r.setAsInteger(QStringLiteral("IsError"), s.error);
        files.append(r);
        // The single unit has no parent and so brings a project record with it, which makes two
        // records for a file that counts. The sum over the four states is 2.
        written += s.finished && s.error == 0 && s.hasController ? 2 : 0;
    }
    source.writeOpenedProjects();
    EXPECT_EQ(table(source, "BidNode").recordCount(), written);
    // The two BidNode records, project and unit, belong to one project and give one id.
    EXPECT_EQ(source.projectIds().size(), 1);
}

TEST(DiffDataSource, CalculationStartsOneControllerPerProject)
{
    kcomparetest::ensureApp();
    KDiffDataSource source;
    // The building stands before its root on purpose: the tree must not depend on parents being
    // listed first.
    KCompareController *open = addController(source, {{"2", 1, 1, "1号楼"}, {"1", -1, 0, "根"}, {"3", 2, 2, "土建"}, {"4", 2, 2, "安装"}});
    source.writeProjectTree(open);
    // The area of 0 is there for the floor area check further down. The lone unit gets its own
    // project, which makes the second of the two expected ids.
    source.writeProjectTree(addController(source, {{"5", -1, 2, "单体"}}, 0));
    source.prepareCalculation();

    const QStringList ids = source.projectIds();
    ASSERT_EQ(ids.size(), 2);
    // The controllers in the projects' order, whatever their ids.
    EXPECT_EQ(source.controllers().keys(), ids);
    // The controller is fetched from the map by project id after the preparation; the pointer to
    // the opened file's controller is not used from here on.
    const KCompareController *building = source.controllers().value(ids.at(0));
    ASSERT_NE(building, nullptr);
    const KKCEFileData *file = building->dataSource()->getFileData();
    // The name now comes from the project record, 1号楼, and no longer from the opened file's 项目,
    // while the region is carried over from that file.
    EXPECT_EQ(file->projectName, QString::fromUtf8("1号楼"));
    EXPECT_EQ(file->region, QString::fromUtf8("山东"));
    EXPECT_TRUE(file->valid);
    EXPECT_EQ(building->dataSource()->getMatchResult()->floorarea, 300.0);
    // The project record and its two units, with their model files and parent.
    ASSERT_EQ(file->bidNodes.size(), 3);
    QStringList paths;
    for (const KBidNodeData *n : file->bidNodes) {
        EXPECT_TRUE(n->checked);
        // The parent id is checked against the BidNodeID that the working model gave the project,
        // which is record 0 because it was written first. The number is turned into text as the
        // field is read as a string.
        if (n->nodeType == 2) {
            paths << n->modelPath;
            EXPECT_EQ(QString::number(n->parentId), table(source, "BidNode").records(0).asString(QStringLiteral("BidNodeID")));
        }
    }
    // The order in which the nodes are held is not part of the check, so the paths are sorted
    // before they are compared.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/unpacked/KCE_3.KTB"), QStringLiteral("/unpacked/KCE_4.KTB")}));

    // A floor area not above 0 is calculated as 1; the walk is in the projects' order.
    QStringList walked;
    source.forEachController([&](KCompareController *c) { walked << c->dataSource()->getProjID(); });
    EXPECT_EQ(walked, ids);
    EXPECT_EQ(source.controllers().value(ids.at(1))->dataSource()->getMatchResult()->floorarea, 1.0);
    EXPECT_EQ(building->dataSource()->getMatchResult()->floorarea, 300.0);
    int cancelled = 0;
    // The callback must see each controller with its step already set to cancelled. Each such
    // controller adds 1, so a callback run too early would leave the count below 2.
    source.cancelAll([&](KCompareController *c) { cancelled += c->curStepName() == KCompareController::STEP_RUN_CANCEL; });
    EXPECT_EQ(cancelled, 2);
    // Cancelling again, without a callback, has to be harmless for controllers that are already
    // cancelled.
    source.cancelAll();
}

TEST(DiffDataSource, ResultsTemplatesAndBillItemsAreWrittenPerProject)
{
    kcomparetest::ensureApp();
    KDiffDataSource source;
    KCompareController *a = addController(source, {{"3", -1, 2, "甲"}});
    KCompareController *b = addController(source, {{"4", -1, 2, "乙"}});
    source.writeProjectTree(a);
    source.writeProjectTree(b);
    const QString idA = a->dataSource()->getProjID(), idB = b->dataSource()->getProjID();

    // The match result names itself differently from the controller: the pages select by CtrlUUID.
    KMatchResult *match = a->dataSource()->getMatchResult();
    match->mcisingleprojid = QStringLiteral("another-id");
    // The ratios are written as percentages with negatives raised to 0: 0.25 becomes 25 and -0.5
    // becomes 0. Rows with a result of 0 are still written.
    const struct {
        const char *code;
        double ratio;
        int type;
    } children[] = {{"001", 1.0, 1}, {"001001", 0.25, 1}, {"001002", 0.0, 2}, {"001003", -0.5, 1}};
    for (const auto &c : children) {
        auto *r = new KMatchResultChildRecord;
        r->pbselementcode = QString::fromLatin1(c.code);
        // The quote in the name would end a quoted text early if a list were built by pasting
        // names into a query; the trade list below must return it whole.
        r->pbselementname = QString::fromUtf8("名'称");
        r->percent = c.ratio;
        r->modeltype = c.type;
        r->denominatorvalue = 300;
        r->unitindex = 12.5;
        r->tradeflag = c.type == 1;
        match->results.append(r);
    }
    auto *bill = new KBQItemRecord;
    bill->uuid = QStringLiteral("bq-1");
    bill->code = QStringLiteral("010101001001");
    bill->quantity = 2.5;
    bill->amount = 100;
    bill->bqItemType = 3;
    // Only the second project gets a bill item, so the one expected row must carry that project's
    // id and not the first one's.
    b->dataSource()->getQueryData()->billItems.insert(bill->uuid, bill);

    // The first project's controller gives the templates, by kind and then by model id whatever
    // order its hashes hold them in; the second project's are not written.
    auto templateOf = [](const std::vector<std::pair<const char *, const char *>> &models) {
        auto *templates = new KCompareDataSource::TemplateMap;
        for (const auto &m : models) {
            auto *entry = new KSingleTemplateData;
            auto *element = new KPbElementRecord;
            // The text is split at the first space: "001 工程造价" gives the code 001 and the name
            // 工程造价.
            element->pbselementcode = QString::fromUtf8(m.second).section(QLatin1Char(' '), 0, 0);
            element->pbselementname = QString::fromUtf8(m.second).section(QLatin1Char(' '), 1);
            element->unit = QStringLiteral("m2");
            entry->elements.append(element);
            templates->insert(QString::fromUtf8(m.first), entry);
        }
        // A model id without a template is part of every map. It must be skipped when the
        // templates are written, and no expected row names it.
        templates->insert(QStringLiteral("absent"), nullptr);
        return templates;
    };
    // Kind 6 is added before kind 5, and M5b is listed before M5a, so the expected order M5a, M5b,
    // M6 cannot come from the order of insertion.
    a->dataSource()->addTemplate(6, templateOf({{"M6", "002 钢筋"}}));
    a->dataSource()->addTemplate(5, templateOf({{"M5b", "003 措施项目"}, {"M5a", "001 工程造价"}}));
    b->dataSource()->addTemplate(5, templateOf({{"B5", "009 其他"}}));

    for (int round = 0; round < 2; ++round) { // written again, not added again
        source.writeMatchResults();
        source.writeTemplates();
        source.writeBillItems();
    }
    EXPECT_EQ(rows(table(source, "MatchResult"), {QStringLiteral("MciProjPbsElementID"), QStringLiteral("PbsElementCode"),
                                                  QStringLiteral("Percent"), QStringLiteral("ZBModelType"), QStringLiteral("BuildArea"),
                                                  QStringLiteral("TradeFlag")}),
              (QStringList{QStringLiteral("MciProjPbsElementID=%1|PbsElementCode=001|Percent=100|ZBModelType=1|BuildArea=300|TradeFlag=1").arg(idA),
                           QStringLiteral("MciProjPbsElementID=%1|PbsElementCode=001001|Percent=25|ZBModelType=1|BuildArea=300|TradeFlag=1").arg(idA),
                           QStringLiteral("MciProjPbsElementID=%1|PbsElementCode=001002|Percent=0|ZBModelType=2|BuildArea=300|TradeFlag=0").arg(idA),
                           QStringLiteral("MciProjPbsElementID=%1|PbsElementCode=001003|Percent=0|ZBModelType=1|BuildArea=300|TradeFlag=1").arg(idA)}));
    EXPECT_EQ(rows(table(source, "tb_pbselement"), {QStringLiteral("pbselementcode"), QStringLiteral("pbselementname"),
                                                    QStringLiteral("unit"), QStringLiteral("TemType"), QStringLiteral("ModelID")}),
              (QStringList{QString::fromUtf8("pbselementcode=001|pbselementname=工程造价|unit=m2|TemType=5|ModelID=M5a"),
                           QString::fromUtf8("pbselementcode=003|pbselementname=措施项目|unit=m2|TemType=5|ModelID=M5b"),
                           QString::fromUtf8("pbselementcode=002|pbselementname=钢筋|unit=m2|TemType=6|ModelID=M6")}));
    EXPECT_EQ(rows(table(source, "FBFX:BQItem"), {QStringLiteral("MciProjPbsElementID"), QStringLiteral("strBQItemID"), QStringLiteral("Code"),
                                                  QStringLiteral("Quantity"), QStringLiteral("BQItemType"), QStringLiteral("Amount")}),
              QStringList{QStringLiteral("MciProjPbsElementID=%1|strBQItemID=bq-1|Code=010101001001|Quantity=2.5|BQItemType=3|Amount=100").arg(idB)});

    // The pages' lists over what was written; a name with a quote stays one value.
    KDiffDataSource::Rows list;
    source.projectList(list);
    EXPECT_EQ(list.size(), 2u);
    // The list still holds the two projects from the call before. A size of 3 afterwards shows
    // that it is refilled, not appended to; the three are the rows whose trade flag is set.
    source.tradeList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0), (std::vector<QString>{QString::fromUtf8("名'称"), QStringLiteral("001")}));
    EXPECT_EQ(source.childList(QStringLiteral("001")).size(), 2u);
    // A quote inside the code must be matched as part of the value, so the result is empty and the
    // query does not break.
    EXPECT_TRUE(source.childList(QStringLiteral("0'1")).empty());
}

TEST(DiffDataSource, PadNameCentresShortNames)
{
    // Names shorter than 8 characters get the same number of spaces on both sides, half the
    // shortfall rounded up: "abc" lacks 5, gets 3 on each side and ends up 9 long. From 8
    // characters on a name stays as it is.
    const struct {
        const char *in, *out;
    } cases[] = {{"", "        "}, {"ab", "   ab   "}, {"abc", "   abc   "}, {"1234567", " 1234567 "}, {"12345678", "12345678"},
                 {"一二三四五六七八九", "一二三四五六七八九"}};
    for (const auto &c : cases)
        EXPECT_EQ(KDiffDataSource::padName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(DiffDataSource, EachWindowHasItsOwnFolderAndRemovesOnlyThat)
{
    kcomparetest::ensureApp();
    QTemporaryDir outside;
    const QString keep = outside.filePath(QStringLiteral("keep.txt"));
    QFile(keep).open(QIODevice::WriteOnly);
    // The first window is held by pointer so that it can be destroyed while the second one is
    // still alive.
    auto first = std::make_unique<KDiffDataSource>();
    KDiffDataSource second;
    // The length is checked apart from the pattern, because $ also matches before a final line
    // break and would let a 33rd character pass.
    EXPECT_EQ(first->id().size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first->id()).hasMatch());
    EXPECT_NE(first->workFolder(), second.workFolder());
    EXPECT_TRUE(first->workFolder().endsWith(QStringLiteral("/KMX/") + first->id()));
    ASSERT_TRUE(QFileInfo::exists(first->workModelPath()));
    ASSERT_TRUE(QFileInfo::exists(second.workModelPath()));
    // Links inside the folder lead out of it; removing the folder must not follow them.
    ASSERT_TRUE(QFile::link(outside.path(), first->workFolder() + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(keep, first->workFolder() + QStringLiteral("/keep.lnk")));
    // The path is saved now, since the window can no longer be asked for it after the reset.
    const QString folder = first->workFolder();
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(keep));
    EXPECT_TRUE(QFileInfo::exists(second.workModelPath()));
    // The parent folder is shared by the windows and has to survive the removal of one of them.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(folder).path()));
}

TEST(DiffDataSource, SavesThePlainXmlFormAndReadsItBack)
{
    kcomparetest::ensureApp();
    KDiffDataSource source;
    addController(source, {{"3", -1, 2, "甲"}});
    source.writeProjectTree(*source.controllers().cbegin());
    source.save();
    QFile saved(source.workModelPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The first five bytes tell the plain text form from a packed or binary one, which the reader
    // below might accept as well.
    EXPECT_TRUE(saved.read(5) == "<?xml");
    KTBModel back;
    ASSERT_TRUE(getKTBModel1(back, source.workModelPath(), false));
    // The lone unit and the project made for it give the two records.
    EXPECT_EQ(back.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).recordCount(), 2);
    // A second window's start keeps an existing copy: the template is copied only once.
    source.prepareWorkModel();
    EXPECT_EQ(table(source, "BidNode").recordCount(), 2);
}

TEST(DiffDataSource, AModelWithoutItsTablesDoesNothing)
{
    kcomparetest::ensureApp();
    // Each table is left out in turn while the rest of the model still loads, so each operation
    // runs once without the table it needs and otherwise with the others missing.
    for (const char *missing : {"BidNode", "OpenFiles", "MatchResult", "tb_pbselement", "FBFX:BQItem"}) {
        KDiffDataSource source(nullptr, kcomparetest::templateWithout(QString::fromUtf8(missing)));
        ASSERT_FALSE(source.model().isNull()) << missing;
        EXPECT_TRUE(table(source, missing).isNull()) << missing;
        KCompareController *c = addController(source, {{"1", -1, 0, "根"}, {"2", 1, 1, "楼"}, {"3", 2, 2, "土建"}});
        // The template's path serves only as a file that surely exists, because paths that do not
        // exist are dropped before any record is written.
        source.addOpenFiles({KDiffDataSource::templateModelPath()});
        source.writeOpenedProjects();
        source.writeProjectTree(c);
        int id = 0;
        source.writeBidNode(c, QString(), id, -1);
        // The id is passed by reference and becomes -1 just when BidNode is missing. The
        // QByteArray makes this a comparison of text; two plain char pointers would be compared by
        // address.
        EXPECT_EQ(id == -1, QByteArray(missing) == "BidNode") << missing;
        source.writeMatchResults();
        source.writeTemplates();
        source.writeBillItems();
        KDiffDataSource::Rows list;
        source.projectList(list);
        source.tradeList(list);
        source.childList(QStringLiteral("001"), list);
        source.prepareCalculation();
        source.save();
    }
    // Nothing loads at all: every operation is a no-op on the null model.
    KDiffDataSource none(nullptr, QStringLiteral("/nonexistent/kmx.ktb"));
    EXPECT_TRUE(none.model().isNull());
    none.addOpenFiles({KDiffDataSource::templateModelPath()});
    none.writeOpenedProjects();
    none.prepareCalculation();
    EXPECT_TRUE(none.projectIds().isEmpty());
    none.save();
}

} // namespace kdiffdatasource_test
