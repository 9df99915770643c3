#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <initializer_list>

namespace ktaxreform {

namespace {

// The unit models' resources (as the handler's own tests give them) and the Beijing fee files:
// business tax RGF 1000 + CLF 2500 = ZJF, SJ 3.41 % of it, HJ; VAT RGF, CLF at 80 %, XX 9 %.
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

const char *const kTabsFee = R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [%1]}]}]})";

const char *const kTabsScripts = R"({"databases": [{"name": "DB", "tables": [
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "isValid", "type": "boolean"},
    {"name": "SQLScript", "type": "text"}, {"name": "CostCode", "type": "string", "unicode": true},
    {"name": "FieldName", "type": "string"}, {"name": "Value", "type": "text"}, {"name": "RateType", "type": "integer"}],
   "columns": ["isValid", "SQLScript", "CostCode", "FieldName", "Value", "RateType"],
   "rows": [[true, "select BQMarketAmount from Resource where Code = 'R1'", "RGF", "Amount", "", 0]]}]}]})";

QJsonObject kitModel(const char *name)
{
    QFile file(QStringLiteral(KTR_HANDLER_DESCRIPTION));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("models")).toObject().value(QLatin1String(name)).toObject();
}

QString unitModel(const char *kitName)
{
    QJsonObject model = kitModel(kitName);
    QJsonArray databases = model.value(QLatin1String("databases")).toArray();
    QJsonObject db = databases.at(0).toObject();
    QJsonArray tables;
    for (const QJsonValue &t : db.value(QLatin1String("tables")).toArray())
        if (t.toObject().value(QLatin1String("name")).toString() != QLatin1String("Resource"))
            tables.append(t);
    tables.append(QJsonDocument::fromJson(QByteArray(kTabsResource)).object());
    db.insert(QStringLiteral("tables"), tables);
    databases.replace(0, db);
    model.insert(QStringLiteral("databases"), databases);
    return QString::fromUtf8(QJsonDocument(model).toJson(QJsonDocument::Compact));
}

} // namespace

QString beijingConversionFolders()
{
    const QString fee = QString::fromUtf8(kTabsFee);
    return QStringLiteral(R"({"models": {"bjyys": %1, "bjzzs": %2, "scripts": %3, "bjbid": %4, "unitA": %5, "unitB": %6},
 "outputs": [{"path": "Beijing/yys_1.FY", "model": "bjyys"}, {"path": "Beijing/zzs_1_qtcs_=0.FY", "model": "bjzzs"},
             {"path": "Beijing/zzs_1_qtcs.FY", "model": "bjzzs"}, {"path": "Beijing/zzs_1_aqwm.FY", "model": "bjzzs"},
             {"path": "Beijing/zzs_1_aqwm_=0.FY", "model": "bjzzs"},
             {"path": "Beijing/SQLScript.KTB", "model": "scripts", "format": "binary"},
             {"path": "bj2.KCE5", "zip": {"entries": [{"name": "KTBFiles/Bid.KTB", "model": "bjbid"},
                {"name": "KTBFiles/KCE_31.KTB", "model": "unitA"}, {"name": "KTBFiles/KCE_32.KTB", "model": "unitB"}]}}]})")
        .arg(fee.arg(QStringLiteral(R"([1, "rgf", "RGF", "人工费", "", 1, null, "", false],
                                       [2, "clf", "CLF", "材料费", "", 1, null, "", false],
                                       [3, "zjf", "ZJF", "直接费", "RGF+CLF", 1, null, "", false],
                                       [4, "sj", "SJ", "税金", "ZJF", 1, 3.41, "", false],
                                       [5, "hj", "HJ", "合计", "ZJF+SJ", 1, null, "", true])")),
             fee.arg(QStringLiteral(R"([1, "zrgf", "RGF", "人工费", "", 1, null, "", false],
                                       [2, "zclf", "CLF", "材料费", "", 1, null, "", false],
                                       [3, "zzjf", "ZJF", "直接费", "RGF+CLF", 1, null, "", false],
                                       [4, "zxx", "XX", "销项税额", "ZJF", 1, 9, "", false],
                                       [5, "zhj", "HJ", "合计", "ZJF+XX", 1, null, "", true])")),
             QString::fromUtf8(kTabsScripts), QString::fromUtf8(QJsonDocument(kitModel("bjbid")).toJson(QJsonDocument::Compact)),
             unitModel("bjA"), unitModel("bjB"));
}

KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }

