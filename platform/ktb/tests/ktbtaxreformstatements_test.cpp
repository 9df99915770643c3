// The statement forms the tax-reform library sends through executeSQL, as it writes them (tabs,
// trailing ";", letter case, name spaces), on one small model: condition aggregates
// (T.F[cond].sum), references (~Ref.Field, chained), in [..], distinct, top, union all, nested
// selects, IsParentRecord with the outer record (?F), arithmetic on references (flbpid+0),
// "= null" and IsNull, like, order by, and the update and delete forms.
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace ktbtaxreformstatements_test {

// The model the cases run on, with each row's values matched to "columns" by position. Where
// "columns" leaves out the key, the expected results show keys counted from 0: the first Summary
// row answers as SummaryID 0, the second LMMDetail row as 1. The FLB rows form a two-level tree, 2
// and 3 under root 1 and 5 under root 4, and MeasureItemTitle 2 lies under title 1, so chained
// references have a parent to reach. The expected texts depend on row order and on every number
// here, so a changed or inserted row shifts results in several cases.
const char *const kModel = R"({"models": {"m": {"databases": [{"name": "DB", "tables": [
  {"name": "Summary", "fields": [{"name": "SummaryID", "kind": "key"}, {"name": "BidNodeID", "type": "integer"},
    {"name": "RateType", "type": "integer"}, {"name": "CostCode", "type": "string", "unicode": true},
    {"name": "Amount", "type": "double"}],
   "columns": ["BidNodeID", "RateType", "CostCode", "Amount"],
   "rows": [[2, 0, "A", 10], [2, 0, "B", 20], [2, 1, "A", 11], [3, 0, "A", 30]]},
  {"name": "BidNode", "fields": [{"name": "BidNodeID", "kind": "key"}, {"name": "NodeType", "type": "integer"},
    {"name": "NodeName", "type": "string", "unicode": true}, {"name": "TradeSummaryID", "type": "integer"}],
   "columns": ["BidNodeID", "NodeType", "NodeName", "TradeSummaryID"],
   "rows": [[1, 0, "示例工程", null], [2, 2, "建筑", 31], [3, 2, "装饰", 31], [4, 2, "安装", 32], [5, 1, "1号楼", null]]},
  {"name": "FBFX_LMMDetail", "fields": [{"name": "LMMDetailID", "kind": "key"}, {"name": "BidNodeID", "type": "integer"},
    {"name": "CostTypeID", "type": "integer"}, {"name": "DBID", "type": "integer"}, {"name": "DBItemID", "type": "integer"},
    {"name": "Code", "type": "string"}, {"name": "Description", "type": "string", "unicode": true},
    {"name": "MarketAmount", "type": "double"}],
   "columns": ["BidNodeID", "CostTypeID", "DBID", "DBItemID", "Code", "Description", "MarketAmount"],
   "rows": [[2, 1, 1, 101, "R1", "人工", 100], [2, 2, 1, 102, "M1", "钢筋", 200], [2, 4, 1, 102, "M1", "钢筋", 50],
            [2, 3, 1, 103, "J1", "机械", 70], [3, 5, 1, 104, "M2", "水泥", 30]]},
  {"name": "FBFX:BQItem", "fields": [{"name": "BQItemID", "kind": "key"}, {"name": "TradeSummaryID", "type": "integer"},
    {"name": "ProfitAmount", "type": "double"}, {"name": "OverheadAmount", "type": "double"}],
   "columns": ["TradeSummaryID", "ProfitAmount", "OverheadAmount"], "rows": [[31, 5, 2], [null, 7, 3]]},
  {"name": "CSXM:MeasureItemTitle", "fields": [{"name": "MeasureItemTitleID", "kind": "key"},
    {"name": "PID", "kind": "foreign", "master": "MeasureItemTitle"}, {"name": "Description", "type": "string", "unicode": true},
    {"name": "MeasureItemTitleTypeID", "type": "integer"}, {"name": "OrgAmount", "type": "double"},
    {"name": "TechAmount", "type": "double"}, {"name": "LaborAmount", "type": "double"}],
   "columns": ["MeasureItemTitleID", "PID", "Description", "MeasureItemTitleTypeID", "OrgAmount", "TechAmount", "LaborAmount"],
   "rows": [[1, null, "单价措施项目", 1, 100, 60, 10], [2, 1, "脚手架", 1, 40, 40, 4], [3, null, "总价措施", 2, 50, 0, 5]]},
  {"name": "CSXM:MeasureItem", "fields": [{"name": "MeasureItemID", "kind": "key"},
    {"name": "MeasureItemTitleID", "kind": "foreign", "master": "MeasureItemTitle"}, {"name": "TradeSummaryID", "type": "integer"},
    {"name": "Code", "type": "string"}, {"name": "LaborAmount", "type": "double"}, {"name": "Amount", "type": "double"}],
   "columns": ["MeasureItemTitleID", "TradeSummaryID", "Code", "LaborAmount", "Amount"],
   "rows": [[2, 32, "011701001", 3, 30], [3, null, "011707001", 7, 70], [1, 31, "011702001", 2, 20]]},
  {"name": "FLB", "fields": [{"name": "FLBID", "kind": "key"}, {"name": "FLBPID", "kind": "foreign", "master": "FLB"},
    {"name": "FYDM", "type": "string"}, {"name": "Value", "type": "double"},
    {"name": "Description", "type": "string", "unicode": true}, {"name": "ZYDM", "type": "string"},
    {"name": "Group", "type": "integer"}, {"name": "DBID", "type": "integer"}],
   "columns": ["FLBID", "FLBPID", "FYDM", "Value", "Description", "ZYDM", "Group", "DBID"],
   "rows": [[1, null, "", 0, "建筑工程", "5002", 0, 1], [2, 1, "GLF", 0.1, "管理费", "", 1, 1],
            [3, 1, "LR", 0.07, "利润", "", 1, 1], [4, null, "", 0, "装饰工程", "1065", 0, 1],
            [5, 4, "GLF", 0.12, "管理费", "", 1, 1]]},
  {"name": "ScriptStore", "fields": [{"name": "ScriptStoreID", "kind": "key"}, {"name": "TableName", "type": "string"},
    {"name": "LoadScript", "type": "string"}, {"name": "FieldName", "type": "string"}, {"name": "DataSource", "type": "string"}],
   "columns": ["ScriptStoreID", "TableName", "LoadScript", "FieldName", "DataSource"], "rows": [[1, "Summary", "select 1", "Amount", "YYS"]]},
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"},
    {"name": "ScriptStoreID", "kind": "foreign", "master": "ScriptStore"}, {"name": "Value", "type": "string"}],
   "columns": ["ScriptStoreID", "Value"], "rows": [[1, "0"]]},
  {"name": "Resource", "fields": [{"name": "ResourceID", "kind": "key"}, {"name": "Code", "type": "string"},
    {"name": "OriginalCode", "type": "string"}, {"name": "CostTypeID", "type": "integer"}, {"name": "BudgetRate", "type": "double"},
    {"name": "BQResQuantity", "type": "double"}, {"name": "NeedListDetail", "type": "boolean"},
    {"name": "IsSysDeltaRes", "type": "boolean"}],
   "columns": ["ResourceID", "Code", "CostTypeID", "BudgetRate", "BQResQuantity", "NeedListDetail", "IsSysDeltaRes"],
   "rows": [[1, "R1@2", 1, 50, 2, false, false], [2, "M1-3", 2, 4, 10, false, false], [3, "M2", 2, 3, 1, true, false],
            [4, "J1", 3, 100, 0.5, false, true]]},
  {"name": "ResDetail", "fields": [{"name": "ResDetailID", "kind": "key"}, {"name": "ResID", "kind": "foreign", "master": "Resource"},
    {"name": "Quantity", "type": "double"}], "columns": ["ResID", "Quantity"], "rows": [[1, 1], [3, 2], [3, 4]]},
  {"name": "RatioCatalog", "fields": [{"name": "RatioCatalogID", "kind": "key"}, {"name": "Group", "type": "integer"},
    {"name": "Description", "type": "string", "unicode": true}],
   "columns": ["RatioCatalogID", "Group", "Description"], "rows": [[3, 0, "一般计税"], [1, 0, "简易计税"], [2, 1, "其他"]]},
  {"name": "OtherItem", "fields": [{"name": "OtherItemID", "kind": "key"}, {"name": "OtherItemTypeID", "type": "integer"},
    {"name": "Amount", "type": "double"}], "columns": ["OtherItemTypeID", "Amount"], "rows": [[2, 8], [1, 4], [2, 5]]}
]}]}}})";

