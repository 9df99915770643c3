// The comparison model's template and every statement the comparison pages run on it, through
// the wrapper and the real engine.
#include "comparetestsupport.h"

#include "kdiffdatasource.h"

#include "global/kglobalfuncs.h"
#include "ktb/ktb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QVariantList>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparemodel_test {

using kcomparetest::rows;

namespace {

// Loads a fresh model from the template on each call, so tests can change theirs freely. EXPECT is
// used because gtest's ASSERT macros cannot return from a function with a result; a caller that
// needs a loaded model checks isNull() itself.
KTBModel loadTemplate()
{
    kcomparetest::ensureApp();
    KTBModel model;
    EXPECT_TRUE(getKTBModel1(model, KDiffDataSource::templateModelPath(), false));
    return model;
}

// Reads one field of all records as text, in table order. Numbers are therefore compared as
// strings, such as "21", and a wrong row order shows up as a difference.
QStringList column(const KTBTable &table, const char *field)
{
    QStringList out;
    for (int i = 0; i < table.recordCount(); ++i)
        out << table.records(i).asString(QString::fromLatin1(field));
    return out;
}

// Two projects: "甲" with units a1 and a2, "乙" with unit b1; their match results, and three
// outline codes.
struct Filled {
    // Initialised before the constructor body runs, so the records below go into a template of
    // this object's own.
    KTBModel model = loadTemplate();
    int projectA = 0, projectB = 0;

    Filled()
    {
        const KTBTable bid = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        // A project is appended before its units, because they need the key it was given as their
        // PID.
        projectA = add(bid, "甲", 1, -1, 100);
        add(bid, "a1", 2, projectA, 100);
        add(bid, "a2", 2, projectA, 100);
        // b1 follows its project directly, so its key is projectB + 1; several tests rely on that,
        // and a record added between the two would break them.
        projectB = add(bid, "乙", 1, -1, 0);
        add(bid, "b1", 2, projectB, 0);

        const KTBTable match = model.findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
        // Codes grow by three characters a level: 001, 001001, 001001001. The rows overlap on
        // purpose of the queries: 001001 occurs in both projects, and P1 has 001002 once with type
        // 1 and once with type 2, so a query that drops a project or type condition returns extra
        // rows. Changing a row here changes the expected lists and the count of 11 checked after
        // loading.
        const struct {
            const char *project, *code, *name;
            int type, trade;
            double index;
        } results[] = {
            {"P1", "001", "全部", 1, 0, 10},         {"P1", "001001", "土建", 1, 1, 20},
            {"P1", "001002", "安装", 1, 1, 30},      {"P2", "001001", "土建", 1, 1, 21},
            {"P1", "001001001", "基础", 1, 0, 40},   {"P2", "001001001", "基础", 1, 0, 41},
            {"P1", "001001002", "主体", 1, 0, 50},   {"P1", "001001001001", "垫层", 1, 0, 60},
            {"P1", "001002001", "给排水", 1, 0, 70}, {"P1", "001001003", "钢筋", 2, 0, 80},
            {"P1", "001002", "钢材", 2, 0, 90},
        };
        for (const auto &r : results) {
            const KTBRecord rec = match.newRecord();
            rec.setAsString(QStringLiteral("MciProjPbsElementID"), QString::fromUtf8(r.project));
            rec.setAsString(QStringLiteral("PbsElementCode"), QString::fromUtf8(r.code));
            rec.setAsString(QStringLiteral("PbsElementName"), QString::fromUtf8(r.name));
            rec.setAsInteger(QStringLiteral("ZBModelType"), r.type);
            rec.setAsInteger(QStringLiteral("TradeFlag"), r.trade);
            rec.setAsFloat(QStringLiteral("UnitIndex"), r.index);
            rec.setAsString(QStringLiteral("Unit"), r.type == 2 ? QStringLiteral("t") : QStringLiteral("元/m2"));
            match.append(rec);
        }
        const KTBTable outline = model.findTable(QStringLiteral("DB"), QStringLiteral("ElementCode"));
        // Only the code is set. Flag stays empty until a test updates it, and ElementCodeID comes
        // with the append. The order matters too, since the update test takes the second record,
        // 001001.
        for (const char *code : {"001", "001001", "001002", "001001001"}) {
            const KTBRecord rec = outline.newRecord();
            rec.setAsString(QStringLiteral("PbsElementCode"), QString::fromLatin1(code));
            outline.append(rec);
        }
    }

