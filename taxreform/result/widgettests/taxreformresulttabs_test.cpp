// The project-information, cost-composition and non-deductible input-tax tabs as a user sees
// them: over projects converted by the whole road for several provinces, and over hand-made
// projects for the province rules; display texts, spans, hidden columns, widths and table JSON.
#include "core/yfilehandler.h"
#include "core/ygzproject.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "kfixturedescription.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "result/tabbkdk.h"
#include "result/tabgcxx.h"
#include "result/tabzjzc.h"
#include "text/kgbkcodec.h"
#include "ktestsupport.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRect>
#include <QTableView>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace taxreformresulttabs_test {

// Builds the QApplication that the widgets of these tests need. The temporary folder is a static,
// so the lambda can use it without a capture and the folder stays on disk until the process ends;
// XDG_DATA_HOME set to it keeps user data of the run out of the real home folder.
QApplication *application()
{
    static QTemporaryDir home;
    return &ktest::application<QApplication>("taxreform_resulttabs_tests",
                                             [] { qputenv("XDG_DATA_HOME", QFile::encodeName(home.path())); });
}

// The shared two-unit Beijing conversion.
using ktaxreform::addRow;
using ktaxreform::confirmBeijing;
using ktaxreform::dbTable;
inline QString conversionFolders() { return ktaxreform::beijingConversionFolders(); }

// Gives one display text per model column. Columns the view hides and cells a span covers are in
// the list too, and a cell without data gives an empty string, so comparing a whole list also
// checks the column count.
QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->data(model->index(row, c)).toString();
    return out;
}

// QJsonObject keeps its keys sorted, so two equal objects give the same bytes whatever order their
// values were inserted in, and the texts can be compared directly.
QByteArray jsonText(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

// The checked-in table JSON; KTR_UPDATE_GOLDEN=1 writes what the tab gives instead, for review.
QByteArray goldenJson(const QString &name, const QJsonObject &actual)
{
    // The path lies in the source tree, so an update run changes the checked-in files themselves.
    // The comparison after a successful update is between the tab's JSON and what was just written
    // from it, and tells nothing new.
    const QString path = QStringLiteral(KTR_SOURCE_DIR "/result/widgettests/golden/") + name;
    QFile file(path);
    if (qgetenv("KTR_UPDATE_GOLDEN") == "1" && file.open(QIODevice::WriteOnly))
        file.write(jsonText(actual));
    // Closing flushes an update and frees the file for reading again; in a normal run the file has
    // not been opened yet and this does nothing.
    file.close();
    // The returned text is no table JSON, so the caller's comparison fails and prints the name of
    // the file it needed.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing golden file ") + name.toUtf8();
    // Parsing and printing again gives the file the same layout as jsonText, so its own white
    // space and key order do not count in the comparison.
    return QJsonDocument::fromJson(file.readAll()).toJson(QJsonDocument::Indented);
}

// One report cell as the report table stores it: a small JSON object packed as compact text into a
// text field. The type decides how the tab reads the text, as a literal, as a fee code of one tax
// side or as an expression, so type and text have to fit together.
QString item(int type, const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"eType", type}, {"nAlign", 0}, {"strFormat", ""}, {"strText", text}})
                                 .toJson(QJsonDocument::Compact));
}

// Describes one field for the model file. Text and string fields are marked unicode, which the
// Chinese contents rely on; the other types, such as integer and double, go without the mark.
QJsonObject field(const char *name, const char *type = "text")
{
    QJsonObject f{{"name", QString::fromLatin1(name)}, {"type", QString::fromLatin1(type)}};
    if (QByteArray(type) == "text" || QByteArray(type) == "string")
        f.insert(QStringLiteral("unicode"), true);
    return f;
}

// Describes a table with its rows. The values of a row must stand in the order of the given
// fields.
QJsonObject table(const char *name, const QJsonArray &fields, const QJsonArray &rows)
{
    // The key field is put before the given ones in the field list but is left out of the column
    // list. A row therefore carries no ID value: for the fields Left and Right it has two values
    // while the table has three fields.
    QJsonArray all{QJsonObject{{"name", "ID"}, {"kind", "key"}}};
    QJsonArray columns;
    for (const QJsonValue &f : fields) {
        all.append(f);
        columns.append(f.toObject().value(QLatin1String("name")));
    }
    return QJsonObject{{"name", QString::fromLatin1(name)}, {"fields", all}, {"columns", columns}, {"rows", rows}};
}

// Wraps the tables in one model with a single database and one binary output, and returns this
// description as JSON text for app.write. The path is relative to the application folder, as in
// "HN/Report.KTB", where handMade later looks for the folder HN.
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
    // The rate cell takes a type but no text: with type 0 the tab works the percentage out from
    // the two amounts, with type 3 it shows "----".
    const auto row = [](const char *xh, const char *mc, int yt, const char *y, int zt, const char *z, int rt, int jt, const char *j) {
        return QJsonArray{item(4, QString::fromUtf8(xh)), item(4, QString::fromUtf8(mc)), item(yt, QString::fromUtf8(y)),
                          item(zt, QString::fromUtf8(z)), item(rt, QString()), item(jt, QString::fromUtf8(j))};
    };
    return table("ZJZC_DBFXB", {field("XH"), field("MC"), field("YYSX"), field("ZZSX"), field("ZJBHL"), field("JXSE")},
                 {row("一", "人工费", 2, "RGF", 1, "RGF", 0, 0, ""), row("二", "材料;费", 1, "CLF", 1, "CLF", 0, 0, "人工费 + CLF * 0.1"),
                  row("三", "税金", 2, "SJ", 1, "XX", 3, 3, "----"), row("四", "合计", 2, "HJ", 1, "HJ", 0, 0, "HJ - ZJF")});
}

