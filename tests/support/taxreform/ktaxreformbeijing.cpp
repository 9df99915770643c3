/*
 * Supplies the data for converting Beijing and Chongqing pricing files from business tax to VAT,
 * as JSON descriptions of fee files, units and a template. The conversion tests take the folder
 * and template descriptions as text, and the two confirm functions add to an open model the rows a
 * confirmation page would have left there. The demonstration starts from the same descriptions,
 * adds rate, report and analysis data, and writes everything to a folder. Template rows,
 * dictionary entries and rates come from one literal, so a change there reaches the tests and the
 * demonstration alike.
 */
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QVector>
#include <array>
#include <initializer_list>

namespace ktaxreform {

namespace {

// The unit models' resources (as the handler's own tests give them) and the Beijing fee files,
// which compute every line from the unit's own figures as a province's fee file does (kFeeLines).
const char *const kTabsResource = R"({"name": "Resource", "fields": [{"name": "ResourceID", "kind": "key"},
  {"name": "DBID", "type": "integer"}, {"name": "DBItemID", "type": "integer"}, {"name": "Code", "type": "string"},
  {"name": "Description", "type": "string", "unicode": true}, {"name": "CostTypeID", "type": "integer"},
  {"name": "MarketRate", "type": "double"}, {"name": "BQResQuantity", "type": "double"},
  {"name": "MeasureResQuantity", "type": "double"}, {"name": "BQMarketAmount", "type": "double"},
  {"name": "MeasureMarketAmount", "type": "double"}, {"name": "BudgetRate", "type": "double"},
  {"name": "AdjustBudgetRate", "type": "double"}, {"name": "BQBalanceAmount", "type": "double"},
  {"name": "MeasureBalanceAmount", "type": "double"}, {"name": "NeedListDetail", "type": "boolean"},
  {"name": "IsSysDeltaRes", "type": "boolean"}],
 "columns": ["DBID", "DBItemID", "Code", "Description", "CostTypeID", "MarketRate", "BQResQuantity", "MeasureResQuantity",
             "BQMarketAmount", "MeasureMarketAmount", "BudgetRate", "AdjustBudgetRate", "BQBalanceAmount",
             "MeasureBalanceAmount", "NeedListDetail", "IsSysDeltaRes"],
 "rows": [[7, 100, "R1", "人工", 1, 100, 10, 2, 1000, 200, 100, 110, 5, 1, false, false],
          [null, 101, "M1", "钢筋", 2, 50, 50, 4, 2500, 200, 50, 60, 7, 2, false, false],
          [7, 102, "M3", "水泥", 2, 10, 30, 5, 300, 50, 10, 10, 0, 0, false, false],
          [7, null, "J1", "机械", 3, 10, 117, 0, 1170, 0, 10, 12, 0, 0, false, false]]})";

// The wrapper of every fee file; %1 takes the rows. A row's second value, such as "fbfx", is the
// code that CostTypeDict uses to find the line's table and field. Its third, such as "FBFX", is
// the name the formulas in BaseAmount use. CostRatio is a percentage of the base: 3.41 on a base
// of 1000 gives 34.10, and null takes the base whole. Keep the values in the order of "columns",
// as nothing else ties them to their fields.
const char *const kTabsFee = R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [%1]}]}]})";

// One valid script, whose query picks the bills' market amount of resource R1. With the rows of
// kTabsResource that is 1000, meant for the Amount of cost code RGF. The table lies in a database
// "DB", whereas the fee files use "BusinessDB".
const char *const kTabsScripts = R"({"databases": [{"name": "DB", "tables": [
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "isValid", "type": "boolean"},
    {"name": "SQLScript", "type": "text"}, {"name": "CostCode", "type": "string", "unicode": true},
    {"name": "FieldName", "type": "string"}, {"name": "Value", "type": "text"}, {"name": "RateType", "type": "integer"}],
   "columns": ["isValid", "SQLScript", "CostCode", "FieldName", "Value", "RateType"],
   "rows": [[true, "select BQMarketAmount from Resource where Code = 'R1'", "RGF", "Amount", "", 0]]}]}]})";

// Business tax: 分部分项 and 措施 are their labour, materials, machines, overhead and profit as
// the readers took them from the pricing file; other items and levies as the file has them;
// 税前造价 their sum; 税金 3.41 % of it; 工程造价 税前造价 + 税金.
const char *const kYysLines = R"js([1, "fbfx", "FBFX", "分部分项工程费", "RGF+CLF+JXF+GLF+LR", 1, null, "", false],
  [2, "rgf", "RGF", "人工费", "", 1, null, "", false], [3, "clf", "CLF", "材料费", "", 1, null, "", false],
  [4, "jxf", "JXF", "机械费", "", 1, null, "", false], [5, "glf", "GLF", "管理费", "", 1, null, "", false],
  [6, "lr", "LR", "利润", "", 1, null, "", false],
  [7, "csxm", "CSXM", "措施项目费", "CSRGF+CSCLF+CSJXF+CSGLF+CSLR", 1, null, "", false],
  [8, "csrgf", "CSRGF", "人工费", "", 1, null, "", false], [9, "csclf", "CSCLF", "材料费", "", 1, null, "", false],
  [10, "csjxf", "CSJXF", "机械费", "", 1, null, "", false], [11, "csglf", "CSGLF", "管理费", "", 1, null, "", false],
  [12, "cslr", "CSLR", "利润", "", 1, null, "", false],
  [13, "qtxm", "QTXM", "其他项目费", "", 1, null, "", false], [14, "gf", "GF", "规费", "", 1, null, "", false],
  [15, "sqzj", "SQZJ", "税前造价", "FBFX+CSXM+QTXM+GF", 1, null, "", false],
  [16, "sj", "SJ", "税金", "SQZJ", 1, 3.41, "", false],
  [17, "hj", "HJ", "工程造价", "SQZJ+SJ", 1, null, "", true])js";

// VAT: labour as it is; deductible materials and machines without their input tax (the readers'
// per-resource figures), non-deductible materials with it; overhead and profit as under business
// tax; 销项税额 11 % of 税前造价; the deductible input tax per resource kind (business-tax amount
// less VAT amount), the non-deductible one, 应纳税额 = 销项税额 - deductible input tax. %1 and %2
// are the measures' materials and machines: without their tax at 17 % where the measures are
// priced item by item (_qtcs), as they are where they are priced by rate (_aqwm).
const char *const kZzsLines = R"js([1, "zfbfx", "FBFX", "分部分项工程费", "RGF+CLF+JXF+GLF+LR", 1, null, "", false],
  [2, "zrgf", "RGF", "人工费", "", 1, null, "", false],
  [3, "zclf", "CLF", "材料费", "CLKD+CLBKD", 1, null, "", false],
  [4, "zclkd", "CLKD", "可抵扣材料（除税）", "", 1, null, "", false],
  [5, "zclbkd", "CLBKD", "不可抵扣材料（含税）", "", 1, null, "", false],
  [6, "zjxf", "JXF", "机械费", "", 1, null, "", false], [7, "zglf", "GLF", "管理费", "", 1, null, "", false],
  [8, "zlr", "LR", "利润", "", 1, null, "", false],
  [9, "zcsxm", "CSXM", "措施项目费", "CSRGF+CSCLF+CSJXF+CSGLF+CSLR", 1, null, "", false],
  [10, "zcsrgf", "CSRGF", "人工费", "", 1, null, "", false],
  [11, "zcsclf", "CSCLF", "材料费", "%1", 1, null, "", false],
  [12, "zscsclf", "SCSCLF", "材料费（含税）", "", 1, null, "", false],
  [13, "zcsjxf", "CSJXF", "机械费", "%2", 1, null, "", false],
  [14, "zscsjxf", "SCSJXF", "机械费（含税）", "", 1, null, "", false],
  [15, "zcsglf", "CSGLF", "管理费", "", 1, null, "", false], [16, "zcslr", "CSLR", "利润", "", 1, null, "", false],
  [17, "zqtxm", "QTXM", "其他项目费", "", 1, null, "", false], [18, "zgf", "GF", "规费", "", 1, null, "", false],
  [19, "zsqzj", "SQZJ", "税前造价", "FBFX+CSXM+QTXM+GF", 1, null, "", false],
  [20, "zxx", "XX", "销项税额", "SQZJ", 1, 11, "", false],
  [21, "zsclkd", "SCLKD", "可抵扣材料（含税）", "", 1, null, "", false],
  [22, "zsjxf", "SJXF", "机械费（含税）", "", 1, null, "", false],
  [23, "zkdjx", "KDJX", "进项税（可抵扣）", "(SCLKD-CLKD)+(SJXF-JXF)+(SCSCLF-CSCLF)+(SCSJXF-CSJXF)", 1, null, "", false],
  [24, "zclbkdcs", "CLBKDCS", "不可抵扣材料（除税）", "", 1, null, "", false],
  [25, "zbkdjx", "BKDJX", "进项税（不可抵扣）", "CLBKD-CLBKDCS", 1, null, "", false],
  [26, "zynse", "YNSE", "应纳税额", "XX-KDJX", 1, null, "", false],
  [27, "zhj", "HJ", "工程造价", "SQZJ+XX", 1, null, "", true])js";