    // Appends one BidNode record and returns its key. It is static and takes the table, so it also
    // works on a model loaded back from a file. CtrlUUID is made from the name, so 甲 gets "C-甲".
    static int add(const KTBTable &bid, const char *name, int type, int pid, double area)
    {
        const KTBRecord r = bid.newRecord();
        r.setAsString(QStringLiteral("NodeName"), QString::fromUtf8(name));
        r.setAsString(QStringLiteral("DisplayName"), QStringLiteral("工程"));
        r.setAsString(QStringLiteral("CtrlUUID"), QStringLiteral("C-") + QString::fromUtf8(name));
        r.setAsInteger(QStringLiteral("NodeType"), type);
        r.setAsFloat(QStringLiteral("FloorArea"), area);
        // A pid of -1 means no parent: the field is left unset so that it reads as null, not as
        // the number -1.
        if (pid != -1)
            r.setAsInteger(QStringLiteral("PID"), pid);
        bid.append(r);
        // The key is given by the append, so it can only be read afterwards; r still refers to the
        // appended record.
        return r.asInteger(QStringLiteral("BidNodeID"));
    }

    KTBTable table(const char *name) const { return model.findTable(QStringLiteral("DB"), QString::fromUtf8(name)); }
    // Runs a statement on the model, filling %1, %2 and so on through ktbStatement first when
    // there are values. Quotes belong to the pattern: string values stand in '%1', numbers in a
    // bare %1. For updates and deletes the returned table is ignored.
    KTBTable run(const QString &pattern, const QVariantList &values = {}) const
    {
        return model.executeSQL(values.isEmpty() ? pattern : ktbStatement(pattern, values), false);
    }
};

} // namespace

// Checks the template against a list of tables and field types. The number of tables must match
// exactly, so a new table has to be listed here, while additional fields in a listed table go
// unnoticed.
TEST(ComparisonModel, TemplateHoldsTheSixTablesAndNoRecords)
{
    const KTBModel model = loadTemplate();
    ASSERT_FALSE(model.isNull());
    // Fatal, because the checks below use database 0.
    ASSERT_EQ(model.databaseCount(), 1);
    ASSERT_EQ(model.databases(0).name(), QStringLiteral("DB"));
    const struct {
        const char *table;
        std::vector<std::pair<const char *, int>> fields; // the fields the pages read, by type
    } expected[] = {
        {"OpenFiles", {{"FilePath", dtString}, {"Name", dtString}, {"uuid", dtString}, {"percent", dtLongInt},
                       {"isFinished", dtBoolean}, {"IsError", dtLongInt}}},
        {"BidNode", {{"BidNodeID", dtLongInt}, {"PID", dtLongInt}, {"NodeName", dtString}, {"NodeType", dtLongInt},
                     {"FloorArea", dtDouble}, {"DisplayName", dtString}, {"CtrlUUID", dtString}, {"ProjectType", dtLongInt},
                     {"Province", dtString}, {"EstiType", dtLongInt}, {"uuid", dtString}, {"KTBFilePath", dtString},
                     {"percent", dtLongInt}, {"isFinished", dtBoolean}}},
        {"MatchResult", {{"MciProjPbsElementID", dtString}, {"PbsElementCode", dtString}, {"PbsElementName", dtString},
                         {"MeasureCode", dtString}, {"Unit", dtString}, {"BuildArea", dtDouble}, {"Percent", dtDouble},
                         {"UnitIndex", dtDouble}, {"MeasureValue", dtDouble}, {"ZBModelType", dtLongInt},
                         {"remark", dtString}, {"TradeFlag", dtLongInt}}},
        {"ElementCode", {{"ElementCodeID", dtLongInt}, {"PbsElementCode", dtString}, {"Flag", dtString}}},
        {"tb_pbselement", {{"pbselementcode", dtString}, {"pbselementname", dtString}, {"dimoptionvalue", dtString},
                           {"dimname", dtString}, {"measurecode", dtString}, {"unit", dtString}, {"remark", dtString},
                           {"TemType", dtLongInt}, {"ModelID", dtString}}},
        {"FBFX:BQItem", {{"MciProjPbsElementID", dtString}, {"strBQItemID", dtString}, {"Code", dtString}, {"Unit", dtString},
                         {"Quantity", dtDouble}, {"Description", dtString}, {"Spec", dtString}, {"BQItemType", dtLongInt},
                         {"Amount", dtDouble}, {"Rate", dtDouble}}},
    };
    EXPECT_EQ(model.databases(0).tables().count(), int(std::size(expected)));
    for (const auto &t : expected) {
        const KTBTable table = model.findTable(QStringLiteral("DB"), QString::fromUtf8(t.table));
        // A missing table or field ends the test here, before its schema is asked for more; the
        // streamed names tell which entry it was.
        ASSERT_FALSE(table.isNull()) << t.table;
        EXPECT_EQ(table.recordCount(), 0) << t.table;
        for (const auto &[name, type] : t.fields) {
            const KTBFieldSchema field = table.schema().findFieldSchema(QString::fromLatin1(name));
            ASSERT_FALSE(field.isNull()) << t.table << "." << name;
            EXPECT_EQ(field.dataType(), type) << t.table << "." << name;
        }
    }
    // Names are matched without regard to case.
    EXPECT_EQ(model.findTable(QStringLiteral("db"), QStringLiteral("matchresult")),
              model.findTable(QStringLiteral("DB"), QStringLiteral("MatchResult")));
}