// Each test calls this for a model of its own, so the updates and deletes of one test don't reach
// the expected rows of the other. A description that fails to load is reported through EXPECT,
// which doesn't stop the test; the cases then run on whatever came back and fail as well, so read
// the first message first.
KTBModel makeModel()
{
    QString error;
    KTBModel model = kfixture::modelFromText(QString::fromUtf8(kModel), QStringLiteral("m"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return model;
}

// The result as "name,name: v|v; v|v", numbers in their shortest text.
QString dump(const KTBTable &table)
{
    // The update and delete cases expect this text, since those statements answer with a null
    // table. A select that finds no rows reads differently: its column names, ": " and nothing
    // more.
    if (table.isNull())
        return QStringLiteral("<null>");
    QStringList names;
    // The names come from the result's schema and not from its records, so the column names, their
    // order and their letter case are compared even when there are no rows.
    const KTBFieldSchemas fields = table.tableSchema().fieldSchemas();
    for (int i = 0; i < fields.count(); ++i)
        names << fields.items(i).fieldName();
    QStringList rows;
    for (int r = 0; r < table.recordCount(); ++r) {
        const KTBRecord record = table.records(r);
        QStringList values;
        for (int i = 0; i < record.fieldCount(); ++i) {
            const KTBField field = record.fields(i);
            // A null is written out as "null", while an empty string leaves nothing between the
            // bars. Without this the two would look alike in the expected text.
            values << (field.isNull() ? QStringLiteral("null") : field.asString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return names.join(QLatin1Char(',')) + QStringLiteral(": ") + rows.join(QStringLiteral("; "));
}

// One statement and what it must give. The values fill the markers %1, %2 and so on by position;
// quotes around a marker belong to the statement, so '%2' with "A" becomes 'A'. The expected text
// is in dump's form, or "raised: " and the message for a statement that throws.
struct Case {
    const char *statement;
    QVariantList values;
    const char *expected;
};

// Fills in the statement, executes it and compares the outcome as one line of text. The model is a
// const reference, yet an update or delete sent through it changes the tables that later cases
// read.
void run(const KTBModel &model, const Case &c)
{
    // The literals hold Chinese text as UTF-8 bytes, so they are converted explicitly before the
    // values go in.
    const QString statement = ktbStatement(QString::fromUtf8(c.statement), c.values);
    QString result;
    // An engine exception is turned into text, so a statement that raises fails its own comparison
    // and the remaining cases still run.
    try {
        result = dump(model.executeSQL(statement, false));
    } catch (const KVNException &e) {
        result = QStringLiteral("raised: ") + e.message();
    }
    // Compared as std::string so that a mismatch prints readable text, followed by the statement
    // with its values already filled in.
    EXPECT_EQ(result.toStdString(), std::string(c.expected)) << statement.toStdString();
}

// The reading forms. Aggregates run over the rows that meet the bracketed condition: MarketAmount
// for cost types 2, 4 and 5 under node 2 is 200 + 50 = 250, and empty brackets take the whole
// table, so BQResQuantity gives 2 + 10 + 1 + 0.5 = 13.5. Such a select has "top 1" to answer one
// row rather than one per record. Table and field names match without regard to case, but result
// columns keep the spelling of the statement, as in "description" or "flbid".
TEST(KtbTaxReformStatements, SelectForms)
{
    // One model serves the whole list; the statements here just read, so their order doesn't
    // matter and new ones may go anywhere.
    const KTBModel model = makeModel();
    // In the nested FLB cases the count=0 condition keeps records that are nobody's parent: 2, 3
    // and 5. ?FLBID is the outer record's key inside the inner condition, ~FLBPID.Description is
    // the parent's text, and filtering on it leaves 2 and 3 for the first root. IsParentRecord
    // with FLBPID = null finds the root above each, hence 5002. In the pos case, labor 3 matches
    // through the title's parent and 2 through the title itself, giving 5; an aggregate without
    // "as" is named "sum". Fields named beside "*" come before the star's own columns.
    const Case cases[] = {
        {"select * from Summary where (BidNodeID=%1) and (CostCode='%2') and (RateType=%3)", {2, "A", 0}, "SummaryID,BidNodeID,RateType,CostCode,Amount: 0|2|0|A|10"},
        {"select * from Summary where (BidNodeID=%1) \t\t\t\t\t\t and (CostCode='%2') and (RateType=%3)", {2, "B", 0}, "SummaryID,BidNodeID,RateType,CostCode,Amount: 1|2|0|B|20"},
        {"select * from summary where (BidNodeID=%1) and (RateType=%2)", {2, 0}, "SummaryID,BidNodeID,RateType,CostCode,Amount: 0|2|0|A|10; 1|2|0|B|20"},
        {"select * from BidNode where (NodeType=2);", {}, "BidNodeID,NodeType,NodeName,TradeSummaryID: 2|2|建筑|31; 3|2|装饰|31; 4|2|安装|32"},
        {"select NodeName from BidNode where NodeType=0", {}, "NodeName: 示例工程"},
        {"select * FROM FBFX_LMMDetail where (CostTypeId in [2,4,5]) and (BidNodeID=%1);", {2}, "LMMDetailID,BidNodeID,CostTypeID,DBID,DBItemID,Code,Description,MarketAmount: 1|2|2|1|102|M1|钢筋|200; 2|2|4|1|102|M1|钢筋|50"},
        {"select FBFX_LMMDetail.MarketAmount[(CostTypeID in [2,4,5]) and (BidNodeID=%1)].sum as sumAmount FROM FBFX_LMMDetail top 1",
         {2}, "sumAmount: 250"},
        {"select distinct DBID, DBItemID, Code, Description FROM FBFX_LMMDetail where CostTypeID in [2,4,5]", {}, "DBID,DBItemID,Code,Description: 1|102|M1|钢筋; 1|104|M2|水泥"},
        {"select ProfitAmount[].sum as Amount FROM FBFX:BQItem top 1", {}, "Amount: 12"},
        {"select overheadAmount[].sum as Amount FROM FBFX:BQItem top 1", {}, "Amount: 5"},
        {"select CSXM:MeasureItemTitle.OrgAmount[PID = NULL].SUM as sumAmount from CSXM:MeasureItemTitle top 1", {}, "sumAmount: 150"},
        {"select CSXM:MeasureItemTitle.TechAmount[MeasureItemTitleTypeID = 1].SUM as sumAmount from CSXM:MeasureItemTitle top 1",
         {}, "sumAmount: 100"},
        {"select LaborAmount FROM CSXM:MeasureItemTitle where ISNULL(PID)", {}, "LaborAmount: 10; 5"},
        {"select CSXM:MeasureItem.Amount[Code like '%1%'] as Amount from CSXM:MeasureItem top 1", {"0117070"}, "Amount: 70"},
        {"select distinct LaborAmount[(pos('单价措施',~MeasureItemTitleID.Description)>0) or "
         "(pos('单价措施',~MeasureItemTitleID.~PID.Description)>0)].sum FROM CSXM:MeasureItem",
         {}, "sum: 5"},
        {"select distinct TradeSummaryID from BidNode where not(TradeSummaryID=null)", {}, "TradeSummaryID: 31; 32"},
        {"select distinct  TradeSummaryID \t\t\t FROM (                 \t\t\t select  TradeSummaryID \t\t\t from FBFX:BQItem"
         "       \t\t\t \t\t\t union all                  \t\t\t \t\t\t select  TradeSummaryID \t\t\t from CSXM:MeasureItem"
         "  \t\t\t \t\t\t ) where not isnull(TradeSummaryID)",
         {}, "TradeSummaryID: 31; 32"},
        {"select  * FROM ( SELECT FLBID,FLBPID+0 as FLBPID,FYDM,Value ,description,~FLBPID.Description as GCLB, "
         "FLB.ZYDM[IsParentRecord(FLBPID,?FLBID) and (FLBPID = null)] as ZYDM FROM FLB WHERE FLB.FLBID[FLBPID=?FLBID].count=0) "
         "WHERE GCLB='%1'   order by ZYDM",
         {"建筑工程"}, "FLBID,FLBPID,FYDM,Value,description,GCLB,ZYDM: 2|1|GLF|0.1|管理费|建筑工程|5002; 3|1|LR|0.07|利润|建筑工程|5002"},
        {"select * \tFROM ( \tselect  \tflbid \t, FYDM \t, Value \t, flbpid+0 as flbpid \t, ~flbpid.description  as GCLB \t, "
         "~flbpid.ZYDM as ZYDM \t,  description from flb  \tWHERE (FLB.FLBID[FLBPID=?FLBID].count=0) \t)    where GCLB='%1'  "
         "order by zydm;",
         {"装饰工程"}, "flbid,FYDM,Value,flbpid,GCLB,ZYDM,description: 5|GLF|0.12|4|装饰工程|1065|管理费"},
        {"select FLBID FROM FLB where (FLBPID=%1) and (DBID=%2) and (Group=1)", {1, 1}, "FLBID: 2; 3"},
        {"select *,~ScriptStoreID.TableName,~ScriptStoreID.LoadScript,~ScriptStoreID.FieldName,~ScriptStoreID.DataSource "
         "FROM ScriptCommand",
         {}, "TableName,LoadScript,FieldName,DataSource,ScriptCommandID,ScriptStoreID,Value: Summary|select 1|Amount|YYS|0|1|0"},
        {"select BudgetRate*BQResQuantity as sumAmount from Resource where (CostTypeID in [1,2]) and (not NeedListDetail) and "
         "(not IsSysDeltaRes)",
         {}, "sumAmount: 100; 40"},
        {"select * from RatioCatalog where Group=0 order by RatioCatalogID", {}, "RatioCatalogID,Group,Description: 1|0|简易计税; 3|0|一般计税"},
        {"select * from RatioCatalog ;", {}, "RatioCatalogID,Group,Description: 3|0|一般计税; 1|0|简易计税; 2|1|其他"},
        {"select OtherItem.Amount[OtherItemTypeID=2].Sum as sumAmount from OtherItem top 1", {}, "sumAmount: 13"},
        {"select BQResQuantity[].sum as jc from Resource top 1", {}, "jc: 13.5"},
    };
    // The loop goes on after a mismatch, so one run shows all the statements that differ.
    for (const Case &c : cases)
        run(model, c);
}

// The changing forms, each followed by a select that shows its effect, because the changing
// statement itself answers "<null>". The delete follows a reference in its condition: ResDetail
// rows 2 and 3 point to resource 3, the one with NeedListDetail set, so the row for resource 1 is
// what remains.
TEST(KtbTaxReformStatements, ChangingForms)
{
    // Built afresh and then changed step by step by the cases below; it isn't restored between
    // them.
    const KTBModel model = makeModel();
    // The first update cuts the code before "@": in "R1@2" pos gives 3, so copy takes 2 characters
    // and yields "R1", while codes without "@" are taken whole through IIF. The second does the
    // same for "-", turning "M1-3" into "M1", and needs its where clause: for "M2" pos is 0, and
    // copy would be asked for a length of -1. R1@2 keeps the "R1" of the first update, which shows
    // that records outside the condition are left alone.
    const Case cases[] = {
        {"update Resource set OriginalCode=IIF(Pos('@', code)=0, code, copy(code, 1, pos('@', code) -1));", {}, "<null>"},
        {"select Code, OriginalCode from Resource", {}, "Code,OriginalCode: R1@2|R1; M1-3|M1-3; M2|M2; J1|J1"},
        {"update Resource set OriginalCode=copy(code, 1, pos('-', code) -1) where Pos('-', code)>0;", {}, "<null>"},
        {"select Code, OriginalCode from Resource", {}, "Code,OriginalCode: R1@2|R1; M1-3|M1; M2|M2; J1|J1"},
        {"delete from ResDetail where ~ResID.NeedListDetail", {}, "<null>"},
        {"select ResID, Quantity from ResDetail", {}, "ResID,Quantity: 1|1"},
    };
    // The order of the list matters here: each select expects the state left by all the statements
    // before it, so a case can't be moved, removed or run alone without new expected texts.
    for (const Case &c : cases)
        run(model, c);
}

} // namespace ktbtaxreformstatements_test
