// The project-information, cost-composition and non-deductible input-tax tabs as a user sees
// them: over projects converted by the whole road for several provinces, and over hand-made
// projects for the province rules; display texts, spans, hidden columns, widths and table JSON.
#include "core/yfilehandler.h"
#include "core/ygzproject.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "kfixturedescription.h"
#include "ktaxreformfixtures.h"
#include "result/tabbkdk.h"
#include "result/tabgcxx.h"
#include "result/tabzjzc.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTableView>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace taxreformresulttabs_test {

QApplication *application()
{
    static int argc = 1;
    static char arg0[] = "taxreform_resulttabs_tests";
    static char *argv[] = {arg0, nullptr};
    static QTemporaryDir home;
    static QApplication *app = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        // Never destroyed: its teardown at exit would run after Qt's thread storage is gone.
        return new QApplication(argc, argv);
    }();
    return app;
}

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
    QFile file(QStringLiteral(KTR_SOURCE_DIR "/tests/fixtures/taxreform_handler.json"));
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

QString conversionFolders()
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

QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->data(model->index(row, c)).toString();
    return out;
}

QByteArray jsonText(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

// The checked-in table JSON; KTR_UPDATE_GOLDEN=1 writes what the tab gives instead, for review.
QByteArray goldenJson(const QString &name, const QJsonObject &actual)
{
    const QString path = QStringLiteral(KTR_SOURCE_DIR "/result/widgettests/golden/") + name;
    QFile file(path);
    if (qgetenv("KTR_UPDATE_GOLDEN") == "1" && file.open(QIODevice::WriteOnly))
        file.write(jsonText(actual));
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing golden file ") + name.toUtf8();
    return QJsonDocument::fromJson(file.readAll()).toJson(QJsonDocument::Indented);
}

QString item(int type, const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"eType", type}, {"nAlign", 0}, {"strFormat", ""}, {"strText", text}})
                                 .toJson(QJsonDocument::Compact));
}

QJsonObject field(const char *name, const char *type = "text")
{
    return QJsonObject{{"name", QString::fromLatin1(name)}, {"type", QString::fromLatin1(type)}, {"unicode", true}};
}

QJsonObject table(const char *name, const QJsonArray &fields, const QJsonArray &rows)
{
    QJsonArray all{QJsonObject{{"name", "ID"}, {"kind", "key"}}};
    QJsonArray columns;
    for (const QJsonValue &f : fields) {
        all.append(f);
        columns.append(f.toObject().value(QLatin1String("name")));
    }
    return QJsonObject{{"name", QString::fromLatin1(name)}, {"fields", all}, {"columns", columns}, {"rows", rows}};
}

QString modelFile(const QString &path, const QJsonArray &tables)
{
    const QJsonObject model{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", tables}}}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"models", QJsonObject{{"m", model}}},
                                                       {"outputs", QJsonArray{QJsonObject{{"path", path}, {"model", "m"}, {"format", "binary"}}}}})
                                 .toJson(QJsonDocument::Compact));
}

// The cost-composition report of the kit's fee codes: totals by code, the material line whose
// business-tax item is a VAT code, the tax line without a rate, and an input tax over the
// business-tax material code of the VAT side.
QJsonObject compositionReport()
{
    const auto row = [](const char *xh, const char *mc, int yt, const char *y, int zt, const char *z, int rt, int jt, const char *j) {
        return QJsonArray{item(4, QString::fromUtf8(xh)), item(4, QString::fromUtf8(mc)), item(yt, QString::fromUtf8(y)),
                          item(zt, QString::fromUtf8(z)), item(rt, QString()), item(jt, QString::fromUtf8(j))};
    };
    return table("ZJZC_DBFXB", {field("XH"), field("MC"), field("YYSX"), field("ZZSX"), field("ZJBHL"), field("JXSE")},
                 {row("一", "人工费", 2, "RGF", 1, "RGF", 0, 0, ""), row("二", "材料;费", 1, "CLF", 1, "CLF", 0, 0, "CLF * 0.1"),
                  row("三", "税金", 2, "SJ", 1, "XX", 3, 3, "----"), row("四", "合计", 2, "HJ", 1, "HJ", 0, 0, "HJ - ZJF")});
}