KTBRecord addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = dbTable(model, table);
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
    return record;
}

// What the Beijing confirmation page writes before the calculation.
void confirmBeijing(const KTBModel &model)
{
    addRow(model, "TempRate", {{"NormTradeID", 1}, {"RateCode", "GLF"}, {"SafeRate", 0}, {"OverheadRate", 8}});
    addRow(model, "CostRateDeductible", {{"DBID", 1}, {"DBItemID", 101}, {"Code", "M1"}, {"Rate", 0.25}, {"IsDeductible", true}});
    addRow(model, "CostRateDeductible", {{"DBID", 7}, {"DBItemID", 102}, {"Code", "M3"}, {"Rate", 0.13}, {"IsDeductible", false}});
    const KTBTable nodes = dbTable(model, "BidNode");
    for (int i = 0; i < nodes.recordCount(); ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            nodes.records(i).setAsInteger(QStringLiteral("JFJS"), 1);
    for (const auto &entry : std::initializer_list<std::array<const char *, 3>>{
             {"rgf", "SalesTax", "LaborAmount_Fbfx"}, {"clf", "SalesTax", "MaterialAmount_Fbfx_Deductible"},
             {"sj", "SalesTax", "Tax"}, {"hj", "SalesTax", "Amount"}, {"zrgf", "AddedTax", "LaborAmount_Fbfx"},
             {"zclf", "AddedTax", "MaterialAmount_Fbfx_Deductible"}, {"zxx", "AddedTax", "Tax"}, {"zhj", "AddedTax", "Amount"}})
        addRow(model, "CostTypeDict", {{"CostCode", entry[0]}, {"TableName", entry[1]}, {"FieldName", entry[2]}});
}

QString beijingTemplate()
{
    QFile file(QStringLiteral(KTR_TEMPLATE_DESCRIPTION));
    file.open(QIODevice::ReadOnly);
    QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject rows = QJsonDocument::fromJson(QByteArrayLiteral(R"({
      "RateCondition": [["DBID", "NormTradeID", "JFJS", "needArea_GLF", "needProjType_Safe", "needPlace_Safe"],
                        [1, 1, 1, true, false, true], [1, 2, 1, false, false, false]],
      "Place": [["PlaceID", "PlaceName"], [1, "城区"], [2, "郊区"]],
      "CategoryGroup": [["CategoryGroupID", "CategoryList", "Description"], [1, "10,13", "建筑工程"], [2, "20,21", "装饰工程"]],
      "NormTradeGroup": [["NormTradeID", "CategoryGroupID"], [1, 1], [2, 2]],
      "UserCategory": [["UserCategoryID", "CategoryName"], [10, "单层厂房"], [13, "住宅"], [20, "普通装修"], [21, "精装修"]],
      "CategoryGLFMap": [["UserCategoryID", "GLFContentID"], [10, 100], [13, 103]],
      "GLFContent": [["GLFContentID", "needEaves", "needSpan"], [100, false, true], [103, false, false]],
      "GLFCostRate": [["NormTradeID", "GLFContentID", "minCFkd", "maxCFkd", "minYG", "maxYG", "Rate", "PercentRate"],
                      [1, 100, 0, 100, 0, 0, 9, "9%"], [1, 103, 0, 0, 0, 0, 8, "8%"]],
      "SafeCostRate": [["NormTradeID", "SaftSGFContentID", "PlaceID", "minArea", "maxArea", "Rate", "PercentRate"],
                       [1, 0, 1, 0, 0, 2.5, "2.5%"], [1, 0, 2, 0, 0, 3, "3%"]],
      "CostRateDeductible": [["DBID", "DBItemID", "Code", "Rate", "IsDeductible"], [1, 101, "M1", 0.25, true], [7, 102, "M3", 0.13, false]],
      "CostTypeDict": [["CostCode", "TableName", "FieldName"],
                       ["rgf", "SalesTax", "LaborAmount_Fbfx"], ["clf", "SalesTax", "MaterialAmount_Fbfx_Deductible"],
                       ["sj", "SalesTax", "Tax"], ["hj", "SalesTax", "Amount"], ["zrgf", "AddedTax", "LaborAmount_Fbfx"],
                       ["zclf", "AddedTax", "MaterialAmount_Fbfx_Deductible"], ["zxx", "AddedTax", "Tax"], ["zhj", "AddedTax", "Amount"]]
    })")).object();
    QJsonObject models = description.value(QLatin1String("models")).toObject();
    QJsonObject model = models.value(QLatin1String("ygz")).toObject();
    QJsonArray databases = model.value(QLatin1String("databases")).toArray();
    QJsonObject db = databases.at(0).toObject();
    QJsonArray tables = db.value(QLatin1String("tables")).toArray();
    for (int i = 0; i < tables.size(); ++i) {
        QJsonObject table = tables.at(i).toObject();
        QJsonArray values = rows.value(table.value(QLatin1String("name")).toString()).toArray();
        if (values.isEmpty())
            continue;
        table.insert(QStringLiteral("columns"), values.takeAt(0));
        table.insert(QStringLiteral("rows"), values);
        tables.replace(i, table);
    }
    db.insert(QStringLiteral("tables"), tables);
    databases.replace(0, db);
    model.insert(QStringLiteral("databases"), databases);
    models.insert(QStringLiteral("ygz"), model);
    description.insert(QStringLiteral("models"), models);
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}

bool writeDemonstrationFolder(const QString &folder, QString *error)
{
    // The province files of the Beijing conversion, packed as the configuration libraries of
    // 北京 and 重庆 unpack them; the sample pricing file stays outside.
    QJsonObject description = QJsonDocument::fromJson(beijingConversionFolders().toUtf8()).object();
    QJsonArray entries;
    for (const QJsonValue &output : description.value(QLatin1String("outputs")).toArray()) {
        const QJsonObject o = output.toObject();
        const QString path = o.value(QLatin1String("path")).toString();
        if (!path.startsWith(QLatin1String("Beijing/")))
            continue;
        QJsonObject entry{{"name", path.mid(8)}, {"model", o.value(QLatin1String("model"))}};
        if (o.contains(QLatin1String("format")))
            entry.insert(QStringLiteral("format"), o.value(QLatin1String("format")));
        entries.append(entry);
    }
    description.insert(QStringLiteral("outputs"),
                       QJsonArray{QJsonObject{{"path", "Beijing.zip"}, {"zip", QJsonObject{{"entries", entries}}}},
                                  QJsonObject{{"path", "Chongqing.zip"}, {"zip", QJsonObject{{"entries", entries}}}}});
    ApplicationFolder app(folder, false);
    const bool ok = app.isValid() && app.write(beijingTemplate()) &&
                    app.write(QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact))) &&
                    app.addConfigLibrary(QStringLiteral("Beijing")) && app.addConfigLibrary(QStringLiteral("Chongqing")) &&
                    app.addLedgerTally({});
    // The table-macro tool loads the engine from the configuration folder it is given.
    for (const char *province : {"Beijing", "Chongqing"}) {
        const QString extra = app.path() + QLatin1Char('/') + QLatin1String(province) + QStringLiteral(".extra");
        if (ok && (!QDir().mkpath(extra) ||
                   !QFile::link(app.path() + QStringLiteral("/libKTBEngine.so"), extra + QStringLiteral("/libKTBEngine.so")))) {
            if (error)
                *error = QStringLiteral("cannot link the engine into ") + extra;
            return false;
        }
    }
    if (!ok && error)
        *error = app.error();
    return ok;
}

} // namespace ktaxreform