// Saves what a tab shows for a look at it, when the run asks for it.
void grabTab(QWidget &tab, const QString &name)
{
    // Without the variable the function returns before it touches the tab. With it, the tab stays
    // resized and shown afterwards, so checks that could depend on the tab's size belong before
    // the call.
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
    // Beside the view, under the same style sheets.
    QTableView probe(view->parentWidget());
    // Padding and fonts of the style sheet count in a column's content width. The probe gets no
    // spans and no hidden columns, so it measures each column by its own cells and header.
    probe.setStyleSheet(view->styleSheet());
    probe.setModel(view->model());
    probe.resizeColumnsToContents();
    QList<int> widths;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        widths << probe.columnWidth(c) + 20;
    return widths;
}

// A hidden column reports width 0, so a comparison with contentWidthsPlus20 makes sense only for a
// view that hides none.
QList<int> widthsOf(QTableView *view)
{
    QList<int> widths;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        widths << view->columnWidth(c);
    return widths;
}

// Model column numbers in rising order, which is the order the expected lists have to use.
QList<int> hiddenColumns(QTableView *view)
{
    QList<int> hidden;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->isColumnHidden(c))
            hidden << c;
    return hidden;
}

// The spans of the view as "row,column,rows,columns", each once at its top-left cell.
QStringList spans(QTableView *view)
{
    QStringList out;
    // Rectangles already reported, with x as the column and y as the row. They are needed because
    // a view gives the span's size for covered cells as well, not just for the top-left one.
    QList<QRect> seen;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            // Going row by row and left to right, the first cell met of a span is its top-left
            // one. A heading over columns 2 to 4 of row 0 is kept as the rectangle 2,0 of size 3 x
            // 1 and listed as "0,2,1,3"; columns 3 and 4 are then found inside it and skipped.
            bool covered = false;
            for (const QRect &rect : qAsConst(seen))
                covered = covered || rect.contains(c, r);
            if (covered || (view->rowSpan(r, c) == 1 && view->columnSpan(r, c) == 1))
                continue;
            seen << QRect(c, r, view->columnSpan(r, c), view->rowSpan(r, c));
            out << QStringLiteral("%1,%2,%3,%4").arg(r).arg(c).arg(view->rowSpan(r, c)).arg(view->columnSpan(r, c));
        }
    return out;
}

// Gives each test its own temporary application folder and owns the projects the test makes. The
// tests hold plain pointers into that list, which stay good until TearDown. Tabs are locals of the
// test bodies, so they are gone before the projects they show are cleared.
class TaxReformResultTabsUi : public ::testing::Test {
protected:
    // One application serves the whole suite; it has to exist before the first widget is made.
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        // The application folder is static state of YGZProject, shared by the whole process, which
        // is why TearDown sets it back to an empty string.
        YGZProject::setApplicationFolder(app.path());
    }
    void TearDown() override
    {
        // The map is global, so a province left here would reach the next test in the same
        // process. Removing a key that was not inserted does nothing, which is the case for tests
        // with hand-made projects only.
        g_mapProjCity.remove(QStringLiteral("bj"));
        g_mapProjCity.remove(QStringLiteral("cq"));
        for (auto &p : projects)
            p->clear();
        // The projects go while the temporary folder with their files still exists; the folder is
        // a member of the fixture and is removed after TearDown.
        projects.clear();
        YGZProject::setApplicationFolder(QString());
    }
    // The kit's two-unit file converted for the province through the whole road.
    YGZProject *converted(const QString &province)
    {
        // The folders are written once per test although the case loop comes here for every
        // province, because the application folder belongs to the fixture object. The checks are
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT.
        if (!written) {
            EXPECT_TRUE(app.write(conversionFolders())) << app.error().toStdString();
            EXPECT_TRUE(app.addLedgerTally({QStringLiteral("Beijing")})) << app.error().toStdString();
            EXPECT_TRUE(app.write(modelFile(QStringLiteral("Beijing/Report.KTB"), {compositionReport()})));
            written = true;
        }
        // 重庆 converts the kit's Chongqing sample, every other province the Beijing one.
        const bool chongqing = province == QStringLiteral("重庆");
        // Both keys get the case's province, so the Beijing sample can be converted as 广东 or 湖北.
        // Inserting replaces the province of the case before.
        g_mapProjCity.insert(QStringLiteral("bj"), province);
        g_mapProjCity.insert(QStringLiteral("cq"), province);
        // The list holds pointers to the projects, so a project handed out earlier keeps its
        // address when the list grows.
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *project = projects.back().get();
        project->setFiles({chongqing ? QStringLiteral(KTR_FIXTURE_DIR "/taxreform/chongqing.KCE5") : app.path() + QStringLiteral("/bj2.KCE5")});
        // The order counts from here on: the work folder has to exist before the file is taken
        // apart, the file's rows have to be in the model before the choices are confirmed on it,
        // and the unit projects are calculated from the confirmed model.
        project->prepareWorkFolder();
        YFileHandler handler(project);
        handler.handleFiles(project->files());
        if (chongqing)
            ktaxreform::confirmChongqing(project->ygzModel());
        else
            confirmBeijing(project->ygzModel());
        YProjectHandler units(project->ygzModel());
        units.setProject(project);
        units.calcUnitProjects();
        return project;
    }
    // Makes a project without reading a project file: the test puts the rows it needs into the
    // model itself. The province sets the layout rules under test, the folder tells which
    // configuration is loaded, and the area is what the totals are divided by.
    YGZProject *handMade(const QString &province, const QString &folder, double area)
    {
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *project = projects.back().get();
        // No such file is written; the name gives the project a file to base its work folder on,
        // and nothing here opens it.
        project->setFiles({app.path() + QStringLiteral("/none.KCE5")});
        project->prepareWorkFolder();
        const QVariantMap info{{"FloorArea", area}, {"ProjectName", "工程"}, {"Province", province}, {"ProvinceConfigFolder", folder}};
        const KTBTable infos = dbTable(project->ygzModel(), "ProjectInfo");
        // A row is added only to an empty table, so there is no second project row beside an
        // existing one. The values are then set on row 0 in both cases.
        if (infos.recordCount() == 0)
            addRow(project->ygzModel(), "ProjectInfo", info);
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            infos.records(0).setValue(it.key(), it.value());
        // A test that wrote no model files for the province has no such folder yet; for an
        // existing folder the call changes nothing. Files meant for the folder must be written
        // before handMade, because the next line loads them.
        QDir().mkpath(app.path() + QLatin1Char('/') + folder);
        project->loadProvinceConfig(app.path() + QLatin1Char('/') + folder + QLatin1Char('/'));
        return project;
    }
    ktaxreform::ApplicationFolder app;
    std::vector<std::unique_ptr<YGZProject>> projects;
    // Set once converted has written the conversion folders into this test's application folder.
    bool written = false;
};