// The demonstration's VAT fee files (make run's Beijing folder) read the rates the Beijing page
// chose: 管理费 is the bills' labour at the overhead rate (GLFFL), and 措施项目费 takes a
// 安全文明施工费 of 分部分项工程费 at the safety rate (AQWMFL), so a place or a kind of building
// chosen on the page moves the result. The rate lines carry the rates the reader wrote to the
// unit's AddedTax row; every other line is the kit's.
QString demonstrationZzsLines()
{
    // Starts from the kit's VAT lines and changes two of them by text, so a correction to any
    // other line reaches the demonstration by itself. The markers %1 and %2 survive, and the
    // caller still has to fill them.
    QString lines = QString::fromUtf8(kZzsLines);
    // Replaces one whole line, which must match kZzsLines to the character, blanks included. The
    // assertion stops a debug build when the kit's line has been edited; in a release build it is
    // compiled out, and the replacement would then quietly change nothing.
    const auto swap = [&lines](const char *from, const char *to) {
        const QString before = QString::fromUtf8(from);
        Q_ASSERT(lines.contains(before));
        lines.replace(before, QString::fromUtf8(to));
    };
    // The line gets a code of its own, zglfd, besides the formula. Under zglf the dictionary would
    // read the overhead from SalesTax; zglfd has an AddedTax entry alone. With labour of 1000 and
    // a rate of 9 the formula gives 90.
    swap(R"js([7, "zglf", "GLF", "管理费", "", 1, null, "", false])js",
         R"js([7, "zglfd", "GLF", "管理费", "RGF*GLFFL/100", 1, null, "", false])js");
    // The code stays zcsxm, so the total still goes to the measures' amount; the sum just gains
    // AQWMF, which the lines appended below define.
    swap(R"js([9, "zcsxm", "CSXM", "措施项目费", "CSRGF+CSCLF+CSJXF+CSGLF+CSLR", 1, null, "", false])js",
         R"js([9, "zcsxm", "CSXM", "措施项目费", "CSRGF+CSCLF+CSJXF+CSGLF+CSLR+AQWMF", 1, null, "", false])js");
    return lines + QStringLiteral(R"js(,
  [28, "zglffl", "GLFFL", "管理费费率", "", 1, null, "", false],
  [29, "zaqwmfl", "AQWMFL", "安全文明施工费费率", "", 1, null, "", false],
  [30, "zaqwmf", "AQWMF", "安全文明施工费", "FBFX*AQWMFL/100", 1, null, "", false])js");
}

// Where the demonstration's own VAT lines take their figures from and write them to.
const char *const kDemonstrationCostCodes = R"js([["zglfd", "AddedTax", "OverheadAmount_Fbfx"],
  ["zglffl", "AddedTax", "OverheadRate"], ["zaqwmfl", "AddedTax", "SafeRate_Csxm_jjzjf"], ["zaqwmf", "AddedTax", "AQ"]])js";

// The Chongqing fee files (yys_1.FY and zzs_1.FY in the application's own "Chongqing" folder).
// Business tax: 分部分项 is its labour, materials and machines at the adjusted budget rates,
// overhead, profit, risk and the price difference to the market amounts; 措施 the organisational
// measures (the pricing file's total; its items cs1 to cs9 by code) and the technical ones with
// their parts summed; 税前造价, 税金 3.41 % of it, 工程造价. VAT: the same amounts and 合计 their
// sum, less the input tax of the price differences (market amounts with their tax less without
// it, bills and technical measures) for 税前造价; 销项税额 11 % of it.
const char *const kCqYysLines = R"js([1, "cqfbfx", "FBFX", "分部分项工程费", "RGF+CLF+JXF+GLF+LR+FXF+JC", 1, null, "", false],
  [2, "cqrgf", "RGF", "人工费", "", 1, null, "", false],
  [3, "cqclf", "CLF", "材料费", "", 1, null, "", false],
  [4, "cqjxf", "JXF", "机械费", "", 1, null, "", false],
  [5, "cqglf", "GLF", "管理费", "", 1, null, "", false],
  [6, "cqlr", "LR", "利润", "", 1, null, "", false],
  [7, "cqfxf", "FXF", "风险费", "", 1, null, "", false],
  [8, "cqjc", "JC", "人材机价差", "", 1, null, "", false],
  [9, "cqcsxm", "CSXM", "措施项目费", "ZZCS+JSCS", 1, null, "", false],
  [10, "cqzzcs", "ZZCS", "组织措施费", "", 1, null, "", false],
  [11, "cqaq", "cs1", "安全文明施工费", "", 1, null, "ZZ01", false],
  [12, "cqyj", "cs2", "夜间施工费", "", 1, null, "ZZ02", false],
  [13, "cqdyj", "cs3", "冬雨季施工增加费", "", 1, null, "ZZ03", false],
  [14, "cqywbh", "cs4", "已完工程及设备保护费", "", 1, null, "ZZ04", false],
  [15, "cqcljy", "cs5", "材料检验试验费", "", 1, null, "ZZ05", false],
  [16, "cqecby", "cs6", "二次搬运费", "", 1, null, "ZZ06", false],
  [17, "cqgcdw", "cs7", "工程定位复测、点交及场地清理费", "", 1, null, "ZZ07", false],
  [18, "cqjgda", "cs8", "建设工程竣工档案编制费", "", 1, null, "ZZ08", false],
  [19, "cqzlys", "cs9", "住宅工程质量分户验收费", "", 1, null, "ZZ09", false],
  [20, "cqjscs", "JSCS", "技术措施费", "JSRGF+JSCLF+JSJXF+JSGLF+JSLR+JSFXF+JSJC", 1, null, "", false],
  [21, "cqjsrgf", "JSRGF", "人工费", "", 1, null, "", false],
  [22, "cqjsclf", "JSCLF", "材料费", "", 1, null, "", false],
  [23, "cqjsjxf", "JSJXF", "机械费", "", 1, null, "", false],
  [24, "cqjsglf", "JSGLF", "管理费", "", 1, null, "", false],
  [25, "cqjslr", "JSLR", "利润", "", 1, null, "", false],
  [26, "cqjsfxf", "JSFXF", "风险费", "", 1, null, "", false],
  [27, "cqjsjc", "JSJC", "人材机价差", "", 1, null, "", false],
  [28, "cqqtxm", "QTXM", "其他项目费", "", 1, null, "", false],
  [29, "cqgf", "GF", "规费", "", 1, null, "", false],
  [30, "cqsqzj", "SQZJ", "税前造价", "FBFX+CSXM+QTXM+GF", 1, null, "", false],
  [31, "cqsj", "SJ", "税金", "SQZJ", 1, 3.41, "", false],
  [32, "cqhj", "HJ", "工程造价", "SQZJ+SJ", 1, null, "", true])js";

// Unlike the business-tax file, this one sums the nine organisational items itself, under the
// names AQ to ZLYS in place of cs1 to cs9. An example for the last lines: with HJ1 10000, bills of
// 1170 with tax and 1000 without, and technical measures of 117 and 100, JX is 170 + 17 = 187.
// SQZJ is then 9813, XX 11 % of it or 1079.43, and HJ 10892.43.
const char *const kCqZzsLines = R"js([1, "cqzfbfx", "FBFX", "分部分项工程费", "RGF+CLF+JXF+GLF+LR+FXF+JC", 1, null, "", false],
  [2, "cqzrgf", "RGF", "人工费", "", 1, null, "", false],
  [3, "cqzclf", "CLF", "材料费", "", 1, null, "", false],
  [4, "cqzjxf", "JXF", "机械费", "", 1, null, "", false],
  [5, "cqzglf", "GLF", "管理费", "", 1, null, "", false],
  [6, "cqzlr", "LR", "利润", "", 1, null, "", false],
  [7, "cqzfxf", "FXF", "风险费", "", 1, null, "", false],
  [8, "cqzjc", "JC", "人材机价差", "", 1, null, "", false],
  [9, "cqzcsxm", "CSXM", "措施项目费", "ZZCS+JSCS", 1, null, "", false],
  [10, "cqzzzcs", "ZZCS", "组织措施费", "AQ+YJ+DYJ+YWBH+CLJY+ECBY+GCDW+JGDA+ZLYS", 1, null, "", false],
  [11, "cqzaq", "AQ", "安全文明施工费", "", 1, null, "", false],
  [12, "cqzyj", "YJ", "夜间施工费", "", 1, null, "", false],
  [13, "cqzdyj", "DYJ", "冬雨季施工增加费", "", 1, null, "", false],
  [14, "cqzywbh", "YWBH", "已完工程及设备保护费", "", 1, null, "", false],
  [15, "cqzcljy", "CLJY", "材料检验试验费", "", 1, null, "", false],
  [16, "cqzecby", "ECBY", "二次搬运费", "", 1, null, "", false],
  [17, "cqzgcdw", "GCDW", "工程定位复测、点交及场地清理费", "", 1, null, "", false],
  [18, "cqzjgda", "JGDA", "建设工程竣工档案编制费", "", 1, null, "", false],
  [19, "cqzzlys", "ZLYS", "住宅工程质量分户验收费", "", 1, null, "", false],
  [20, "cqzjscs", "JSCS", "技术措施费", "JSRGF+JSCLF+JSJXF+JSGLF+JSLR+JSFXF+JSJC", 1, null, "", false],
  [21, "cqzjsrgf", "JSRGF", "人工费", "", 1, null, "", false],
  [22, "cqzjsclf", "JSCLF", "材料费", "", 1, null, "", false],
  [23, "cqzjsjxf", "JSJXF", "机械费", "", 1, null, "", false],
  [24, "cqzjsglf", "JSGLF", "管理费", "", 1, null, "", false],
  [25, "cqzjslr", "JSLR", "利润", "", 1, null, "", false],
  [26, "cqzjsfxf", "JSFXF", "风险费", "", 1, null, "", false],
  [27, "cqzjsjc", "JSJC", "人材机价差", "", 1, null, "", false],
  [28, "cqzqtxm", "QTXM", "其他项目费", "", 1, null, "", false],
  [29, "cqzgf", "GF", "规费", "", 1, null, "", false],
  [30, "cqzsum", "HJ1", "合计", "FBFX+CSXM+QTXM+GF", 1, null, "", false],
  [31, "cqzfrcj", "FRCJ", "分部分项人材机（含税）", "", 1, null, "", false],
  [32, "cqzcsrcj", "CSRCJ", "分部分项人材机（除税）", "", 1, null, "", false],
  [33, "cqzjrcj", "JRCJ", "技术措施人材机（含税）", "", 1, null, "", false],
  [34, "cqzccsrcj", "CCSRCJ", "技术措施人材机（除税）", "", 1, null, "", false],
  [35, "cqzjfb", "JFB", "分部分项价差进项税", "FRCJ-CSRCJ", 1, null, "", false],
  [36, "cqzjjs", "JJS", "技术措施价差进项税", "JRCJ-CCSRCJ", 1, null, "", false],
  [37, "cqzjx", "JX", "进项税", "JFB+JJS", 1, null, "", false],
  [38, "cqzsqzj", "SQZJ", "税前造价", "HJ1-JX", 1, null, "", false],
  [39, "cqzxx", "XX", "销项税额", "SQZJ", 1, 11, "", false],
  [40, "cqzhj", "HJ", "工程造价", "SQZJ+XX", 1, null, "", true])js";