// Covers the keys given on append and the behaviour of null records, which code using locate()
// depends on.
TEST(ComparisonModel, KeysAreGivenOnAppendAndNullRecordsStayInert)
{
    Filled f;
    const QStringList keys = column(f.table("BidNode"), "BidNodeID");
    // Duplicates collapse in a set, so five different keys remain for two projects and three units
    // only if none repeats.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 5);
    EXPECT_EQ(f.table("BidNode").locate(QStringLiteral("BidNodeID"), f.projectB).asString(QStringLiteral("NodeName")),
              QString::fromUtf8("乙"));
    const QStringList outline = column(f.table("ElementCode"), "ElementCodeID");
    EXPECT_EQ(QSet<QString>(outline.begin(), outline.end()).size(), 4);
    // A project record reads its PID as null; a located miss is a null record.
    EXPECT_TRUE(f.table("BidNode").records(0).isNull(QStringLiteral("PID")));
    // No record has this key. Writing to the null record must have no effect, and reading it gives
    // an empty string, so the "x" set below is not found again.
    const KTBRecord none = f.table("BidNode").locate(QStringLiteral("BidNodeID"), 999999);
    EXPECT_TRUE(none.isNull());
    none.setAsString(QStringLiteral("NodeName"), QStringLiteral("x"));
    EXPECT_EQ(none.asString(QStringLiteral("NodeName")), QString());
}