// The text of every cell of a model's row.
QStringList cells(QTableView *view, int row) { return rowTexts(view->model(), row); }

// Adds one fee-summary line of a unit. Rate type 0 is the business-tax side and 1 the VAT side;
// the code is what the report cells refer to, and the amount is the unit's total, not yet divided
// by the area.
void addSummary(const KTBModel &model, int node, int rateType, const char *code, double amount)
{
    addRow(model, "Summary", {{"BidNodeID", node}, {"RateType", rateType}, {"CostCode", code}, {"Amount", amount}});
}

// A table-macro value added to the file the road wrote for the unit, as the macro tool writes it
// (GBK, CR LF).
void appendMacro(YGZProject *project, int unit, const QString &line)
{
    QFile file(project->value(unit));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << project->value(unit).toStdString();
    // Opening for reading and writing keeps the contents, and reading to the end leaves the
    // position there, so the later write appends and does not overwrite.
    const QByteArray old = file.readAll();
    QByteArray bytes;
    if (!old.contains("[Summary]"))
        bytes += "[Summary]\r\n";
    if (!old.isEmpty() && !old.endsWith('\n'))
        bytes += "\r\n";
    // The line and its ending are encoded together, as the file holds GBK bytes and not UTF-8; the
    // Chinese macro name would not be found under another encoding.
    bytes += kgbk::encode(line + QStringLiteral("\r\n"));
    file.write(bytes);
}

// The remark table of 河南 and 黑龙江: its first field, the key, is left out.
QJsonObject remarkTable()
{
    return table("GCXXBZ", {field("Left"), field("Right")},
                 QJsonArray() << QJsonValue(QJsonArray{"说明一", "按规定计取"}) << QJsonValue(QJsonArray{"说明二", "另行计算"}));
}

// The configured rate columns of the project-information tab. A has a width of its own and B has
// null there, so one table covers both cases: the column of A becomes 120 wide and that of B keeps
// its content width.
QJsonObject rateNames()
{
    return table("RateNameDict", {field("Code"), field("Name"), field("Width", "integer")},
                 QJsonArray() << QJsonValue(QJsonArray{"A", "安全文明施工费", 120}) << QJsonValue(QJsonArray{"B", "企业管理费", QJsonValue()}));
}

// Returns the rates by trade and appends three further tables to the given array, which must not
// be null. Trade 10 with A = 2 and B = 8 is what shows as "2.00%" and "8.00%"; 广东 and 河北 show the
// other set, "房屋建筑" with 3.50%.
QJsonObject tradeTables(QJsonArray *more)
{
    more->append(table("TradeSummaryDict", {field("TradeSummaryID", "integer"), field("Description")},
                       QJsonArray() << QJsonValue(QJsonArray{10, "建筑工程"}) << QJsonValue(QJsonArray{20, "装饰工程"})));
    more->append(table("GCXXTrade", {field("GCXXTradeID", "integer"), field("Description")},
                       QJsonArray() << QJsonValue(QJsonArray{1, "房屋建筑"})));
    // This trade has a value for A but none for B, which gives the empty last cell in the rows of
    // 广东 and 河北. The row is appended with << because braces around a single QJsonArray may be
    // taken as a copy of it, which would lose one level.
    more->append(table("GCXXRate", {field("GCXXTradeID", "integer"), field("RateCode"), field("Value", "double")},
                       QJsonArray() << QJsonValue(QJsonArray{1, "A", 3.5})));
    return table("TradeRate", {field("TradeID", "integer"), field("RateCode"), field("RateZZS", "double")},
                 QJsonArray() << QJsonValue(QJsonArray{10, "A", 2}) << QJsonValue(QJsonArray{10, "B", 8}) << QJsonValue(QJsonArray{20, "B", 6}));
}