// Reads one model out of the handler's description, whose path is fixed when the code is built.
// The file is read and parsed anew at each call, so the caller gets a copy it may change. An
// unreadable file or an unknown name ends as an empty object, not as an error, and shows up later
// as a model without tables.
QJsonObject kitModel(const char *name)
{
    QFile file(QStringLiteral(KTR_HANDLER_DESCRIPTION));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("models")).toObject().value(QLatin1String(name)).toObject();
}

// Takes a unit model of the kit and exchanges its Resource table for kTabsResource, so that both
// units carry the same known resources. The other tables of the first database stay as they are,
// and so do any further databases.
QString unitModel(const char *kitName)
{
    QJsonObject model = kitModel(kitName);
    QJsonArray databases = model.value(QLatin1String("databases")).toArray();
    QJsonObject db = databases.at(0).toObject();
    // The kit's own Resource table is left out here and the replacement goes on at the end, so the
    // model has one table of that name. Rows of both would otherwise stand side by side.
    QJsonArray tables;
    for (const QJsonValue &t : db.value(QLatin1String("tables")).toArray())
        if (t.toObject().value(QLatin1String("name")).toString() != QLatin1String("Resource"))
            tables.append(t);
    // The amounts agree with rate times quantity: R1 has 100 x 10 = 1000 in the bills and 100 x 2
    // = 200 in the measures, M1 has 2500 and 200, M3 300 and 50, J1 1170 and 0. Keep that relation
    // when a figure changes. M1 has no DBID and J1 no DBItemID, so the rows also cover resources
    // with an incomplete reference.
    tables.append(QJsonDocument::fromJson(QByteArray(kTabsResource)).object());
    db.insert(QStringLiteral("tables"), tables);
    // Qt's JSON objects and arrays are values, so what was changed above is a copy. Each level has
    // to be put back into the one above it, tables into database, database into list, list into
    // model; leaving one step out loses the change.
    databases.replace(0, db);
    model.insert(QStringLiteral("databases"), databases);
    return QString::fromUtf8(QJsonDocument(model).toJson(QJsonDocument::Compact));
}