// Runs each statement on the same filled model and compares one result column with the expected
// values. The statements only select, so the cases do not affect one another and their order does
// not matter.
TEST(ComparisonModel, EveryQueryOfThePagesGivesItsRows)
{
    Filled f;
    const struct {
        const char *statement;
        // Values are matched to placeholders by number, and one value may serve twice: with
        // 001001, the children query uses it both for the prefix and for the length 6 + 3 = 9.
        QVariantList values;
        const char *column;
        // Order counts, even where a statement has no "order by": the lookup of 001002 in P1
        // expects type 1 before type 2, as they were appended. Duplicates count as well: three
        // records have TradeFlag 1, but "distinct" leaves 001001 and 001002.
        QStringList expected;
    } cases[] = {
        {"select BidNode.NodeName, BidNode.DisplayName, BidNode.CtrlUUID  FROM BidNode where BidNode.NodeType= 1 ", {},
         "CtrlUUID", {QString::fromUtf8("C-甲"), QString::fromUtf8("C-乙")}},
        {"select ProjectType, Province, pid+0 as pid, NodeType, FloorArea, BidNode.BidNodeID, BidNode.NodeName, "
         "BidNode.KTBFilePath  FROM BidNode  where pid=%1",
         {f.projectA}, "pid", {QString::number(f.projectA), QString::number(f.projectA)}},
        {"select NodeName from BidNode where pid=%1", {f.projectB}, "NodeName", {QStringLiteral("b1")}},
        {"select BidNodeID from BidNode where pid=%1", {f.projectB}, "BidNodeID", {QString::number(f.projectB + 1)}},
        {"select distinct PbsElementName,PbsElementCode  FROM MatchResult where ((tradeflag=1) and (MatchResult.ZBModelType=1)) "
         "order by PbsElementCode",
         {}, "PbsElementCode", {QStringLiteral("001001"), QStringLiteral("001002")}},
        // Children are the codes three characters longer that begin with the code: not the
        // grandchild, not the other branch, not a quantity index.
        {"select distinct PbsElementCode,MatchResult.PbsElementName  FROM MatchResult where ((pos('%1', MatchResult.PbsElementCode) = 1) "
         "and (matchresult.ZBModelType=1) and (length(MatchResult.PbsElementCode)=length('%1')+3)) order by PbsElementCode ",
         {QStringLiteral("001001")}, "PbsElementCode", {QStringLiteral("001001001"), QStringLiteral("001001002")}},
        {"select *  FROM MatchResult  where ((MatchResult.ZBModelType=1) and (MciProjPbsElementID='%1') and (PbsElementCode='%2')) "
         "order by PbsElementCode",
         {QStringLiteral("P2"), QStringLiteral("001001")}, "UnitIndex", {QStringLiteral("21")}},
        {"select *  FROM MatchResult  where ((matchresult.PbsElementCode='001') and (matchresult.ZBModelType=1) and "
         "(MciProjPbsElementID='%1'))",
         {QStringLiteral("P1")}, "PbsElementName", {QString::fromUtf8("全部")}},
        {"select *  FROM MatchResult  where ((MatchResult.ZBModelType=1) and (MciProjPbsElementID='%1') and (PbsElementName='%2')) "
         "order by PbsElementCode",
         {QStringLiteral("P1"), QString::fromUtf8("基础")}, "PbsElementCode", {QStringLiteral("001001001")}},
        {"select MatchResult.UnitIndex, PbsElementCode,MatchResult.PbsElementName  FROM MatchResult where ( "
         "(MatchResult.PbsElementCode='%1') and(MciProjPbsElementID='%2') and (matchresult.ZBModelType=1) )",
         {QStringLiteral("001002"), QStringLiteral("P1")}, "UnitIndex", {QStringLiteral("30")}},
        {"select distinct pbselementcode,pbselementname,unit FROM MatchResult where zbmodeltype=2 order by pbselementcode", {},
         "pbselementname", {QString::fromUtf8("钢筋"), QString::fromUtf8("钢材")}},
        {"select * FROM MatchResult where   ((MatchResult.MciProjPbsElementID='%1') and (MatchResult.PbsElementCode='%2'))",
         {QStringLiteral("P1"), QStringLiteral("001002")}, "ZBModelType", {QStringLiteral("1"), QStringLiteral("2")}},
        {"select * from ElementCode where length(PbsElementCode)<=3", {}, "PbsElementCode", {QStringLiteral("001")}},
        {"select  ElementCodeID, PbsElementCode FROM ElementCode where ((pos('%1', PbsElementCode) = 1) and "
         "(length(PbsElementCode)=length('%1')+3)) order by PbsElementCode ",
         {QStringLiteral("001")}, "PbsElementCode", {QStringLiteral("001001"), QStringLiteral("001002")}},
        // A value that tries to end its literal stays a value.
        {"select distinct PbsElementCode,MatchResult.PbsElementName  FROM MatchResult where ((pos('%1', MatchResult.PbsElementCode) = 1) "
         "and (matchresult.ZBModelType=1) and (length(MatchResult.PbsElementCode)=length('%1')+3)) order by PbsElementCode ",
         {QStringLiteral("001') or (1=1) or ('")}, "PbsElementCode", {}},
    };
    for (const auto &c : cases) {
        const KTBTable result = f.run(QString::fromUtf8(c.statement), c.values);
        // The last case expects no rows, and column() also gives an empty list for a table without
        // records, so the null check is what separates a statement without a result from one that
        // matched nothing.
        ASSERT_FALSE(result.isNull()) << c.statement;
        EXPECT_EQ(column(result, c.column), c.expected) << c.statement;
    }
}