// Saves what a tab shows for a look at it, when the run asks for it.
void grabTab(QWidget &tab, const QString &name)
{
    const QByteArray folder = qgetenv("KTR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    tab.resize(900, 500);
    tab.show();
    tab.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Column widths measure Chinese texts: without a CJK font they would measure boxes.
bool hasChineseFont()
{
    return !QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty();
}

// The widths the view gives its contents, plus 20 each.
QList<int> contentWidthsPlus20(QTableView *view)
{
    QTableView probe;
    probe.setStyleSheet(view->styleSheet());
    probe.setFont(view->font());
    probe.setModel(view->model());
    probe.resizeColumnsToContents();
    QList<int> widths;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        widths << probe.columnWidth(c) + 20;
    return widths;
}

QList<int> widthsOf(QTableView *view)
{
    QList<int> widths;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        widths << view->columnWidth(c);
    return widths;
}

QList<int> hiddenColumns(QTableView *view)
{
    QList<int> hidden;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->isColumnHidden(c))
            hidden << c;
    return hidden;
}

// Every cell that a span covers beyond itself, as "row,column,rows,columns".
QStringList spans(QTableView *view)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->rowSpan(r, c) > 1 || view->columnSpan(r, c) > 1) {
                const QString text = QStringLiteral("%1,%2,%3,%4").arg(r).arg(c).arg(view->rowSpan(r, c)).arg(view->columnSpan(r, c));
                if (!out.contains(text))
                    out << text;
            }
    return out;
}

class TaxReformResultTabsUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        YGZProject::setApplicationFolder(app.path());
    }
    void TearDown() override
    {
        g_mapProjCity.remove(QStringLiteral("bj"));
        for (auto &p : projects)
            p->clear();
        projects.clear();
        YGZProject::setApplicationFolder(QString());
    }
    // The kit's two-unit file converted for the province through the whole road.
    YGZProject *converted(const QString &province)
    {
        if (!written) {
            EXPECT_TRUE(app.write(conversionFolders())) << app.error().toStdString();
            EXPECT_TRUE(app.addLedgerTally({QStringLiteral("Beijing")})) << app.error().toStdString();
            EXPECT_TRUE(app.write(modelFile(QStringLiteral("Beijing/Report.KTB"), {compositionReport()})));
            written = true;
        }
        g_mapProjCity.insert(QStringLiteral("bj"), province);
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *project = projects.back().get();
        project->setFiles({app.path() + QStringLiteral("/bj2.KCE5")});
        project->prepareWorkFolder();
        YFileHandler handler(project);
        handler.handleFiles(project->files());
        confirmBeijing(project->ygzModel());
        YProjectHandler units(project->ygzModel());
        units.setProject(project);
        units.calcUnitProjects();
        return project;
    }
    YGZProject *handMade(const QString &province, const QString &folder, double area)
    {
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *project = projects.back().get();
        project->setFiles({app.path() + QStringLiteral("/none.KCE5")});
        project->prepareWorkFolder();
        const QVariantMap info{{"FloorArea", area}, {"ProjectName", "工程"}, {"Province", province}, {"ProvinceConfigFolder", folder}};
        const KTBTable infos = dbTable(project->ygzModel(), "ProjectInfo");
        if (infos.recordCount() == 0)
            addRow(project->ygzModel(), "ProjectInfo", info);
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            infos.records(0).setValue(it.key(), it.value());
        QDir().mkpath(app.path() + QLatin1Char('/') + folder);
        project->loadProvinceConfig(app.path() + QLatin1Char('/') + folder + QLatin1Char('/'));
        return project;
    }
    ktaxreform::ApplicationFolder app;
    std::vector<std::unique_ptr<YGZProject>> projects;
    bool written = false;
};

TEST_F(TaxReformResultTabsUi, DumpConverted)
{
    for (const char *province : {"北京", "重庆", "广东", "河北", "云南", "湖北", "黑龙江"}) {
        YGZProject *project = converted(QString::fromUtf8(province));
        KTBModel model = project->ygzModel();
        qDebug() << province << project->province() << project->provinceIndex();
        for (const char *t : {"BidNode", "Summary", "InputAnalysisNoDeductible", "SalesTax", "AddedTax", "BaseInfo", "ProjectInfo", "TempRate"}) {
            KTBTable tb = dbTable(model, t);
            for (int r = 0; r < tb.recordCount(); ++r) {
                QStringList vals;
                KTBRecord rec = tb.records(r);
                for (int f = 0; f < rec.fieldCount(); ++f) {
                    const QString name = rec.fields(f).fieldName();
                    const QString v = rec.asString(name);
                    if (!v.isEmpty() && v != QLatin1String("0"))
                        vals << name + QLatin1Char('=') + v;
                }
                qDebug().noquote() << t << vals.join(QLatin1Char(' '));
            }
        }
        for (int id = 0; id < 200; ++id)
            if (!project->value(id).isEmpty()) {
                QFile f(project->value(id));
                f.open(QIODevice::ReadOnly);
                qDebug().noquote() << "macro" << id << project->value(id) << QString::fromLocal8Bit(f.readAll().left(600));
            }
        if (QString::fromUtf8(province) != QStringLiteral("北京"))
            break;
    }
}

} // namespace taxreformresulttabs_test