// The rows of the template that the Beijing and Chongqing conversions meet (beijingTemplate), by
// table: the column names, then the rows. The fee-code dictionary names, for every line of the fee
// files, the field its value comes from and goes to; a VAT line that carries a business-tax figure
// over reads it from SalesTax and writes it to both tables. Chongqing chooses its fee files by the
// units' trades (10 and 20) and its overhead rates from the ratio catalogue by category and place.
QJsonObject templateRows()
{
    // Row 0 of each table names its columns, so loops over the data start at 1. Some readers go by
    // position: confirmBeijing takes the deductible and dictionary rows so, and rateTrades the ids
    // and descriptions of the groups. Insert new columns at the end, therefore. The ids link the
    // tables: category 10 leads to content 100 and the rate 9 of trade 1, category 13 to content
    // 103 and the rate 8. A syntax error in the literal makes the whole result empty, without a
    // message.
    return QJsonDocument::fromJson(QByteArrayLiteral(R"js({
      "RateCondition": [["DBID", "NormTradeID", "JFJS", "needArea_GLF", "needProjType_Safe", "needPlace_Safe"],
                        [1, 1, 1, true, false, true], [1, 2, 1, false, false, false]],
      "Place": [["PlaceID", "PlaceName"], [1, "城区"], [2, "郊区"]],
      "CategoryGroup": [["CategoryGroupID", "CategoryList", "Description"], [1, "10,13", "建筑工程"], [2, "20,21", "装饰工程"]],
      "NormTradeGroup": [["NormTradeID", "CategoryGroupID"], [1, 1], [2, 2]],
      "UserCategory": [["UserCategoryID", "CategoryName"], [10, "单层厂房"], [13, "住宅"], [20, "普通装修"], [21, "精装修"]],
      "CategoryGLFMap": [["UserCategoryID", "GLFContentID"], [10, 100], [13, 103]],
      "GLFContent": [["GLFContentID", "needEaves", "needSpan"], [100, false, true], [103, false, false]],
      "GLFCostRate": [["NormTradeID", "GLFContentID", "minCFkd", "maxCFkd", "minYG", "maxYG", "Rate", "PercentRate"],
                      [1, 100, 0, 100, 0, 0, 9, "9%"], [1, 103, 0, 0, 0, 0, 8, "8%"], [2, 0, 0, 0, 0, 0, 6, "6%"]],
      "SafeCostRate": [["NormTradeID", "SaftSGFContentID", "PlaceID", "minArea", "maxArea", "Rate", "PercentRate"],
                       [1, 0, 1, 0, 0, 2.5, "2.5%"], [1, 0, 2, 0, 0, 3, "3%"], [2, 0, 0, 0, 0, 2, "2%"]],
      "CostRateDeductible": [["DBID", "DBItemID", "Code", "Rate", "IsDeductible"], [1, 101, "M1", 0.17, true],
                             [7, 102, "M3", 0.13, false], [7, 103, "M2", 0.03, false]],
      "TradeSummaryTemplate": [["Province", "TradeID", "TemplateType"], ["重庆", 10, "1"], ["重庆", 20, "1"]],
      "RateMapper": [["DBID", "NormTradeID", "MapperName"], [1, 1, "建筑工程"], [1, 2, "装饰工程"]],
      "RatioCatalog": [["RatioCatalogID", "PID", "Description"], [1, null, "建筑工程"], [2, 1, "一类"], [3, 1, "二类"],
                       [4, null, "装饰工程"], [5, 4, "一类"]],
      "Ratio": [["RatioCatalogID", "Description", "Value"], [2, "市、区", 8], [2, "县城、镇", 7], [3, "市、区", 6.5],
                [5, "市、区", 6], [5, "县城、镇", 5]],
      "CostTypeDict": [["CostCode", "TableName", "FieldName"],
                       ["fbfx", "SalesTax", "Amount_Fbfx"], ["rgf", "SalesTax", "LaborAmount_Fbfx"], ["clf", "SalesTax", "MaterialAmount_Fbfx"],
                       ["jxf", "SalesTax", "MachineAmount_Fbfx"], ["glf", "SalesTax", "OverheadAmount_Fbfx"], ["lr", "SalesTax", "ProfitAmount_Fbfx"],
                       ["csxm", "SalesTax", "Amount_Csxm"], ["csrgf", "SalesTax", "LaborAmount_Csxm"], ["csclf", "SalesTax", "MaterialAmount_Csxm"],
                       ["csjxf", "SalesTax", "MachineAmount_Csxm"], ["csglf", "SalesTax", "OverheadAmount_Csxm"], ["cslr", "SalesTax", "ProfitAmount_Csxm"],
                       ["qtxm", "SalesTax", "Amount_Qtxm"], ["gf", "SalesTax", "LevyFeeAmount"], ["sqzj", "SalesTax", "PreTaxAmount"],
                       ["sj", "SalesTax", "Tax"], ["hj", "SalesTax", "Amount"], ["zfbfx", "AddedTax", "Amount_Fbfx"],
                       ["zrgf", "AddedTax", "LaborAmount_Fbfx"], ["zclf", "AddedTax", "MaterialAmount_Fbfx"], ["zclkd", "AddedTax", "MaterialAmount_Fbfx_Deductible"],
                       ["zclbkd", "SalesTax", "MaterialAmount_Fbfx_NoDeductible"], ["zjxf", "AddedTax", "MachineAmount_Fbfx"], ["zglf", "SalesTax", "OverheadAmount_Fbfx"],
                       ["zglf", "AddedTax", "OverheadAmount_Fbfx"], ["zlr", "SalesTax", "ProfitAmount_Fbfx"], ["zlr", "AddedTax", "ProfitAmount_Fbfx"],
                       ["zcsxm", "AddedTax", "Amount_Csxm"], ["zcsrgf", "SalesTax", "LaborAmount_Csxm"], ["zcsrgf", "AddedTax", "LaborAmount_Csxm"],
                       ["zcsclf", "AddedTax", "MaterialAmount_Csxm"], ["zscsclf", "SalesTax", "MaterialAmount_Csxm"], ["zcsjxf", "AddedTax", "MachineAmount_Csxm"],
                       ["zscsjxf", "SalesTax", "MachineAmount_Csxm"], ["zcsglf", "SalesTax", "OverheadAmount_Csxm"], ["zcsglf", "AddedTax", "OverheadAmount_Csxm"],
                       ["zcslr", "SalesTax", "ProfitAmount_Csxm"], ["zcslr", "AddedTax", "ProfitAmount_Csxm"], ["zqtxm", "AddedTax", "Amount_Qtxm"],
                       ["zgf", "AddedTax", "LevyFeeAmount"], ["zsqzj", "AddedTax", "PreTaxAmount"], ["zxx", "AddedTax", "Tax"],
                       ["zsclkd", "SalesTax", "MaterialAmount_Fbfx_Deductible"], ["zsjxf", "SalesTax", "MachineAmount_Fbfx"], ["zkdjx", "AddedTax", "InputAmount_Deductible"],
                       ["zclbkdcs", "AddedTax", "MaterialAmount_Fbfx_NoDeductible"], ["zbkdjx", "AddedTax", "InputAmount_NoDeduction"], ["zynse", "AddedTax", "TaxableAmount"],
                       ["zhj", "AddedTax", "Amount"],
                       ["cqfbfx", "SalesTax", "Amount_Fbfx"],
                       ["cqrgf", "SalesTax", "LaborAmount_Fbfx"],
                       ["cqclf", "SalesTax", "MaterialAmount_Fbfx"],
                       ["cqjxf", "SalesTax", "MachineAmount_Fbfx"],
                       ["cqglf", "SalesTax", "OverheadAmount_Fbfx"],
                       ["cqlr", "SalesTax", "ProfitAmount_Fbfx"],
                       ["cqfxf", "SalesTax", "Risk_BQ"],
                       ["cqjc", "SalesTax", "JC_BQ"],
                       ["cqcsxm", "SalesTax", "Amount_Csxm"],
                       ["cqzzcs", "SalesTax", "ZZCS"],
                       ["cqaq", "SalesTax", "AQ"],
                       ["cqyj", "SalesTax", "YJ"],
                       ["cqdyj", "SalesTax", "DYJ"],
                       ["cqywbh", "SalesTax", "YWBH"],
                       ["cqcljy", "SalesTax", "CLJY"],
                       ["cqecby", "SalesTax", "ECBY"],
                       ["cqgcdw", "SalesTax", "GCDW"],
                       ["cqjgda", "SalesTax", "JGDA"],
                       ["cqzlys", "SalesTax", "ZLYS"],
                       ["cqjscs", "SalesTax", "JSCS"],
                       ["cqjsrgf", "SalesTax", "Labor_JSCS"],
                       ["cqjsclf", "SalesTax", "Material_JSCS"],
                       ["cqjsjxf", "SalesTax", "Machine_JSCS"],
                       ["cqjsglf", "SalesTax", "Overhead_JSCS"],
                       ["cqjslr", "SalesTax", "Profit_JSCS"],
                       ["cqjsfxf", "SalesTax", "Risk_JSCS"],
                       ["cqjsjc", "SalesTax", "JC_JSCS"],
                       ["cqqtxm", "SalesTax", "Amount_Qtxm"],
                       ["cqgf", "SalesTax", "LevyFeeAmount"],
                       ["cqsqzj", "SalesTax", "PreTaxAmount"],
                       ["cqsj", "SalesTax", "Tax"],
                       ["cqhj", "SalesTax", "Amount"],
                       ["cqzfbfx", "AddedTax", "Amount_Fbfx"],
                       ["cqzrgf", "SalesTax", "LaborAmount_Fbfx"],
                       ["cqzrgf", "AddedTax", "LaborAmount_Fbfx"],
                       ["cqzclf", "SalesTax", "MaterialAmount_Fbfx"],
                       ["cqzclf", "AddedTax", "MaterialAmount_Fbfx"],
                       ["cqzjxf", "SalesTax", "MachineAmount_Fbfx"],
                       ["cqzjxf", "AddedTax", "MachineAmount_Fbfx"],
                       ["cqzglf", "SalesTax", "OverheadAmount_Fbfx"],
                       ["cqzglf", "AddedTax", "OverheadAmount_Fbfx"],
                       ["cqzlr", "SalesTax", "ProfitAmount_Fbfx"],
                       ["cqzlr", "AddedTax", "ProfitAmount_Fbfx"],
                       ["cqzfxf", "SalesTax", "Risk_BQ"],
                       ["cqzfxf", "AddedTax", "Risk_BQ"],
                       ["cqzjc", "SalesTax", "JC_BQ"],
                       ["cqzjc", "AddedTax", "JC_BQ"],
                       ["cqzcsxm", "AddedTax", "Amount_Csxm"],
                       ["cqzzzcs", "AddedTax", "ZZCS"],
                       ["cqzaq", "SalesTax", "AQ"],
                       ["cqzaq", "AddedTax", "AQ"],
                       ["cqzyj", "SalesTax", "YJ"],
                       ["cqzyj", "AddedTax", "YJ"],
                       ["cqzdyj", "SalesTax", "DYJ"],
                       ["cqzdyj", "AddedTax", "DYJ"],
                       ["cqzywbh", "SalesTax", "YWBH"],
                       ["cqzywbh", "AddedTax", "YWBH"],
                       ["cqzcljy", "SalesTax", "CLJY"],
                       ["cqzcljy", "AddedTax", "CLJY"],
                       ["cqzecby", "SalesTax", "ECBY"],
                       ["cqzecby", "AddedTax", "ECBY"],
                       ["cqzgcdw", "SalesTax", "GCDW"],
                       ["cqzgcdw", "AddedTax", "GCDW"],
                       ["cqzjgda", "SalesTax", "JGDA"],
                       ["cqzjgda", "AddedTax", "JGDA"],
                       ["cqzzlys", "SalesTax", "ZLYS"],
                       ["cqzzlys", "AddedTax", "ZLYS"],
                       ["cqzjscs", "AddedTax", "JSCS"],
                       ["cqzjsrgf", "SalesTax", "Labor_JSCS"],
                       ["cqzjsrgf", "AddedTax", "Labor_JSCS"],
                       ["cqzjsclf", "SalesTax", "Material_JSCS"],
                       ["cqzjsclf", "AddedTax", "Material_JSCS"],
                       ["cqzjsjxf", "SalesTax", "Machine_JSCS"],
                       ["cqzjsjxf", "AddedTax", "Machine_JSCS"],
                       ["cqzjsglf", "SalesTax", "Overhead_JSCS"],
                       ["cqzjsglf", "AddedTax", "Overhead_Measure"],
                       ["cqzjslr", "SalesTax", "Profit_JSCS"],
                       ["cqzjslr", "AddedTax", "Profit_JSCS"],
                       ["cqzjsfxf", "SalesTax", "Risk_JSCS"],
                       ["cqzjsfxf", "AddedTax", "Risk_JSCS"],
                       ["cqzjsjc", "SalesTax", "JC_JSCS"],
                       ["cqzjsjc", "AddedTax", "JC_JSCS"],
                       ["cqzqtxm", "SalesTax", "Amount_Qtxm"],
                       ["cqzqtxm", "AddedTax", "Amount_Qtxm"],
                       ["cqzgf", "SalesTax", "LevyFeeAmount"],
                       ["cqzgf", "AddedTax", "LevyFeeAmount"],
                       ["cqzsum", "AddedTax", "SUM_Amount"],
                       ["cqzfrcj", "SalesTax", "FRCJ"],
                       ["cqzcsrcj", "AddedTax", "CSRCJ"],
                       ["cqzjrcj", "SalesTax", "JRCJ"],
                       ["cqzccsrcj", "AddedTax", "CCSRCJ"],
                       ["cqzjfb", "AddedTax", "JFB"],
                       ["cqzjjs", "AddedTax", "JJS"],
                       ["cqzjx", "AddedTax", "InputTax_Kdk"],
                       ["cqzsqzj", "AddedTax", "PreTaxAmount"],
                       ["cqzxx", "AddedTax", "Tax"],
                       ["cqzhj", "AddedTax", "Amount"]]
    })js")).object();
}

} // namespace

// Gives, as JSON text, the models by name and the files to be made from them: five Beijing fee
// files and the script file, two Chongqing fee files, and a pricing file that packs a bid and two
// units. An output names its model, so one model can serve several files, as bjzzs does for both
// _qtcs files.
QString beijingConversionFolders()
{
    // A pattern with one marker left; every fee file below is this text with its own lines put in.
    const QString fee = QString::fromUtf8(kTabsFee);
    // These lines have two markers of their own, for the measures' materials and machines. In the
    // _qtcs files they become SCSCLF/1.17 and SCSJXF/1.17: 117 with tax counts as 100, and the
    // difference of 17 enters KDJX. In the _aqwm files the taxed amount is taken as it is, so 117
    // stays 117 and adds nothing to KDJX.
    const QString zzs = QString::fromUtf8(kZzsLines);
    // The nine texts go in through a single call of arg, which fills the markers in one pass. A
    // percent sign with a digit inside an inserted model is therefore not mistaken for a marker,
    // as it could be with nine calls in a row. The order of the arguments has to follow the
    // markers %1 to %9.
    return QStringLiteral(R"({"models": {"bjyys": %1, "bjzzs": %2, "bjzzsaqwm": %3, "scripts": %4, "bjbid": %5, "unitA": %6, "unitB": %7,
                          "cqyys": %8, "cqzzs": %9},
 "outputs": [{"path": "Beijing/yys_1.FY", "model": "bjyys"}, {"path": "Beijing/zzs_1_qtcs_=0.FY", "model": "bjzzs"},
             {"path": "Beijing/zzs_1_qtcs.FY", "model": "bjzzs"}, {"path": "Beijing/zzs_1_aqwm.FY", "model": "bjzzsaqwm"},
             {"path": "Beijing/zzs_1_aqwm_=0.FY", "model": "bjzzsaqwm"},
             {"path": "Beijing/SQLScript.KTB", "model": "scripts", "format": "binary"},
             {"path": "Chongqing/yys_1.FY", "model": "cqyys"}, {"path": "Chongqing/zzs_1.FY", "model": "cqzzs"},
             {"path": "bj2.KCE5", "zip": {"entries": [{"name": "KTBFiles/Bid.KTB", "model": "bjbid"},
                {"name": "KTBFiles/KCE_31.KTB", "model": "unitA"}, {"name": "KTBFiles/KCE_32.KTB", "model": "unitB"}]}}]})")
        .arg(fee.arg(QString::fromUtf8(kYysLines)),
             fee.arg(zzs.arg(QStringLiteral("SCSCLF/1.17"), QStringLiteral("SCSJXF/1.17"))),
             fee.arg(zzs.arg(QStringLiteral("SCSCLF"), QStringLiteral("SCSJXF"))),
             QString::fromUtf8(kTabsScripts), QString::fromUtf8(QJsonDocument(kitModel("bjbid")).toJson(QJsonDocument::Compact)),
             unitModel("bjA"), unitModel("bjB"), fee.arg(QString::fromUtf8(kCqYysLines)), fee.arg(QString::fromUtf8(kCqZzsLines)));
}