// The steps build on each other: each statement works on what the previous ones left in the model,
// so their order must be kept.
TEST(ComparisonModel, UpdatesAndDeletesChangeTheModelAtOnce)
{
    Filled f;
    const QStringList fields{QStringLiteral("NodeName"), QStringLiteral("FloorArea")};
    // The first update reaches the project by its key, the second its units by their PID. 乙 and b1
    // match neither and keep the area 0.
    f.run(QStringLiteral("update BidNode set FloorArea=%1 where BidNodeID=%2"), {250.5, f.projectA});
    f.run(QStringLiteral("update BidNode set FloorArea=%1 where PID=%2"), {250.5, f.projectA});
    EXPECT_EQ(rows(f.table("BidNode"), fields),
              (QStringList{QString::fromUtf8("NodeName=甲|FloorArea=250.5"), QStringLiteral("NodeName=a1|FloorArea=250.5"),
                           QStringLiteral("NodeName=a2|FloorArea=250.5"), QString::fromUtf8("NodeName=乙|FloorArea=0"),
                           QStringLiteral("NodeName=b1|FloorArea=0")}));
    // Again two statements, units by PID and then the project by key, which leaves 乙 and b1.
    f.run(QStringLiteral("delete from BidNode where pid=%1"), {f.projectA});
    f.run(QStringLiteral("delete from BidNode where bidnodeid=%1"), {f.projectA});
    EXPECT_EQ(column(f.table("BidNode"), "NodeName"), (QStringList{QString::fromUtf8("乙"), QStringLiteral("b1")}));
    // This is b1's key. Deleting the unit must leave its project in place.
    f.run(QStringLiteral("delete from BidNode where BidNodeID=%1"), {f.projectB + 1});
    EXPECT_EQ(column(f.table("BidNode"), "NodeName"), QStringList{QString::fromUtf8("乙")});

    // Record 1 is the second outline code, 001001, so the new flag may appear only in second
    // place. The pattern quotes the value, which keeps "1.2" as text.
    const int id = f.table("ElementCode").records(1).asInteger(QStringLiteral("ElementCodeID"));
    f.run(QStringLiteral("update ElementCode set Flag='%1' where  ElementCodeID=%2"), {QStringLiteral("1.2"), id});
    EXPECT_EQ(column(f.table("ElementCode"), "Flag"), (QStringList{QString(), QStringLiteral("1.2"), QString(), QString()}));
}

// Saves the filled model as plain XML, loads it into a second model and compares the two.
TEST(ComparisonModel, SurvivesItsSaveAndLoad)
{
    Filled f;
    // The process id keeps test processes that run at the same time from sharing a file.
    const QString path = QDir::tempPath() + QStringLiteral("/compare-model-%1.KTB").arg(QCoreApplication::applicationPid());
    KTBModelPersistent(f.model).saveAs(path, ffPlainXml);
    KTBModel back;
    ASSERT_TRUE(getKTBModel1(back, path, false));
    // The file is no longer needed once loaded; the comparisons below read the model in memory.
    QFile::remove(path);
    const QStringList fields{QStringLiteral("BidNodeID"), QStringLiteral("PID"), QStringLiteral("NodeName"), QStringLiteral("FloorArea")};
    // PID is among the compared fields so that the links between units and projects are covered,
    // and the Chinese project names show whether text survives the file's encoding.
    EXPECT_EQ(rows(back.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")), fields), rows(f.table("BidNode"), fields));
    EXPECT_EQ(back.findTable(QStringLiteral("DB"), QStringLiteral("MatchResult")).recordCount(), 11);
    // Keys go on after the largest loaded one.
    EXPECT_GT(Filled::add(back.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")), "new", 1, -1, 0), f.projectB + 1);
}

} // namespace comparemodel_test