// Converted by the whole road, one case per province. The kit carries fee templates for 北京 and
// 重庆 only, so for the others the case gives the province folder (report, regional special model)
// and the fee-summary lines and material rows that folder's templates would have given; the
// road's own macro files get one Chinese table macro.
TEST_F(TaxReformResultTabsUi, ConvertedProjectsPerProvince)
{
    // The width checks below compare measured Chinese texts, so the test stops here when they
    // could not be measured properly.
    ASSERT_TRUE(hasChineseFont()) << "no Chinese font: install the packages of make deps";
    QJsonArray trade;
    const QJsonObject tradeRate = tradeTables(&trade);
    QJsonArray regional{rateNames(), tradeRate};
    for (const QJsonValue &t : trade)
        regional.append(t);
    // Files for the five provinces whose cases name a folder. They are written before the loop
    // over the cases, which loads them after each conversion.
    for (const char *folder : {"GD", "HB", "YN", "HUB", "HLJ"}) {
        QJsonArray report{compositionReport()};
        if (QByteArray(folder) == "HLJ")
            report.append(remarkTable());
        ASSERT_TRUE(app.write(modelFile(QStringLiteral("%1/Report.KTB").arg(QLatin1String(folder)), report))) << app.error().toStdString();
        ASSERT_TRUE(app.write(modelFile(QStringLiteral("%1/RegionalSpecial.KTB").arg(QLatin1String(folder)), regional)))
            << app.error().toStdString();
    }
    const struct {
        const char *province;
        const char *folder; // nullptr: the road's own folder
        const char *golden;
        // Header and body together: the configured report gives 6, two header rows and its four
        // lines, while the layouts of 北京 and 重庆 give 23 and 36.
        int compositionRows;
        QList<int> compositionRow; // a row and what it shows
        QStringList compositionTexts;
        QStringList materialTexts; // first body row of the input-tax tab
        const char *tableName;
        QList<int> gcxxHidden;
        QStringList gcxxSpans;
        // The first two cells are not compared, as these columns show the base information of the
        // project and not the trade.
        QStringList gcxxRow1;
    } cases[] = {
        // Materials of both units over 500 m2: business tax 2 x (2500 + 300) / 500 = 11.20; VAT
        // the fee file's, deductible steel without its 17 % and the non-deductible cement with its
        // tax, 2 x (2500 / 1.17 + 300) / 500 = 9.747 (9.75); -1.453 / 11.20 = -12.97 %; the input
        // tax taken off, 2 x (2500 - 2500 / 1.17) / 500 = 1.45.
        {"北京", nullptr, "beijing", 23, {4}, {"2", "    材料费", "11.20", "9.75", "-1.45", "-12.97%", "1.45"},
         {"1", "水泥", "600.00", "530.97", "69.03", "0.14"}, "不可抵扣进税项分析表", {}, {},
         {"", "", " 建筑工程", "0.00%", "0.00%", "24.00%"}},
        // The kit's Chongqing sample: each unit's bills are labour 900, materials 2250 + 1130 and
        // machines 1053 at the adjusted budget rates, overhead 70, profit 40 and the price
        // difference 467 to the market amounts, 5910; the VAT side the same, 2 x 5910 / 500 =
        // 23.64 (its input tax shows in the price-difference rows). Not deductible: the sand,
        // 2 x 1130 with its 3 % and 2260 / 1.03 = 2194.17 without, 65.83, 0.13 per m2. The page's
        // 一类 in 市、区 gives 建筑工程 an overhead rate of 8 %.
        {"重庆", nullptr, "chongqing", 36, {2}, {"一", " 分部分项工程费", "23.64", "23.64", "0.00", "0.00%", "----"},
         {"1", "砂", "2260.00", "2194.17", "65.83", "0.13"}, "不可抵扣进税项分析表", {3, 5}, {},
         {"", "", " 建筑工程", "", "8.00%", ""}},
        {"广东", "GD", "guangdong", 6, {3}, {"二", "材料  费", "----", "8.00", "----", "----", "1.00"},
         {"1", "钢筋", "500.00", "300.00", "200.00", "0.40"}, "不可抵扣进税项分析表", {}, {},
         {"", "", "  房屋建筑", "3.50%", ""}},
        {"河北", "HB", "hebei", 6, {4}, {"三", "税金", "0.48", "1.08", "0.60", "----", "----"},
         {"1", "钢筋", "500.00", "300.00", "200.00", "0.40"}, "不可抵扣进税项分析表", {}, {},
         {"", "", "  房屋建筑", "3.50%", ""}},
        {"云南", "YN", "yunnan", 6, {5}, {"四", "合计", "28.00", "13.08", "-14.92", "-53.29%", "14.92"},
         {"1", "钢筋", "1000.00", "17%", "170.00", "0.34"}, "不可抵扣进税项分析表", {4, 5}, {"3,0,1,4"},
         {"", "", " 建筑工程", "0.00%", "", ""}},
        {"湖北", "HUB", "hubei", 6, {2}, {"一", "人工费", "4.00", "4.00", "0.00", "0.00%", "0.00"},
         {"1", "钢筋", "500.00", "0.9000", "450.00", "0.90"}, "甲供材料除税分析表", {}, {},
         {"", "", "  建筑工程", "2.00%", "8.00%"}},
        {"黑龙江", "HLJ", "heilongjiang", 6, {3}, {"二", "材料  费", "----", "8.00", "----", "----", "-8.00"},
         {"1", "钢筋", "103.00", "100.00", "3.00", "0.01"}, "不可抵扣进税项分析表", {}, {"3,1,1,4", "4,1,1,4"},
         {"", "", "  建筑工程", "2.00%", "8.00%"}},
    };
    for (const auto &c : cases) {
        const QString province = QString::fromUtf8(c.province);
        YGZProject *project = converted(province);
        ASSERT_EQ(project->province(), province);
        if (c.folder) {
            // The configuration is replaced after the conversion, so the conversion itself ran
            // without these files and just the tabs see them.
            project->loadProvinceConfig(app.path() + QLatin1Char('/') + QLatin1String(c.folder) + QLatin1Char('/'));
            const KTBModel model = project->ygzModel();
            // The conversion's own material rows go, so that the steel added below is the first
            // body row of the input-tax tab.
            dbTable(model, "InputAnalysisNoDeductible").clear();
            // Amounts chosen to suit each province's rule, over 500 m2. 广东 and 河北: 500 - 300 =
            // 200, 0.40 per m2. 云南: 1000 x 17 % = 170, 0.34. 湖北: 500 x 0.9 = 450, 0.90. 黑龙江 splits
            // 103 into 100 and a tax of 3, and 3 / 500 = 0.006 shows as 0.01; its added amount of
            // 300 does not appear.
            const double sales = province == QStringLiteral("黑龙江") ? 103 : province == QStringLiteral("云南") ? 0 : 500;
            const double added = province == QStringLiteral("云南") ? 1000 : 300;
            const double rate = province == QStringLiteral("云南") ? 0.17 : 0.9;
            addRow(model, "InputAnalysisNoDeductible", {{"Description", "钢筋"}, {"Amount_Sales", sales}, {"Amount_Added", added}, {"Rate", rate}});
            for (int unit : {1, 2}) {
                // The business-tax side, the same for both units. In 云南 the total is 2 x 7000 /
                // 500 = 28.00; in 河北 the tax line is 2 x 119.35 / 500 = 0.4774, shown as 0.48.
                for (const auto &line : std::initializer_list<std::pair<const char *, double>>{
                         {"RGF", 1000}, {"CLF", 2500}, {"ZJF", 3500}, {"SJ", 119.35}, {"HJ", 7000}})
                    addSummary(model, unit, 0, line.first, line.second);
                // The VAT side. In 云南 the total is 2 x 3270 / 500 = 13.08, so the change is
                // -14.92, or -53.29 % of 28.00. The input tax of 广东 takes 50 from the macro added
                // below and a tenth of this 2000: 50 + 200 = 250 per unit, 2 x 250 / 500 = 1.00.
                for (const auto &line : std::initializer_list<std::pair<const char *, double>>{
                         {"RGF", 1000}, {"CLF", 2000}, {"ZJF", 3000}, {"XX", 270}, {"HJ", 3270}})
                    addSummary(model, unit, 1, line.first, line.second);
                // The road of 湖北 and 黑龙江 writes no macro file; their input tax is no expression.
                if (!project->value(unit).isEmpty())
                    appendMacro(project, unit, QStringLiteral("人工费=50"));
            }
            // Rows for the project-trade table of the configured blocks.
            addRow(model, "BaseInfo", {{"title", "工程名称"}, {"Content", "北京示例工程"}});
        }

        TabGCXX info;
        info.setProject(project);
        // The tester checks the model as it stands when the tester is made, so it comes after
        // setProject; a broken row, column or parent rule ends the run at once.
        QAbstractItemModelTester infoTester(info.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(hiddenColumns(info.tableView()), c.gcxxHidden) << c.province;
        EXPECT_EQ(spans(info.tableView()), c.gcxxSpans) << c.province;
        // The row is cut to the length of the expected list first, so columns beyond it do not
        // count here.
        EXPECT_EQ(cells(info.tableView(), 1).mid(0, c.gcxxRow1.size()).mid(2), c.gcxxRow1.mid(2)) << c.province;

        TabZJZC composition;
        composition.setProject(project);
        QTableView *zjzc = composition.tableView();
        QAbstractItemModelTester compositionTester(zjzc->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // An ASSERT, because the next check reads a body row that must exist.
        ASSERT_EQ(zjzc->model()->rowCount(), c.compositionRows) << c.province;
        EXPECT_EQ(cells(zjzc, c.compositionRow.at(0)), c.compositionTexts) << c.province;
        EXPECT_EQ(widthsOf(zjzc), contentWidthsPlus20(zjzc)) << c.province;
        QJsonObject compositionJson;
        composition.toJson(compositionJson);
        EXPECT_EQ(compositionJson.value(QLatin1String("columnCount")).toInt(), 7);
        // goldenJson gets the tab's JSON as well, since it writes it to the file in an update run.
        // Each province has a file of its own.
        EXPECT_EQ(jsonText(compositionJson), goldenJson(QStringLiteral("zjzc-%1.json").arg(QLatin1String(c.golden)), compositionJson))
            << c.province;

        TabBKDK input;
        input.setProject(project);
        QTableView *bkdk = input.tableView();
        QAbstractItemModelTester inputTester(bkdk->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Rows 0 and 1 are the header, so row 2 is the first material.
        EXPECT_EQ(cells(bkdk, 2), c.materialTexts) << c.province;
        QJsonObject inputJson;
        input.toJson(inputJson);
        EXPECT_EQ(inputJson.value(QLatin1String("tableName")).toString(), QString::fromUtf8(c.tableName));
        EXPECT_EQ(jsonText(inputJson), goldenJson(QStringLiteral("bkdk-%1.json").arg(QLatin1String(c.golden)), inputJson)) << c.province;

        // The pictures come last because taking them resizes and shows the tabs.
        grabTab(info, QStringLiteral("gcxx-%1").arg(QLatin1String(c.golden)));
        grabTab(composition, QStringLiteral("zjzc-%1").arg(QLatin1String(c.golden)));
        grabTab(input, QStringLiteral("bkdk-%1").arg(QLatin1String(c.golden)));
    }
}

// 北京 by hand, then 重庆 and a province without a report on the same tab: each shows only its
// own layout; area 0 leaves the totals undivided; the view's spans and widths.
TEST_F(TaxReformResultTabsUi, CompositionLayoutsFollowEachProject)
{
    ASSERT_TRUE(hasChineseFont()) << "no Chinese font: install the packages of make deps";
    YGZProject *bj = handMade(QStringLiteral("北京"), QStringLiteral("BJ"), 0);
    const KTBModel model = bj->ygzModel();
    // The same node on both sides: 900 - 1000 = -100, and -100 / 1000 = -10.00 %. With area 0 the
    // amounts appear as they are.
    addRow(model, "SalesTax", {{"BidNodeID", 100}, {"Amount_Fbfx", 1000}, {"MaterialAmount_Fbfx", 300}});
    addRow(model, "AddedTax", {{"BidNodeID", 100}, {"Amount_Fbfx", 900}, {"MaterialAmount_Fbfx", 200}});
    // One tab for the three projects, with the view fetched once: rows, spans or widths left over
    // from the project before would show up in the later checks.
    TabZJZC tab;
    QTableView *view = tab.tableView();
    tab.setProject(bj);
    ASSERT_EQ(view->model()->rowCount(), 23);
    // No bid node but the project: no input-tax list, "----" in its rows too.
    EXPECT_EQ(cells(view, 2), (QStringList{"一", "  分部分项工程费", "1000.00", "900.00", "-100.00", "-10.00%", "----"}));
    EXPECT_EQ(cells(view, 4).at(6), QStringLiteral("----"));
    // Two header rows: columns 0, 1, 5 and 6 run through both, and one heading stands over columns
    // 2 to 4.
    EXPECT_EQ(spans(view), (QStringList{"0,0,2,1", "0,1,2,1", "0,2,1,3", "0,5,2,1", "0,6,2,1"}));
    EXPECT_EQ(view->model()->data(view->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(60, 157, 246));
    EXPECT_EQ(view->model()->data(view->model()->index(4, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(widthsOf(view), contentWidthsPlus20(view));
    QJsonObject json;
    tab.toJson(json);
    EXPECT_EQ(json.value(QLatin1String("tableName")).toString(), QStringLiteral("造价与费用组成增减分析表"));
    EXPECT_EQ(json.value(QLatin1String("headerRow")).toInt(), 2);
    EXPECT_EQ(json.value(QLatin1String("columnCount")).toInt(), 7);

    YGZProject *cq = handMade(QStringLiteral("重庆"), QStringLiteral("CQ"), 10);
    addRow(cq->ygzModel(), "SalesTax", {{"BidNodeID", 100}, {"Amount", 100}});
    // Divided by the area of 10 these give 11.00 against 10.00 in the last row, a rise of 1.00 or
    // 10.00 %. SUM_Amount 50 gives 5.00 in the row 合计, which has no business-tax counterpart, so
    // its difference and rate are "----".
    addRow(cq->ygzModel(), "AddedTax", {{"BidNodeID", 100}, {"Amount", 110}, {"SUM_Amount", 50}});
    tab.setProject(cq);
    ASSERT_EQ(view->model()->rowCount(), 36);
    EXPECT_EQ(cells(view, 31), (QStringList{"五", " 合计", "----", "5.00", "----", "----", "----"}));
    EXPECT_EQ(cells(view, 35), (QStringList{"九", " 工程造价", "10.00", "11.00", "1.00", "10.00%", "----"}));
    EXPECT_EQ(widthsOf(view), contentWidthsPlus20(view));
    grabTab(tab, QStringLiteral("zjzc-hand-chongqing"));

    YGZProject *none = handMade(QStringLiteral("河北"), QStringLiteral("NoReport"), 10);
    tab.setProject(none);
    // The folder exists but holds no report, so nothing follows the two header rows, and the 36
    // rows of 重庆 are gone.
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(spans(view), (QStringList{"0,0,2,1", "0,1,2,1", "0,2,1,3", "0,5,2,1", "0,6,2,1"}));
}

// The demonstration table of a province folder, then a project of its own again.
TEST_F(TaxReformResultTabsUi, DemonstrationTablesOfTheNewTabs)
{
    // Written before the project is made, since handMade loads the folder. The tables have fewer
    // columns than the tabs, so just the leading cells are compared below.
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("Demo/Data.KTB"),
                                    {table("ZJZC", {field("A"), field("B"), field("C")}, QJsonArray() << QJsonValue(QJsonArray{"一", "示例", "1.00"})),
                                     table("InputAnalysis", {field("A"), field("B")}, QJsonArray() << QJsonValue(QJsonArray{"1", "钢筋"}))})))
        << app.error().toStdString();
    YGZProject *demo = handMade(QStringLiteral("北京"), QStringLiteral("Demo"), 10);
    YGZProject *own = handMade(QStringLiteral("河北"), QStringLiteral("Own"), 10);
    // The one material gives 10 - 5 = 5.00 and, over the area of 10, 0.50. These are also the
    // figures of the sum row, because there is no other material.
    addRow(own->ygzModel(), "InputAnalysisNoDeductible", {{"Description", "钢筋"}, {"Amount_Sales", 10}, {"Amount_Added", 5}});
    TabZJZC composition;
    TabBKDK input;
    TabGCXX info;
    composition.setProject(demo);
    input.setProject(demo);
    info.setProject(demo);
    // Two header rows of the tab itself and the single demonstration row under them.
    ASSERT_EQ(composition.tableView()->model()->rowCount(), 3);
    EXPECT_EQ(cells(composition.tableView(), 2).mid(0, 3), (QStringList{"一", "示例", "1.00"}));
    EXPECT_EQ(cells(composition.tableView(), 0).at(2), QStringLiteral("平方米造价（元/m2）"));
    ASSERT_EQ(input.tableView()->model()->rowCount(), 3);
    EXPECT_EQ(cells(input.tableView(), 2).mid(0, 2), (QStringList{"1", "钢筋"}));
    const int columns = info.model()->columnCount();
    // The file has no table for the project-information tab, which hides its last four columns for
    // the demonstration project. The numbers are counted from the model's width, so they hold for
    // another column count too.
    EXPECT_EQ(hiddenColumns(info.tableView()), (QList<int>{columns - 4, columns - 3, columns - 2, columns - 1}));

    // The same tabs go back to an ordinary project, so the demonstration rows and the hidden
    // columns must not stay.
    composition.setProject(own);
    input.setProject(own);
    info.setProject(own);
    EXPECT_EQ(composition.tableView()->model()->rowCount(), 2);
    // Two header rows, the material and the sum row.
    ASSERT_EQ(input.tableView()->model()->rowCount(), 4);
    EXPECT_EQ(cells(input.tableView(), 3), (QStringList{"", "合计", "----", "----", "5.00", "0.50"}));
    EXPECT_TRUE(hiddenColumns(info.tableView()).isEmpty());
}

// The header layouts of the input-tax tab per province, each replacing the one before.
TEST_F(TaxReformResultTabsUi, NonDeductibleSpansPerProvince)
{
    // 火星 is no province and has to get the same layout as 河北. 新疆 and 云南 share a layout too, but 云南
    // has area 0 and is expected to show just the two header rows although its model holds a
    // material row.
    const struct {
        const char *province;
        double area;
        int rows;
        QStringList spans;
        QStringList header0;
    } cases[] = {
        {"甘肃", 10, 4, {"0,0,2,1", "0,1,2,1", "0,2,2,1", "0,3,2,1"},
         {"序号", "名称", "增值税下材料费合计", "增值税率", "不可抵扣进项税", "不可抵扣进项税平米指标"}},
        {"河北", 10, 4, {"0,0,2,1", "0,1,2,1", "0,2,1,2", "0,4,1,2"},
         {"序号", "名称", "材料费合价（元）", "材料费合价（元）", "不可抵扣进项税", "不可抵扣进项税"}},
        {"新疆", 10, 4, {"0,0,2,1", "0,1,2,1", "0,2,2,1", "0,3,2,1", "0,4,1,2"},
         {"序号", "名称", "增值税下材料费合计", "增值税率", "进项税", "进项税"}},
        {"火星", 10, 4, {"0,0,2,1", "0,1,2,1", "0,2,1,2", "0,4,1,2"},
         {"序号", "名称", "材料费合价（元）", "材料费合价（元）", "不可抵扣进项税", "不可抵扣进项税"}},
        {"云南", 0, 2, {"0,0,2,1", "0,1,2,1", "0,2,2,1", "0,3,2,1", "0,4,1,2"},
         {"序号", "名称", "增值税下材料费合计", "增值税率", "进项税", "进项税"}},
    };
    TabBKDK tab;
    QTableView *view = tab.tableView();
    // Before a project is set the tab already has the layout that 河北 and the unknown province get.
    EXPECT_EQ(spans(view), (QStringList{"0,0,2,1", "0,1,2,1", "0,2,1,2", "0,4,1,2"}));
    for (const auto &c : cases) {
        YGZProject *project = handMade(QString::fromUtf8(c.province), QStringLiteral("P"), c.area);
        addRow(project->ygzModel(), "InputAnalysisNoDeductible", {{"Description", "钢筋"}, {"Amount_Sales", 100}, {"Rate", 0.13}});
        tab.setProject(project);
        // Made anew in each pass, after the project is set, and gone before the next project
        // replaces the model's contents.
        QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(view->model()->rowCount(), c.rows) << c.province;
        EXPECT_EQ(spans(view), c.spans) << c.province;
        EXPECT_EQ(cells(view, 0), c.header0) << c.province;
        EXPECT_EQ(view->model()->data(view->model()->index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(60, 157, 246));
        // With area 0 there is no body row, and the index of row 2 would be invalid.
        if (c.rows > 2)
            EXPECT_EQ(view->model()->data(view->model()->index(2, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        if (QByteArray(c.province) == "甘肃")
            grabTab(tab, QStringLiteral("bkdk-hand-gansu"));
    }
}

// The project-information tab per province: remark rows, the note row, hidden columns, widths
// and spans, each project starting from a plain table.
TEST_F(TaxReformResultTabsUi, ProjectInformationLayoutsPerProvince)
{
    ASSERT_TRUE(hasChineseFont()) << "no Chinese font: install the packages of make deps";
    QJsonArray trade;
    // tradeTables fills the array trade while this list is being built, so the loop that copies it
    // has to come after.
    QJsonArray regional{rateNames(), tradeTables(&trade)};
    for (const QJsonValue &t : trade)
        regional.append(t);
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("HN/Report.KTB"), {remarkTable()}))) << app.error().toStdString();
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("HN/RegionalSpecial.KTB"), regional))) << app.error().toStdString();
    // 山东 gets the regional tables but no report, so it shows configured rate columns without
    // remark rows.
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("SD/RegionalSpecial.KTB"), regional))) << app.error().toStdString();
    // Gives a project one parent node and one unit. The unit's TradeSummaryID 10 leads to the
    // configured rates 2 and 8, and its NormTradeID 1 to the TempRate row with 1.5 and 8, which is
    // the source that shows in 北京.
    const auto nodes = [](const KTBModel &model) {
        addRow(model, "BidNode", {{"BidNodeID", 1}, {"NodeType", 1}, {"NormTradeName", "单项"}});
        addRow(model, "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}, {"NormTradeName", "建筑"}, {"NormTradeID", 1}, {"JFJS", 1},
                                  {"TradeSummaryID", 10}, {"TradeSummaryDesc", "建筑工程"}, {"GLFRate", "8"}, {"DBID", 1}});
        addRow(model, "BaseInfo", {{"title", "工程名称"}, {"Content", "示例"}});
        addRow(model, "TempRate", {{"NormTradeID", 1}, {"AQWMSGFFL", "1.5"}, {"QYGLFFL", "8"}});
    };
    TabGCXX tab;
    QTableView *view = tab.tableView();
    // A tab without a project has a single row and six columns.
    EXPECT_EQ(tab.model()->rowCount(), 1);
    EXPECT_EQ(tab.model()->columnCount(), 6);

    YGZProject *hn = handMade(QStringLiteral("河南"), QStringLiteral("HN"), 10);
    nodes(hn->ygzModel());
    // The same project is set twice: the second time must replace the remarks and their spans, not
    // add them once more, so the count of 4 holds in both passes.
    for (int pass = 0; pass < 2; ++pass) {
        tab.setProject(hn);
        QAbstractItemModelTester tester(tab.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Base information and the configured rates (header and one trade), then two remarks.
        ASSERT_EQ(tab.model()->rowCount(), 4) << pass;
        // Three fixed columns and the two configured rates make five, against the six of the plain
        // table.
        EXPECT_EQ(cells(view, 0), (QStringList{"  工程名称", "  示例", "", "安全文明施工费", "企业管理费"}));
        EXPECT_EQ(cells(view, 1), (QStringList{"", "", "  建筑工程", "2.00%", "8.00%"}));
        EXPECT_EQ(cells(view, 2).mid(0, 2), (QStringList{"说明一", "按规定计取"}));
        EXPECT_EQ(tab.model()->data(tab.model()->index(3, 1), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        EXPECT_EQ(tab.model()->data(tab.model()->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(235, 245, 255));
        // The trade columns are filled but not shown in 河南. The remark spans still start at column
        // 1 and reach over the hidden ones to column 4.
        EXPECT_EQ(hiddenColumns(view), (QList<int>{2, 3, 4}));
        EXPECT_EQ(spans(view), (QStringList{"2,1,1,4", "3,1,1,4"}));
        EXPECT_EQ(view->columnWidth(1), 500);
    }
    grabTab(tab, QStringLiteral("gcxx-hand-henan"));

    YGZProject *sd = handMade(QStringLiteral("山东"), QStringLiteral("SD"), 10);
    nodes(sd->ygzModel());
    tab.setProject(sd);
    ASSERT_EQ(tab.model()->rowCount(), 2);
    // The configured width of the first rate column; the others keep their content widths.
    EXPECT_EQ(view->columnWidth(3), 120);
    // Here the plain content width is expected, without the 20 added elsewhere, so the test
    // measures with a probe of its own.
    QTableView probe(&tab);
    probe.setStyleSheet(view->styleSheet());
    probe.setModel(tab.model());
    probe.resizeColumnsToContents();
    EXPECT_EQ(view->columnWidth(4), probe.columnWidth(4));
    // The hidden columns and the remark spans of 河南 must not stay for 山东, which follows on the
    // same view.
    EXPECT_TRUE(hiddenColumns(view).isEmpty());
    EXPECT_TRUE(spans(view).isEmpty());

    YGZProject *yn = handMade(QStringLiteral("云南"), QStringLiteral("YN"), 10);
    nodes(yn->ygzModel());
    tab.setProject(yn);
    ASSERT_EQ(tab.model()->rowCount(), 3);
    EXPECT_EQ(cells(view, 2).at(0), QStringLiteral("注：若原工程没有计取机械费调差，会按照计价规范为营业税模式计取该项费用。"));
    EXPECT_EQ(tab.model()->data(tab.model()->index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // The note takes the four columns that stay visible, 0 to 3; the last two are hidden, and the
    // visible ones have fixed widths.
    EXPECT_EQ(spans(view), (QStringList{"2,0,1,4"}));
    EXPECT_EQ(hiddenColumns(view), (QList<int>{4, 5}));
    EXPECT_EQ((QList<int>{view->columnWidth(0), view->columnWidth(1), view->columnWidth(2), view->columnWidth(3)}),
              (QList<int>{111, 200, 173, 193}));

    YGZProject *bj = handMade(QStringLiteral("北京"), QStringLiteral("BJ"), 10);
    nodes(bj->ygzModel());
    tab.setProject(bj);
    ASSERT_EQ(tab.model()->rowCount(), 2);
    EXPECT_EQ(cells(view, 0), (QStringList{"  工程名称", "  示例", "", "安全文明施工费费率", "管理费费率", "利润率"}));
    // The overhead and safety rates come from the TempRate row, 1.5 and 8, and the name is the
    // unit's NormTradeName, where 重庆 below shows the TradeSummaryDesc.
    EXPECT_EQ(cells(view, 1), (QStringList{"", "", " 建筑", "1.50%", "8.00%", "24.00%"}));
    EXPECT_TRUE(hiddenColumns(view).isEmpty());
    EXPECT_TRUE(spans(view).isEmpty());
    // This comparison works because no column is hidden here. It also shows that the fixed widths
    // of 云南 are gone.
    EXPECT_EQ(widthsOf(view), contentWidthsPlus20(view));
    grabTab(tab, QStringLiteral("gcxx-hand-beijing"));

    YGZProject *cq = handMade(QStringLiteral("重庆"), QStringLiteral("CQ"), 10);
    nodes(cq->ygzModel());
    tab.setProject(cq);
    EXPECT_EQ(cells(view, 1), (QStringList{"", "", " 建筑工程", "", "8.00%", ""}));
    // The two columns whose cells are empty in the row above are the ones hidden; the overhead
    // rate between them stays.
    EXPECT_EQ(hiddenColumns(view), (QList<int>{3, 5}));
}

} // namespace taxreformresulttabs_test