// Looks in the database "DB" alone, so tables of a fee file, which lie in "BusinessDB", cannot be
// reached through it.
KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }

// Adds one row to a table of the open model and returns its record. Fields that the map does not
// name keep what a new record gives them. The map is sorted by key, so the values are set in
// alphabetical order of the field names and not in the order the caller wrote them.
KTBRecord addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = dbTable(model, table);
    KTBRecord record = t.newRecord();
    // The values are set before the record is appended, so the table receives it already filled.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
    return record;
}

// What the Beijing confirmation page writes before the calculation.
void confirmBeijing(const KTBModel &model)
{
    // The overhead rate is a percentage here: 8 is what the template's GLFCostRate lists for trade
    // 1 under content 103. confirmChongqing writes the same field as a fraction, so do not copy a
    // value from one function to the other.
    addRow(model, "TempRate", {{"NormTradeID", 1}, {"RateCode", "GLF"}, {"SafeRate", 0}, {"OverheadRate", 8}});
    const QJsonArray deductible = templateRows().value(QLatin1String("CostRateDeductible")).toArray();
    // Starts at 1 to pass over the column names. The positions 0 to 4 follow the column order of
    // CostRateDeductible in templateRows; with that table as it stands, three rows are added: M1
    // deductible at 0.17, M3 and M2 not deductible.
    for (int i = 1; i < deductible.size(); ++i) {
        const QJsonArray r = deductible.at(i).toArray();
        addRow(model, "CostRateDeductible", {{"DBID", r[0].toInt()}, {"DBItemID", r[1].toInt()}, {"Code", r[2].toString()},
                                             {"Rate", r[3].toDouble()}, {"IsDeductible", r[4].toBool()}});
    }
    const KTBTable nodes = dbTable(model, "BidNode");
    // Nodes of type 2 get JFJS 1, the value the template's RateCondition rows carry too; nodes of
    // other types are left alone.
    for (int i = 0; i < nodes.recordCount(); ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            nodes.records(i).setAsInteger(QStringLiteral("JFJS"), 1);
    // The whole dictionary is copied, with the Chongqing codes that a Beijing file does not use. A
    // code is no unique key: zglf stands once for SalesTax and once for AddedTax, and both rows
    // are needed, one as the source and one as the target. Do not merge rows by code.
    const QJsonArray dictionary = templateRows().value(QLatin1String("CostTypeDict")).toArray();
    for (int i = 1; i < dictionary.size(); ++i) {
        const QJsonArray r = dictionary.at(i).toArray();
        addRow(model, "CostTypeDict", {{"CostCode", r[0].toString()}, {"TableName", r[1].toString()}, {"FieldName", r[2].toString()}});
    }
}

// Does for Chongqing what confirmBeijing does for Beijing, in two steps: three template tables are
// copied into the model row by row, then the nodes and TempRate get the overhead rates. Call it on
// the opened pricing model before the calculation that reads these rows.
void confirmChongqing(const KTBModel &model)
{
    // The template's rows the Chongqing conversion reads: trade templates, fee codes, rates.
    const QJsonObject rows = templateRows();
    // The field names come from row 0 of each table, so one loop serves three tables of different
    // shape. A column added in templateRows arrives here without a change to this code, but the
    // model's table must have a field of that name.
    for (const char *table : {"TradeSummaryTemplate", "CostTypeDict", "CostRateDeductible"}) {
        const QJsonArray values = rows.value(QLatin1String(table)).toArray();
        const QJsonArray columns = values.at(0).toArray();
        for (int i = 1; i < values.size(); ++i) {
            QVariantMap record;
            // Pairs each name with the value at the same position: the row with 重庆, 10 and "1"
            // becomes Province 重庆, TradeID 10 and TemplateType "1".
            for (int c = 0; c < columns.size(); ++c)
                record.insert(columns.at(c).toString(), values.at(i).toArray().at(c).toVariant());
            addRow(model, table, record);
        }
    }
    // The page with 一类 and 市、区: 建筑工程 8 %, 装饰工程 6 %.
    const KTBTable nodes = dbTable(model, "BidNode");
    for (int i = 0; i < nodes.recordCount(); ++i) {
        const KTBRecord node = nodes.records(i);
        // Nodes of type 1 get no rate; nodes of any other type do, which is wider than the test
        // for type 2 in confirmBeijing.
        if (node.asInteger(QStringLiteral("NodeType")) == 1)
            continue;
        // The trade is recognised by its exact description. Any text other than 装饰工程, an empty one
        // included, falls to 8.
        const double rate = node.asString(QStringLiteral("TradeSummaryDesc")) == QStringLiteral("装饰工程") ? 6 : 8;
        node.setAsFloat(QStringLiteral("GLFRate"), rate);
        // One rate is written in three forms: the node's GLFRate holds 8, OverheadRate the
        // fraction 0.08 and QYGLFFL the text "8.00"; for 装饰工程 they are 6, 0.06 and "6.00". The row
        // is added per node, so two nodes of the same trade give two rows.
        addRow(model, "TempRate", {{"DBID", node.asInteger(QStringLiteral("DBID"))}, {"NormTradeID", node.asInteger(QStringLiteral("NormTradeID"))},
                                   {"OverheadRate", rate / 100}, {"QYGLFFL", QString::number(rate, 'f', 2)}});
    }
}

// Takes the general template description and puts the rows of templateRows into its tables,
// leaving names, fields and all other tables untouched. The result is JSON text again, which the
// demonstration's two functions further down extend.
QString beijingTemplate()
{
    QFile file(QStringLiteral(KTR_TEMPLATE_DESCRIPTION));
    file.open(QIODevice::ReadOnly);
    QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject rows = templateRows();
    // The callback changes the table list of the model "ygz" in place.
    changeTables(description, QStringLiteral("ygz"), [&](QJsonArray &tables) {
        for (int i = 0; i < tables.size(); ++i) {
            QJsonObject table = tables.at(i).toObject();
            QJsonArray values = rows.value(table.value(QLatin1String("name")).toString()).toArray();
            // A table that templateRows does not mention gives an empty array and keeps its own
            // rows. The reverse case is silent as well: rows for a table that the description
            // lacks are not used, so a misspelt name there shows up as missing data.
            if (values.isEmpty())
                continue;
            // takeAt removes the column names from the array as it returns them, so the line below
            // stores data rows alone. With the two lines exchanged, the names would be stored as a
            // first data row.
            table.insert(QStringLiteral("columns"), values.takeAt(0));
            table.insert(QStringLiteral("rows"), values);
            // The table was edited as a copy, and without this the list would keep the old one.
            tables.replace(i, table);
        }
    });
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}

namespace {

// The rate manager's data in the demonstration folder: the norm database it opens by default and
// the template's fee rates, one record per trade, rate line and fee kind as the tool appends them.
const char *const kRateNormDatabasePath = "数据库/北京/定额库/北京12预算定额/定额库/北京市建设工程预算定额(2012)/数据/子目基本数据.KTB";
// Kept as text because both places that use it, the Value field of NormDBInfo and the DBID field
// of CostRateSales, are string fields. Both take it from here, so the norm database and the rate
// rows agree on the id.
const char *const kRateNormDatabaseId = "1"; // RateCondition's DBID
const char *const kRateNormDatabaseName = "北京市建设工程预算定额(2012)";

// The trades of the template's norm database by their trade groups: (id, name).
QVector<QPair<int, QString>> rateTrades()
{
    // Joins two tables: column 1 of a NormTradeGroup row is the id of a CategoryGroup, and that
    // group's description becomes the trade's name. The rows as they stand give (1, 建筑工程) and (2,
    // 装饰工程). A trade whose group is not listed would get an empty name.
    const QJsonObject rows = templateRows();
    QHash<int, QString> groups;
    const QJsonArray categoryGroups = rows.value(QLatin1String("CategoryGroup")).toArray();
    for (int i = 1; i < categoryGroups.size(); ++i)
        groups.insert(categoryGroups.at(i).toArray().at(0).toInt(), categoryGroups.at(i).toArray().at(2).toString());
    QVector<QPair<int, QString>> trades;
    const QJsonArray tradeGroups = rows.value(QLatin1String("NormTradeGroup")).toArray();
    for (int i = 1; i < tradeGroups.size(); ++i)
        trades.append({tradeGroups.at(i).toArray().at(0).toInt(), groups.value(tradeGroups.at(i).toArray().at(1).toInt())});
    return trades;
}

// Describes a small norm database with two tables, one naming the database and one listing its
// trades. The trades come from rateTrades, as they do in rateTable, so both sides have the same
// ids and names. Here an id is an integer, while the rate table stores it as text.
QJsonObject rateNormDatabase()
{
    QJsonArray trades;
    for (const auto &trade : rateTrades())
        trades.append(QJsonArray{trade.first, trade.second});
    // A table of code and value pairs: the row "ID" carries the database's id, the row
    // "Description" its name.
    const QJsonObject info{{"name", "NormDBInfo"},
                           {"fields", QJsonArray{QJsonObject{{"name", "NormDBInfoID"}, {"kind", "key"}},
                                                 QJsonObject{{"name", "Code"}, {"type", "string"}},
                                                 QJsonObject{{"name", "Value"}, {"type", "string"}, {"unicode", true}}}},
                           {"columns", QJsonArray{"Code", "Value"}},
                           {"rows", QJsonArray{QJsonArray{"ID", kRateNormDatabaseId},
                                               QJsonArray{"Description", QString::fromUtf8(kRateNormDatabaseName)}}}};
    const QJsonObject trade{{"name", "Trade"},
                            {"fields", QJsonArray{QJsonObject{{"name", "TradeKey"}, {"kind", "key"}},
                                                  QJsonObject{{"name", "TradeID"}, {"type", "integer"}},
                                                  QJsonObject{{"name", "Description"}, {"type", "string"}, {"unicode", true}}}},
                            {"columns", QJsonArray{"TradeID", "Description"}},
                            {"rows", trades}};
    return QJsonObject{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", QJsonArray{info, trade}}}}}};
}

// The safety rates (fee kind 0) and then the overhead rates (1) of every trade, from the template's
// own rate rows. The VAT rate equals the business-tax one: the VAT fee files carry overhead and
// measures over unchanged.
QJsonObject rateTable()
{
    // Turns the template's two rate tables, which differ in shape, into one flat list. Conditions
    // such as place or span are dropped, so a trade can have several records of one kind. The rows
    // as they stand give six: safety 2.5 and 3 for trade 1 and 2 for trade 2, then overhead 9 and
    // 8 for trade 1 and 6 for trade 2.
    const QJsonObject rows = templateRows();
    QJsonArray records;
    const struct {
        const char *table;
        int kind;
    } kinds[] = {{"SafeCostRate", 0}, {"GLFCostRate", 1}};
    for (const auto &kind : kinds) {
        const QJsonArray rates = rows.value(QLatin1String(kind.table)).toArray();
        // The position is looked up because it differs: Rate is at 5 in SafeCostRate and at 6 in
        // GLFCostRate. The trade id needs no search, as it is the first column of both.
        const int rate = rates.at(0).toArray().toVariantList().indexOf(QStringLiteral("Rate"));
        // The trades form the outer loop, so the records of one trade stay together within a kind,
        // whatever the order of the template's rows. Rates of a trade that rateTrades does not
        // know are skipped.
        for (const auto &trade : rateTrades())
            for (int i = 1; i < rates.size(); ++i)
                if (rates.at(i).toArray().at(0).toInt() == trade.first) {
                    const double percent = rates.at(i).toArray().at(rate).toDouble();
                    // The order of these seven values is that of "columns" at the end of the
                    // function. The percentage stands twice, for the business-tax and the VAT
                    // side. RateType, the last one, tells the two kinds apart.
                    records.append(QJsonArray{kRateNormDatabaseId, QString::fromUtf8(kRateNormDatabaseName), QString::number(trade.first),
                                              trade.second, percent, percent, kind.kind});
                }
    }
    // The field list grows in the order the table is to show: key, four texts, two percentages,
    // two calculated fractions, kind. The key and the calculated fields are missing from "columns"
    // below, since the rows bring no values for them.
    QJsonArray fields{QJsonObject{{"name", "CostRateSalesID"}, {"kind", "key"}}};
    for (const char *name : {"DBID", "DBName", "TradeID", "TradeName"})
        fields.append(QJsonObject{{"name", name}, {"type", "string"}, {"unicode", true}});
    for (const char *name : {"Rate_Sale_Percent", "Rate_Added_Percent"})
        fields.append(QJsonObject{{"name", name}, {"type", "double"}});
    // The rates as fractions follow their percentages, so that the list never shows 0 beside 2.5.
    fields.append(QJsonObject{{"name", "Rate_Sale"}, {"kind", "calculated"}, {"type", "double"}, {"expression", "Rate_Sale_Percent / 100"}});
    // A percentage of 2.5 reads 0.025 here. As the value is derived, changing a percentage needs
    // no second edit.
    fields.append(QJsonObject{{"name", "Rate_Added"}, {"kind", "calculated"}, {"type", "double"}, {"expression", "Rate_Added_Percent / 100"}});
    fields.append(QJsonObject{{"name", "RateType"}, {"type", "integer"}});
    return QJsonObject{{"name", "CostRateSales"},
                       {"fields", fields},
                       {"columns", QJsonArray{"DBID", "DBName", "TradeID", "TradeName", "Rate_Sale_Percent", "Rate_Added_Percent", "RateType"}},
                       {"rows", records}};
}

// The workbench's rate check converts the VAT rates of this file (fractions as text) into
// percentages: 11 %, 6 % and 3 %.
QJsonObject rateCheckFile()
{
    // RatePercent starts at 0 in all three rows, so a figure other than 0 shows that the
    // conversion has run: "0.11" should then stand beside 11. The fractions are text, hence the
    // string type of SRSL.
    const QJsonObject rates{{"name", "CostRate"},
                            {"fields", QJsonArray{QJsonObject{{"name", "CostRateID"}, {"kind", "key"}},
                                                  QJsonObject{{"name", "Description"}, {"type", "string"}, {"unicode", true}},
                                                  QJsonObject{{"name", "SRSL"}, {"type", "string"}},
                                                  QJsonObject{{"name", "RatePercent"}, {"type", "double"}}}},
                            {"columns", QJsonArray{"Description", "SRSL", "RatePercent"}},
                            {"rows", QJsonArray{QJsonArray{"建筑服务", "0.11", 0}, QJsonArray{"现代服务", "0.06", 0},
                                                QJsonArray{"简易计税", "0.03", 0}}}};
    return QJsonObject{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", QJsonArray{rates}}}}}};
}

// The demonstration template with the rate table, and the norm database beside it.
QString withRateManagerData(const QString &templateDescription)
{
    // Takes and returns the description as text, like withDemonstrationCostCodes, so the two can
    // be nested. It adds one table to the template itself and two further models, each with an
    // output of its own.
    QJsonObject description = QJsonDocument::fromJson(templateDescription.toUtf8()).object();
    changeTables(description, QStringLiteral("ygz"), [](QJsonArray &tables) { tables.append(rateTable()); });
    // The models are fetched after the rate table has been added, and that order matters. This is
    // a copy which replaces the description's models below; one taken earlier would put back a
    // template without CostRateSales.
    QJsonObject models = description.value(QLatin1String("models")).toObject();
    models.insert(QStringLiteral("ratenormdb"), rateNormDatabase());
    models.insert(QStringLiteral("ratecheck"), rateCheckFile());
    description.insert(QStringLiteral("models"), models);
    // The existing outputs are kept and two are added. Each names a model inserted above, so the
    // names "ratenormdb" and "ratecheck" have to match in both places.
    QJsonArray outputs = description.value(QLatin1String("outputs")).toArray();
    outputs.append(QJsonObject{{"path", QString::fromUtf8(kRateNormDatabasePath)}, {"model", "ratenormdb"}, {"format", "binary"}});
    outputs.append(QJsonObject{{"path", "Heilongjiang/CostRate.KTB"}, {"model", "ratecheck"}, {"format", "binary"}});
    description.insert(QStringLiteral("outputs"), outputs);
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}

// The demonstration template with the dictionary rows of the demonstration's own VAT lines.
QString withDemonstrationCostCodes(const QString &templateDescription)
{
    // Appends four dictionary rows to those that beijingTemplate has put in, so it needs that
    // function's result as its input. The rows go in here and not in templateRows, which leaves
    // the dictionary of the conversion tests without the codes zglfd, zglffl, zaqwmfl and zaqwmf.
    QJsonObject description = QJsonDocument::fromJson(templateDescription.toUtf8()).object();
    changeTable(description, QStringLiteral("ygz"), QStringLiteral("CostTypeDict"), [](QJsonObject &table) {
        // The new rows are triples of code, table and field, in the column order of CostTypeDict.
        // The array is a copy and is stored again below.
        QJsonArray rows = table.value(QLatin1String("rows")).toArray();
        for (const QJsonValue &row : QJsonDocument::fromJson(QByteArray(kDemonstrationCostCodes)).array())
            rows.append(row);
        table.insert(QStringLiteral("rows"), rows);
    });
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}

// The Beijing folder's report definitions (Report.KTB), as the report editor lists them and as
// the provinces that take their tables from a report read them: the rows of the Beijing tabs
// written over the Beijing fee files' cost codes. Both fee files name their lines alike (FBFX,
// RGF, ... HJ); the tax is SJ on one side and XX on the other, which HJ - SQZJ is on both; the
// VAT file alone has the input tax lines KDJX, BKDJX and YNSE. A title's ";" stands for two
// blanks of indent. The key goes last, so that the editor opens on the report's own columns.
QJsonObject reportCell(int type, const QString &text)
{
    // One cell of a report. The types 0 and 4, expressions and texts, get alignment 0, the others
    // 1. The numbers are those of the enum in beijingReport, so a change there has to be made here
    // too.
    return QJsonObject{{"eType", type}, {"nAlign", type == 0 || type == 4 ? 0 : 1}, {"strFormat", ""}, {"strText", text}};
}

// A report field is plain text, so a cell is stored as the compact JSON of its object, and a
// reader has to parse each field once more. The text of a cell is kept as UTF-8 on the way, which
// the Chinese titles need.
QString cellText(const QJsonObject &item) { return QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact)); }

// Builds one report table from pairs of field name and title. The names are ASCII and the titles
// are UTF-8, hence the two conversions. The rows must already have one cell per pair, in the same
// order.
QJsonObject reportTable(const char *name, const char *displayName, const QVector<QPair<const char *, const char *>> &fields,
                        const QJsonArray &rows)
{
    QJsonArray schema, columns;
    // Schema and column list are filled in the same pass, so their order cannot drift apart.
    for (const auto &field : fields) {
        schema.append(QJsonObject{{"name", QString::fromLatin1(field.first)}, {"displayName", QString::fromUtf8(field.second)},
                                  {"type", "text"}, {"unicode", true}});
        columns.append(QString::fromLatin1(field.first));
    }
    // The key joins the schema but not the columns, so the rows hold no value for it.
    schema.append(QJsonObject{{"name", "ID"}, {"kind", "key"}});
    return QJsonObject{{"name", QString::fromLatin1(name)}, {"displayName", QString::fromUtf8(displayName)},
                       {"fields", schema}, {"columns", columns}, {"rows", rows}};
}

QJsonObject beijingReport()
{
    // The numbers are what gets stored as eType, so they matter more than the names: inserting a
    // value in the middle would change the meaning of every cell after it. Vat and BusinessTax
    // mark a figure of one side, Expression a formula.
    enum { Expression = 0, Vat = 1, BusinessTax = 2, Invalid = 3, Text = 4 };
    // Stands wherever a line has nothing to compare or to show.
    const QJsonObject none = reportCell(Invalid, QStringLiteral("----"));
    // The same text goes into the rate column of each line that has a business-tax figure. It
    // states the rule, change over the business-tax amount, and holds no number.
    const QJsonObject rate = reportCell(Text, QStringLiteral("增减额/营业税下"));
    // 造价变幅分析表: label, title, the figure of both sides.
    const struct {
        const char *label, *title, *code;
    } change[] = {{"一", ";分部分项工程费", "FBFX"}, {"1", ";;人工费", "RGF"},     {"2", ";;材料费", "CLF"},
                  {"3", ";;机械费", "JXF"},          {"4", ";;管理费", "GLF"},      {"5", ";;利润", "LR"},
                  {"二", ";措施项目费", "CSXM"},     {"6", ";;人工费", "CSRGF"},    {"7", ";;材料费", "CSCLF"},
                  {"8", ";;机械费", "CSJXF"},        {"9", ";;管理费", "CSGLF"},    {"10", ";;利润", "CSLR"},
                  {"三", ";其他项目费", "QTXM"},     {"四", ";规费", "GF"},          {"五", ";税金", "HJ-SQZJ"},
                  {"六", ";总造价", "HJ"}};
    QJsonArray changeRows;
    // Three cells a row, in the order XH, MC, DXGC used when the table is put together below. One
    // formula serves both sides, so it may use just the names that both fee files have.
    for (const auto &row : change)
        changeRows.append(QJsonArray{cellText(reportCell(Text, QString::fromUtf8(row.label))),
                                     cellText(reportCell(Text, QString::fromUtf8(row.title))),
                                     cellText(reportCell(Expression, QString::fromUtf8(row.code)))});
    // 造价汇总对比表: the cost of both sides, the materials and machines over the business-tax
    // cost, the input tax over the materials and machines under VAT.
    const QString materialsAndMachines = QStringLiteral("(CLF+JXF+CSCLF+CSJXF)");
    // A single row of four cells. The first two hold the same text HJ, and it is the column that
    // tells the side. The other two read (CLF+JXF+CSCLF+CSJXF)/HJ and
    // (KDJX+BKDJX)/(CLF+JXF+CSCLF+CSJXF). The brackets in the shared text are needed: without them
    // the last formula would divide by CLF alone and add the rest. With materials and machines of
    // 6000 and a cost of 10000 the third cell comes to 0.6.
    const QJsonArray summaryRows{QJsonArray{cellText(reportCell(Expression, QStringLiteral("HJ"))),
                                            cellText(reportCell(Expression, QStringLiteral("HJ"))),
                                            cellText(reportCell(Expression, materialsAndMachines + QStringLiteral("/HJ"))),
                                            cellText(reportCell(Expression, QStringLiteral("(KDJX+BKDJX)/") + materialsAndMachines))}};
    // 造价与费用组成增减分析表: label, title, the business-tax and the VAT line (null: "----"), and
    // the input tax the materials and machines carry (null: none shown).
    const struct {
        // Null has a meaning in two of these fields. In yys it says that business tax has no such
        // line, which empties the change rate as well; in inputTax it says that the line carries
        // no input tax. The field zzs is set in every row, and the loop below uses it without a
        // test.
        const char *label, *title, *yys, *zzs, *inputTax;
    } composition[] = {{"一", ";分部分项工程费", "FBFX", "FBFX", nullptr},
                       {"1", ";;人工费", "RGF", "RGF", nullptr},
                       {"2", ";;材料费", "CLF", "CLF", "SCLKD-CLKD"},
                       {"3", ";;机械费", "JXF", "JXF", "SJXF-JXF"},
                       {"4", ";;管理费", "GLF", "GLF", nullptr},
                       {"5", ";;利润", "LR", "LR", nullptr},
                       {"二", ";措施项目费", "CSXM", "CSXM", nullptr},
                       {"6", ";;人工费", "CSRGF", "CSRGF", nullptr},
                       {"7", ";;材料费", "CSCLF", "CSCLF", "SCSCLF-CSCLF"},
                       {"8", ";;机械费", "CSJXF", "CSJXF", "SCSJXF-CSJXF"},
                       {"9", ";;管理费", "CSGLF", "CSGLF", nullptr},
                       {"10", ";;利润", "CSLR", "CSLR", nullptr},
                       {"三", ";其他项目费", "QTXM", "QTXM", nullptr},
                       {"四", ";规费", "GF", "GF", nullptr},
                       {"五", ";税前造价", "SQZJ", "SQZJ", nullptr},
                       {"六", ";税金", "SJ", "XX", nullptr},
                       {"11", ";;进项税（可抵扣）", nullptr, "KDJX", nullptr},
                       {"12", ";;进项税（不可抵扣）", nullptr, "BKDJX", nullptr},
                       {"13", ";;应纳税额", nullptr, "YNSE", nullptr},
                       {"七", ";工程造价", "HJ", "HJ", nullptr},
                       // The fee files have no line of it: both sides 0, as the Beijing tab shows.
                       {"八", ";修正利润", "", "", nullptr}};
    QJsonArray compositionRows;
    for (const auto &row : composition) {
        // One test decides two cells, the business-tax figure and the change rate, since a change
        // needs both sides. The line of KDJX therefore shows its number, title and VAT figure, and
        // "----" in the three other cells.
        const bool both = row.yys != nullptr;
        // Six cells in the order XH, MC, YYSX, ZZSX, ZJBHL, JXSE; the field list of ZJZC_DBFXB
        // below has to keep the same order.
        compositionRows.append(QJsonArray{
            cellText(reportCell(Text, QString::fromUtf8(row.label))), cellText(reportCell(Text, QString::fromUtf8(row.title))),
            cellText(both ? reportCell(BusinessTax, QString::fromLatin1(row.yys)) : none),
            cellText(reportCell(Vat, QString::fromLatin1(row.zzs))), cellText(both ? rate : none),
            cellText(row.inputTax ? reportCell(Expression, QString::fromLatin1(row.inputTax)) : none)});
    }
    const QJsonArray tables{
        reportTable("ZJBF_FXB", "造价变幅分析表", {{"XH", "序号"}, {"MC", "名称"}, {"DXGC", "计算式"}}, changeRows),
        reportTable("ZJHZ", "造价汇总对比表",
                    {{"YYSX", "营业税下"}, {"ZZSX", "增值税下"}, {"YYSCJZB", "营业税下材机占比"}, {"ZZSZHSL", "增值税综合税率"}},
                    summaryRows),
        reportTable("ZJZC_DBFXB", "造价与费用组成增减分析表",
                    {{"XH", "序号"}, {"MC", "名称"}, {"YYSX", "营业税下"}, {"ZZSX", "增值税下"}, {"ZJBHL", "造价变化率"}, {"JXSE", "进项税额"}},
                    compositionRows)};
    return QJsonObject{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", tables}}}}};
}

// The Beijing folder's regional special model: the analysis kinds and their scripts, over the
// resources of the unit converted last, which the conversion copies into this model because a
// stored script names them. No command runs that script for Beijing, and the model holds no
// rates or fee rules, so the conversion's figures stay as they are.
const char *const kAnalysisResources =
    "select Code As 编码, Description As 名称, MarketRate As 市场价, BQResQuantity As 分部分项数量, BQMarketAmount As 分部分项合价, "
    "MeasureResQuantity As 措施数量, MeasureMarketAmount As 措施合价 from Resource where (not NeedListDetail) and (not IsSysDeltaRes) "
    "order by 编码";
// Cost types 1 labour, 3 machines, the others materials, as the conversion's readers take them.
const char *const kAnalysisCostTypes =
    "select IIF(CostTypeID=1, '人工', IIF(CostTypeID=3, '机械', '材料')) As 类别, Sum(BQMarketAmount) As 分部分项, "
    "Sum(MeasureMarketAmount) As 措施项目 from Resource where (not NeedListDetail) and (not IsSysDeltaRes) group by 类别";
// Lists materials one by one, by the types 2, 4 and 5 named outright, while the script above
// counts any type besides 1 and 3 as material. With the rows of kTabsResource it gives M1 2500 +
// 200 = 2700 and M3 300 + 50 = 350. The grouping script gives labour 1000 and 200, materials 2800
// and 250, machines 1170 and 0.
const char *const kAnalysisMaterials =
    "select Code As 编码, Description As 名称, BQMarketAmount + MeasureMarketAmount As 合价 from Resource "
    "where (CostTypeID in [2,4,5]) and (not NeedListDetail) and (not IsSysDeltaRes) order by 编码";

// Three tables work together here: FXLX lists the analyses by name, FXSJJB holds their scripts,
// and ScriptStore holds the stored script that names the Resource table. Removing the last one
// would take away the reason for which the resources are copied, and the analyses would have no
// rows to read.
QJsonObject beijingRegionalSpecial()
{
    // The second value of a row points to a script by its FXSJJBID; the key of this table itself
    // is not given.
    const QJsonObject kinds{{"name", "FXLX"},
                            {"fields", QJsonArray{QJsonObject{{"name", "FXLXID"}, {"kind", "key"}},
                                                  QJsonObject{{"name", "MC"}, {"type", "string"}, {"unicode", true}},
                                                  QJsonObject{{"name", "FXSJJBID"}, {"type", "integer"}}}},
                            {"columns", QJsonArray{"MC", "FXSJJBID"}},
                            {"rows", QJsonArray{QJsonArray{"人材机汇总", 1}, QJsonArray{"人材机分类合计", 2}, QJsonArray{"材料（含税）", 3}}}};
    // Here the rows do supply the key, because the kinds above refer to 1, 2 and 3. A new analysis
    // needs a row in both tables with the same number.
    const QJsonObject scripts{{"name", "FXSJJB"},
                              {"fields", QJsonArray{QJsonObject{{"name", "FXSJJBID"}, {"kind", "key"}},
                                                    QJsonObject{{"name", "LoadScript"}, {"type", "text"}, {"unicode", true}}}},
                              {"columns", QJsonArray{"FXSJJBID", "LoadScript"}},
                              {"rows", QJsonArray{QJsonArray{1, kAnalysisResources}, QJsonArray{2, kAnalysisCostTypes},
                                                  QJsonArray{3, kAnalysisMaterials}}}};
    // Reuses the text of the first analysis, so the two cannot differ. What counts for the copying
    // is that the row names Resource.
    const QJsonObject stored{{"name", "ScriptStore"},
                             {"fields", QJsonArray{QJsonObject{{"name", "ScriptStoreID"}, {"kind", "key"}},
                                                   QJsonObject{{"name", "LoadScript"}, {"type", "text"}, {"unicode", true}},
                                                   QJsonObject{{"name", "FieldName"}, {"type", "string"}},
                                                   QJsonObject{{"name", "DataSource"}, {"type", "integer"}},
                                                   QJsonObject{{"name", "TableName"}, {"type", "string"}}}},
                             {"columns", QJsonArray{"LoadScript", "FieldName", "DataSource", "TableName"}},
                             {"rows", QJsonArray{QJsonArray{kAnalysisResources, "", 1, "Resource"}}}};
    return QJsonObject{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", QJsonArray{kinds, scripts, stored}}}}}};
}

} // namespace

// Builds the descriptions in memory first and then writes them, so nothing is on disk until the
// folder object below starts its work. Returns false at the first step that fails; the reason goes
// to error, which may be null when the caller does not want it.
bool writeDemonstrationFolder(const QString &folder, QString *error)
{
    // The Beijing province files packed as the configuration library of 北京 unpacks them; 重庆's
    // library unpacks the scripts only, as its fee files lie in the application's own Chongqing
    // folder. The sample pricing file stays outside.
    QJsonObject description = QJsonDocument::fromJson(beijingConversionFolders().toUtf8()).object();
    // The VAT fee files of the demonstration read the page's rates (demonstrationZzsLines).
    QJsonObject fees = description.value(QLatin1String("models")).toObject();
    const QString fee = QString::fromUtf8(kTabsFee);
    const QString zzs = demonstrationZzsLines();
    // The markers are filled as in beijingConversionFolders, with and without the division by
    // 1.17, but in the demonstration's lines. The models keep their names, so the outputs that
    // refer to bjzzs and bjzzsaqwm take the new content without a change.
    fees.insert(QStringLiteral("bjzzs"), QJsonDocument::fromJson(fee.arg(zzs.arg(QStringLiteral("SCSCLF/1.17"), QStringLiteral("SCSJXF/1.17"))).toUtf8()).object());
    fees.insert(QStringLiteral("bjzzsaqwm"), QJsonDocument::fromJson(fee.arg(zzs.arg(QStringLiteral("SCSCLF"), QStringLiteral("SCSJXF"))).toUtf8()).object());
    description.insert(QStringLiteral("models"), fees);
    // The loop sorts the described files into these lists. Chongqing fee files stay plain outputs,
    // Beijing files become entries of a zip, and anything else, here the pricing file, is dropped
    // because the new list replaces the old one.
    QJsonArray entries, chongqingEntries, outputs;
    for (const QJsonValue &output : description.value(QLatin1String("outputs")).toArray()) {
        const QJsonObject o = output.toObject();
        const QString path = o.value(QLatin1String("path")).toString();
        if (path.startsWith(QLatin1String("Chongqing/")))
            outputs.append(o);
        if (!path.startsWith(QLatin1String("Beijing/")))
            continue;
        // The 8 is the length of "Beijing/", so "Beijing/zzs_1_aqwm.FY" becomes the entry
        // "zzs_1_aqwm.FY" at the top of the zip. A different folder name in the test above needs a
        // different number here.
        QJsonObject entry{{"name", path.mid(8)}, {"model", o.value(QLatin1String("model"))}};
        // Of the Beijing outputs the script file alone states a format; it is passed on so that
        // the entry is written in the same form as the loose file.
        if (o.contains(QLatin1String("format")))
            entry.insert(QStringLiteral("format"), o.value(QLatin1String("format")));
        entries.append(entry);
        // Of the Beijing files listed now, this lets SQLScript.KTB through and none of the five
        // fee files. Any new file without the ending .FY would go into both libraries.
        if (!path.endsWith(QLatin1String(".FY")))
            chongqingEntries.append(entry);
    }
    // The analyst tools' files of the Beijing folder.
    QJsonObject models = description.value(QLatin1String("models")).toObject();
    // Fetched again after the changed fee files were stored, so these additions do not undo them.
    models.insert(QStringLiteral("bjreport"), beijingReport());
    models.insert(QStringLiteral("bjregional"), beijingRegionalSpecial());
    description.insert(QStringLiteral("models"), models);
    // Added after the loop, and to the Beijing entries alone, so the Chongqing library gets
    // neither the report nor the analyses. They also have to come before the zip output is made,
    // as that takes a copy of the list.
    entries.append(QJsonObject{{"name", "Report.KTB"}, {"model", "bjreport"}, {"format", "binary"}});
    entries.append(QJsonObject{{"name", "RegionalSpecial.KTB"}, {"model", "bjregional"}, {"format", "binary"}});
    outputs.append(QJsonObject{{"path", "Beijing.zip"}, {"zip", QJsonObject{{"entries", entries}}}});
    outputs.append(QJsonObject{{"path", "Chongqing.zip"}, {"zip", QJsonObject{{"entries", chongqingEntries}}}});
    description.insert(QStringLiteral("outputs"), outputs);
    ApplicationFolder app(folder, false);
    // The steps are joined so that a failure skips the rest and the folder's error is that of the
    // step that failed. The template goes first, then the description that makes Beijing.zip and
    // Chongqing.zip, and after that the two libraries are added. The rate and dictionary additions
    // touch different tables, so their nesting is free, but both need the text that
    // beijingTemplate returns.
    const bool ok = app.isValid() && app.write(withDemonstrationCostCodes(withRateManagerData(beijingTemplate()))) &&
                    app.write(QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact))) &&
                    app.addConfigLibrary(QStringLiteral("Beijing")) && app.addConfigLibrary(QStringLiteral("Chongqing")) &&
                    app.addLedgerTally({});
    // The table-macro tool loads the engine from the configuration folder it is given.
    for (const char *province : {"Beijing", "Chongqing"}) {
        // Gives a folder such as Beijing.extra beside the other files of the application.
        const QString extra = app.path() + QLatin1Char('/') + QLatin1String(province) + QStringLiteral(".extra");
        // Skipped when writing failed, which leaves the earlier error to be reported below. An
        // existing directory is no failure for mkpath, but QFile::link refuses a name that is
        // already taken, so the link must not be there yet.
        if (ok && (!QDir().mkpath(extra) ||
                   !QFile::link(app.path() + QStringLiteral("/libKTBEngine.so"), extra + QStringLiteral("/libKTBEngine.so")))) {
            if (error)
                *error = QStringLiteral("cannot link the engine into ") + extra;
            return false;
        }
    }
    // Reached with a failure from the writing steps alone; a failed link has set its own message
    // and returned above.
    if (!ok && error)
        *error = app.error();
    return ok;
}

} // namespace ktaxreform
