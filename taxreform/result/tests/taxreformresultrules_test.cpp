// The rules of the result tabs without their widgets: the province rules of the non-deductible
// input tax, the report-defined cost composition with its scripted input tax over table macros
// and cost codes, and the rate blocks of the project information.
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include "result/tabbkdk.h"
#include "result/tabgcxxrate.h"
#include "result/tabzjbf.h"
#include "result/tabzjzc.h"
#include "text/kgbkcodec.h"
#include "ktestsupport.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// GoogleTest finds this overload by the argument's type, so it stands in the global namespace
// beside QString and not in the test namespace. With it, a failed comparison prints readable text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace taxreformresultrules_test {

QApplication *application() { return &ktest::application<QApplication>("taxreform_result_tests"); }

// The database name is fixed to "DB", which both the project's own model and the files built by
// modelFile use.
KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }

// The table is a local handle and the model is passed as const, yet the appended record is seen by
// everything that reads the model later. Fields that are not in the map stay as newRecord() left
// them, which the tests use for absent amounts.
void addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = dbTable(model, table);
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
}

// Builds the text of one report cell in the form ReportItemData reads. In the reports below, type
// 4 carries plain text, 2 and 1 a cost code for the business-tax and the VAT side, 0 an expression
// or nothing special, and 3 a cell that shows "----".
QString item(int type, const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"eType", type}, {"nAlign", 0}, {"strFormat", ""}, {"strText", text}})
                                 .toJson(QJsonDocument::Compact));
}

QJsonObject field(const char *name, const char *type = "text")
{
    QJsonObject f{{"name", QString::fromLatin1(name)}, {"type", QString::fromLatin1(type)}};
    // Wrapping the type in a QByteArray compares characters; comparing the bare pointers with ==
    // would compare addresses. Text fields are marked as unicode because the rows hold Chinese
    // text.
    if (QByteArray(type) == "text" || QByteArray(type) == "string")
        f.insert(QStringLiteral("unicode"), true);
    return f;
}

// Adds a key field "ID" in front but leaves it out of "columns", so each row lists values for the
// given fields alone, in the order of the fields.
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

// A model file of the tables below the application folder.
QString modelFile(const QString &path, const QJsonArray &tables)
{
    // Returns just the description text; nothing exists on disk until a test passes it to
    // app.write(). The path is relative to the application folder and begins with the province
    // folder, as in "GD/Report.KTB".
    const QJsonObject model{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", tables}}}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"models", QJsonObject{{"m", model}}},
                                                       {"outputs", QJsonArray{QJsonObject{{"path", path}, {"model", "m"}, {"format", "binary"}}}}})
                                 .toJson(QJsonDocument::Compact));
}

// Report rows: XH, MC, YYSX, ZZSX, ZJBHL, JXSE as (type, text) items.
struct ReportRow {
    const char *label;
    const char *title;
    int yysType;
    const char *yys;
    int zzsType;
    const char *zzs;
    int rateType;
    int inputType;
    const char *input;
};

// The order of the items in each record must match the field list at the end. The rate item gets
// an empty text because its type alone matters: type 3 marks the rate as not applicable.
QJsonObject zjzcReport(const std::vector<ReportRow> &rows)
{
    QJsonArray records;
    for (const ReportRow &r : rows)
        records.append(QJsonArray{item(4, QString::fromUtf8(r.label)), item(4, QString::fromUtf8(r.title)),
                                  item(r.yysType, QString::fromUtf8(r.yys)), item(r.zzsType, QString::fromUtf8(r.zzs)),
                                  item(r.rateType, QString()), item(r.inputType, QString::fromUtf8(r.input))});
    return table("ZJZC_DBFXB", {field("XH"), field("MC"), field("YYSX"), field("ZZSX"), field("ZJBHL"), field("JXSE")}, records);
}

QStringList rowTexts(const QAbstractItemModel &model, int row)
{
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c)
        out << model.data(model.index(row, c)).toString();
    return out;
}

class TaxReformResultRules : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so that the application is there before any
    // fixture object is created.
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown still runs, so
        // TearDown must cope with an empty project list.
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        YGZProject::setApplicationFolder(app.path());
    }
    void TearDown() override
    {
        // Each project is cleared while the application folder is still set and still on disk; the
        // static folder is reset after that. Objects local to a test body, such as the data
        // sources, are already gone by then, so they do not outlive their project.
        for (auto &p : projects)
            p->clear();
        projects.clear();
        YGZProject::setApplicationFolder(QString());
    }
    // The fixture owns the project and the caller gets a plain pointer that is valid until
    // TearDown. Since the vector holds unique_ptrs, adding a second project does not move the
    // first one, and a test may use both.
    YGZProject *project(const QString &province, const QString &folder, double area)
    {
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *p = projects.back().get();
        p->setFiles({app.path() + QStringLiteral("/none.KCE5")});
        p->prepareWorkFolder();
        const KTBTable infos = dbTable(p->ygzModel(), "ProjectInfo");
        // The settings below are written into record 0, so an empty ProjectInfo table first gets a
        // record of its own.
        if (infos.recordCount() == 0)
            addRow(p->ygzModel(), "ProjectInfo", {});
        const QVariantMap info{{"FloorArea", area}, {"ProjectName", "工程"}, {"Province", province}, {"ProvinceConfigFolder", folder}};
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            infos.records(0).setValue(it.key(), it.value());
        // Creates the folder even when no test file was written to it, so a province without a
        // report is an existing but empty folder. For a folder that already holds a report this
        // changes nothing.
        QDir().mkpath(app.path() + QLatin1Char('/') + folder);
        // Loads whatever the province folder holds at this moment. A test must therefore write its
        // report or regional file before it calls project().
        p->loadProvinceConfig(app.path() + QLatin1Char('/') + folder + QLatin1Char('/'));
        return p;
    }
    // A Henan project of one group and its units 100 and 101, whose cost-change rows evaluate the
    // given expressions in turn; null when the rows' file cannot be written.
    YGZProject *changeRowsOfTwoUnits(std::initializer_list<const char *> expressions)
    {
        QJsonArray rows;
        // Each expression becomes one report row, and its place in the list is its index in the
        // inner vectors that rates() returns. The label and the title are fillers.
        for (const char *expression : expressions)
            rows.append(QJsonArray{item(4, QStringLiteral("1")), item(4, QStringLiteral("x")), item(0, QString::fromLatin1(expression))});
        // ADD_FAILURE with a null return takes the place of ASSERT, which does not compile in a
        // function returning a pointer. Callers check for null before they go on.
        if (!app.write(modelFile(QStringLiteral("HN/Report.KTB"), {table("ZJBF_FXB", {field("XH"), field("MC"), field("DXGC")}, rows)}))) {
            ADD_FAILURE() << app.error().toStdString();
            return nullptr;
        }
        YGZProject *p = project(QStringLiteral("河南"), QStringLiteral("HN"), 10);
        const KTBModel model = p->ygzModel();
        // The group has NodeType 1 and the units NodeType 2 with the group as their PID. The rates
        // then come in the order group, unit 100, unit 101.
        addRow(model, "BidNode", {{"BidNodeID", 10}, {"PID", 1}, {"NodeType", 1}});
        addRow(model, "BidNode", {{"BidNodeID", 100}, {"PID", 10}, {"NodeType", 2}});
        addRow(model, "BidNode", {{"BidNodeID", 101}, {"PID", 10}, {"NodeType", 2}});
        return p;
    }
    // A table-macro file of raw bytes for the unit.
    void macroFile(YGZProject *p, int unit, const QByteArray &bytes)
    {
        // The pointer value and the unit number keep the files of different projects and units
        // apart within one test.
        const QString path = app.path() + QStringLiteral("/macro_%1_%2.txt").arg(quintptr(p)).arg(unit);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The project stores just the path, under the unit's number. The bytes are certain to be
        // on disk once the file object closes at the end of this helper, so the macros may be read
        // only after it returns.
        p->setValue(unit, path);
    }
    // Declared before the projects and so destroyed after them: the folder outlasts every project
    // that points into it.
    ktaxreform::ApplicationFolder app;
    std::vector<std::unique_ptr<YGZProject>> projects;
};

// ---- non-deductible input tax ----

TEST_F(TaxReformResultRules, NonDeductibleRowsFollowTheProvince)
{
    // Each province picks its own formula. 黑龙江 and 河南 take the tax out of the sales amount: 103 /
    // 1.03 = 100, tax 3, over area 2 gives 1.50. 云南 uses added × rate; 新疆, 甘肃 and 湖北 use sales ×
    // rate and differ in how the rate is written. 河北 takes sales less added, 500 - 300 = 200, and
    // the unknown name 火星 is treated the same way.
    const struct {
        const char *province;
        double sales, added, rate, area;
        QStringList cells; // name, values 1 to 4
        QStringList total;
    } cases[] = {
        {"黑龙江", 103, 0, 0, 2, {"钢筋", "103.00", "100.00", "3.00", "1.50"}, {"合计", "----", "----", "3.00", "1.50"}},
        {"云南", 0, 1000, 0.17, 10, {"钢筋", "1000.00", "17%", "170.00", "17.00"}, {"合计", "----", "----", "170.00", "17.00"}},
        {"新疆", 1000, 0, 0.17, 10, {"钢筋", "1000.00", "17.00%", "170.00", "17.00"}, {"合计", "----", "----", "170.00", "17.00"}},
        {"甘肃", 200, 0, 0.03, 1, {"钢筋", "200.00", "3.00%", "6.00", "6.00"}, {"合计", "----", "----", "6.00", "6.00"}},
        {"湖北", 100, 0, 0.9, 4, {"钢筋", "100.00", "0.9000", "90.00", "22.50"}, {"合计", "----", "----", "90.00", "22.50"}},
        {"河南", 206, 0, 0, 1, {"钢筋", "206.00", "200.00", "6.00", "6.00"}, {"合计", "----", "----", "6.00", "6.00"}},
        {"河北", 500, 300, 0.5, 20, {"钢筋", "500.00", "300.00", "200.00", "10.00"}, {"合计", "----", "----", "200.00", "10.00"}},
        {"火星", 500, 300, 0.5, 20, {"钢筋", "500.00", "300.00", "200.00", "10.00"}, {"合计", "----", "----", "200.00", "10.00"}},
    };
    for (const auto &c : cases) {
        // All cases share the folder name "P" but get a project of their own, so the record of one
        // province is not in the table of the next.
        YGZProject *p = project(QString::fromUtf8(c.province), QStringLiteral("P"), c.area);
        KTBModel model = p->ygzModel();
        addRow(model, "InputAnalysisNoDeductible",
               {{"Description", "钢筋"}, {"Amount_Sales", c.sales}, {"Amount_Added", c.added}, {"Rate", c.rate}});
        TabBKDKDataSource source;
        source.setProject(p);
        source.load(model);
        // One record and the total row. The total leaves its second and third cells as "----" and
        // sums the tax and the value per area.
        ASSERT_EQ(source.count(), 2) << c.province;
        QStringList body, total;
        for (int col = 0; col < 5; ++col) {
            body << source.cellText(0, col);
            total << source.cellText(1, col);
        }
        EXPECT_EQ(body, c.cells) << c.province;
        EXPECT_EQ(total, c.total) << c.province;
        // The same source again: the totals start afresh.
        source.load(model);
        EXPECT_EQ(source.cellText(1, 3), c.total.at(3)) << c.province;
    }
}

TEST_F(TaxReformResultRules, NonDeductibleHeadersGapsAndTotals)
{
    TabBKDKHeader header;
    // Returns the variant itself, because the checks below tell a cell without any value from one
    // with an empty text.
    const auto text = [&](int r, int c) { return header.data(header.index(r, c)); };
    header.setProvinceIndex(7);
    EXPECT_EQ(text(0, 5).toString(), QStringLiteral("不可抵扣进项税平米指标"));
    EXPECT_EQ(text(1, 5).toString(), QStringLiteral("元/m2"));
    EXPECT_FALSE(text(1, 2).isValid());
    header.setProvinceIndex(6);
    EXPECT_TRUE(text(1, 2).isValid());
    EXPECT_EQ(text(0, 5).toString(), QString());
    header.setProvinceIndex(12);
    EXPECT_EQ(text(0, 2).toString(), QStringLiteral("除税前甲供材材料价格"));
    // An index that stands for no province gives the default titles, where the third column has
    // its own second-row text.
    header.setProvinceIndex(-1);
    EXPECT_EQ(text(0, 3).toString(), QStringLiteral("材料费合价（元）"));
    EXPECT_EQ(text(1, 3).toString(), QStringLiteral("增值税下"));
    EXPECT_FALSE(header.data(header.index(0, 2), Qt::TextAlignmentRole).isValid());

    // Area 0: nothing at all; an area without the table: the total row alone.
    YGZProject *none = project(QStringLiteral("云南"), QStringLiteral("P"), 0);
    KTBModel model = none->ygzModel();
    addRow(model, "InputAnalysisNoDeductible", {{"Description", "钢筋"}, {"Amount_Sales", 1}});
    TabBKDKDataSource source;
    source.setProject(none);
    source.load(model);
    // The table does hold a record here. With area 0 there is nothing to divide by, so the source
    // stays empty and does not even show a total; a cell outside its rows reads as an empty text.
    EXPECT_EQ(source.count(), 0);
    EXPECT_EQ(source.cellText(0, 0), QString());
    KTBModel null;
    source.load(null);
    EXPECT_EQ(source.count(), 0);
    YGZProject *empty = project(QStringLiteral("河北"), QStringLiteral("P"), 5);
    KTBModel emptyModel = empty->ygzModel();
    // The same source moves on to a project with an area but no records, and the total row appears
    // with zeros.
    source.setProject(empty);
    source.load(emptyModel);
    ASSERT_EQ(source.count(), 1);
    EXPECT_EQ((QStringList{source.cellText(0, 0), source.cellText(0, 1), source.cellText(0, 2), source.cellText(0, 3),
                           source.cellText(0, 4)}),
              (QStringList{"合计", "----", "----", "0.00", "0.00"}));
}

// ---- report-defined cost composition ----

// Rows: one by cost codes and an expression over a Chinese macro and a cost code, one whose
// business-tax item is a VAT code, one whose rate is invalid, one whose expression gives NaN for
// one unit, one with an expression no unit can evaluate.
std::vector<ReportRow> compositionRows()
{
    return {
        {"一", "人工;费", 2, "RGF", 1, "RGF", 0, 0, "人工费 + JX"},
        {"二", "材料", 1, "CLF", 1, "CLF", 0, 0, ""},
        {"三", "机械", 2, "JXF", 1, "JXF", 3, 0, "JX - 1"},
        {"四", "比值", 2, "RGF", 1, "RGF", 0, 0, "(JX - 20) / QT"},
        {"五", "未知", 2, "RGF", 1, "CLF", 0, 0, "NOSUCH + 1"},
        {"六", "无效", 2, "RGF", 1, "CLF", 0, 3, "----"},
    };
}

TEST_F(TaxReformResultRules, ReportDefinedCompositionPerProvince)
{
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("GD/Report.KTB"), {zjzcReport(compositionRows())}))) << app.error().toStdString();
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("HB/Report.KTB"), {zjzcReport(compositionRows())}))) << app.error().toStdString();
    // The columns are label, title, business tax, VAT, difference, rate and input tax. 广东
    // evaluates the input tax expression for each unit and falls back to business tax less VAT
    // when it is empty or no unit can evaluate it, as 30.00 - 15.00 in row 五. 河北 uses that
    // difference for every row that is not marked. Row 三 is marked for its rate: 河北 shows "----"
    // there, 广东 still shows the rate.
    const struct {
        const char *province;
        const char *folder;
        QList<QStringList> rows;
    } cases[] = {
        // Unit 100: 人工费 40.5 + JX 20, (JX - 20) / QT is 0 / 0; unit 101: 人工费 100 + JX 10, -10 / 4.
        {"广东",
         "GD",
         {{"一", "人工  费", "30.00", "27.00", "-3.00", "-10.00%", "17.05"},
          {"二", "材料", "----", "15.00", "----", "----", "-15.00"},
          {"三", "机械", "6.00", "3.00", "-3.00", "-50.00%", "2.80"},
          {"四", "比值", "30.00", "27.00", "-3.00", "-10.00%", "-0.25"},
          {"五", "未知", "30.00", "15.00", "-15.00", "-50.00%", "15.00"},
          {"六", "无效", "30.00", "15.00", "-15.00", "-50.00%", "----"}}},
        {"河北",
         "HB",
         {{"一", "人工  费", "30.00", "27.00", "-3.00", "-10.00%", "3.00"},
          {"二", "材料", "----", "15.00", "----", "----", "-15.00"},
          {"三", "机械", "6.00", "3.00", "-3.00", "----", "3.00"},
          {"四", "比值", "30.00", "27.00", "-3.00", "-10.00%", "3.00"},
          {"五", "未知", "30.00", "15.00", "-15.00", "-50.00%", "15.00"},
          {"六", "无效", "30.00", "15.00", "-15.00", "-50.00%", "----"}}},
    };
    for (const auto &c : cases) {
        YGZProject *p = project(QString::fromUtf8(c.province), QString::fromLatin1(c.folder), 10);
        const KTBModel model = p->ygzModel();
        // The group itself has no Summary lines; the sums below come from the two units.
        addRow(model, "BidNode", {{"BidNodeID", 10}, {"NodeType", 1}});
        addRow(model, "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}});
        addRow(model, "BidNode", {{"BidNodeID", 101}, {"NodeType", 2}});
        // Amounts are added over the units and divided by the area: RGF gives (100 + 200) / 10 =
        // 30.00 against (90 + 180) / 10 = 27.00. Within one unit a later line of a code replaces
        // the earlier one for the expressions, so QT of unit 101 is 4 and not 40. The business-tax
        // CLF of 999 must not show up, and "1X" is a code that cannot be a name in a script.
        const struct {
            int node, rateType;
            const char *code;
            double amount;
        } lines[] = {{100, 0, "RGF", 100}, {101, 0, "RGF", 200}, {100, 0, "JXF", 60},    {100, 0, "CLF", 999},
                     {100, 1, "RGF", 90},  {101, 1, "RGF", 180}, {100, 1, "CLF", 150},   {100, 1, "JXF", 30},
                     {100, 1, "JX", 20},   {101, 1, "JX", 10},   {101, 1, "QT", 40},     {100, 1, "QT", 0},
                     {100, 1, "1X", 7},    {101, 1, "QT", 4}};
        for (const auto &l : lines)
            addRow(model, "Summary", {{"BidNodeID", l.node}, {"RateType", l.rateType}, {"CostCode", l.code}, {"Amount", l.amount}});
        // GBK keys; QT of the macro file loses to the cost code; the second unit's value needs
        // more than single precision to stay 100.
        macroFile(p, 100, kgbk::encode(QStringLiteral("[Summary]\r\n人工费=40.5\r\nQT=77\r\n坏=abc\r\n")));
        // Just the key is GBK text; the section line is plain ASCII and reads the same in both
        // encodings.
        macroFile(p, 101, QByteArray("[Summary]\r\n") + kgbk::encode(QStringLiteral("人工费=100.0000001\r\n")));
        // Source and tester are new for each province, so nothing carries over between the two
        // cases; changing the project of one source is covered by the next test.
        TabZJZCDataSource source;
        QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
        source.setProject(p);
        source.refresh();
        // Both provinces use the layout that comes from the report file, so their differences lie
        // in the calculation and not in the rows.
        EXPECT_EQ(source.layout(), TabZJZCDataSource::ReportDefined);
        ASSERT_EQ(source.rowCount(), 2 + int(c.rows.size())) << c.province;
        for (int r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(rowTexts(source, r + 2), c.rows.at(r)) << c.province << " row " << r;
        // This layout leaves its header without a background colour, unlike the fixed 北京 one.
        EXPECT_FALSE(source.data(source.index(0, 2), Qt::BackgroundRole).isValid());
        EXPECT_EQ(source.data(source.index(0, 2)).toString(), QStringLiteral("平方米造价（元/m2）"));
        EXPECT_EQ(source.columnCount(), 7);
        // The cell text has two decimals and could not show a loss of precision. Kept in single
        // precision, 100.0000001 would become 100 and shift the result by about 1e-8, far more
        // than the tolerance of 1e-12.
        if (QString::fromUtf8(c.province) == QStringLiteral("广东"))
            EXPECT_NEAR(source.inputTax().at(0), (40.5 + 20 + 100.0000001 + 10) / 10, 1e-12);
    }
}

TEST_F(TaxReformResultRules, ReportReloadMacroFaultsAndNoUnits)
{
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("GD/Report.KTB"), {zjzcReport(compositionRows())}))) << app.error().toStdString();
    // One source is used for all the projects below, so each step also checks that nothing of the
    // previous project remains.
    TabZJZCDataSource source;
    YGZProject *gd = project(QStringLiteral("广东"), QStringLiteral("GD"), 0);
    const KTBModel model = gd->ygzModel();
    addRow(model, "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}});
    addRow(model, "BidNode", {{"BidNodeID", 101}, {"NodeType", 2}});
    addRow(model, "BidNode", {{"BidNodeID", 102}, {"NodeType", 2}});
    // The three units have equal amounts, which makes the sums easy to follow: 3 × 10 = 30.00
    // business tax and 3 × 4 = 12.00 VAT.
    for (int unit : {100, 101, 102}) {
        addRow(model, "Summary", {{"BidNodeID", unit}, {"RateType", 0}, {"CostCode", "RGF"}, {"Amount", 10}});
        addRow(model, "Summary", {{"BidNodeID", unit}, {"RateType", 1}, {"CostCode", "RGF"}, {"Amount", 4}});
        addRow(model, "Summary", {{"BidNodeID", unit}, {"RateType", 1}, {"CostCode", "JX"}, {"Amount", 1}});
    }
    // Cut inside a line, a folder in place of a file, bad GBK bytes and non-numbers.
    macroFile(gd, 100, kgbk::encode(QStringLiteral("[Summary]\r\n人工费=5")));
    // A path that exists but cannot be read as a file. It is registered directly with setValue,
    // since macroFile would try to write to it.
    QDir().mkpath(app.path() + QStringLiteral("/folder.txt"));
    gd->setValue(101, app.path() + QStringLiteral("/folder.txt"));
    // The undecodable key comes before the valid one, so the reader has to get past it. The value
    // "zz" is no number and counts as 0, but the name 人工费 is still known, and that lets this unit
    // evaluate the row.
    macroFile(gd, 102, QByteArray("[Summary]\r\n\xff\xfe=1\r\n") + kgbk::encode(QStringLiteral("人工费=zz\r\n")));
    source.setProject(gd);
    source.refresh();
    // Two header rows and the six report rows. In the first of them unit 100 adds nothing, because
    // its last line has no line end and 人工费 stays unknown; had it counted, the input tax would be
    // 7.00 instead of 1.00.
    ASSERT_EQ(source.rowCount(), 8);
    // Area 0 leaves the sums undivided; only the third unit evaluates row 1: 人工费 0 + JX 1.
    EXPECT_EQ(rowTexts(source, 2), (QStringList{"一", "人工  费", "30.00", "12.00", "-18.00", "-60.00%", "1.00"}));
    // No unit: only rows and flags.
    YGZProject *bare = project(QStringLiteral("山西"), QStringLiteral("GD"), 10);
    // Another province over the same GD report, this time with no bid nodes. The labels come from
    // the report alone, and the amounts stay empty instead of reading 0.00.
    source.setProject(bare);
    source.refresh();
    ASSERT_EQ(source.rowCount(), 8);
    EXPECT_EQ(rowTexts(source, 2), (QStringList{"一", "人工  费", "", "", "", "", ""}));
    // This marker comes from the type 3 item in the report, so it appears even though no amounts
    // were calculated.
    EXPECT_EQ(source.data(source.index(7, 6)).toString(), QStringLiteral("----"));
    // A later province without a report of its own shows only the header rows.
    YGZProject *other = project(QStringLiteral("河北"), QStringLiteral("Empty"), 10);
    // The unit is there but the folder has no report, so the rows of the previous report have to
    // go and its model has to be released.
    addRow(other->ygzModel(), "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}});
    source.setProject(other);
    source.refresh();
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_TRUE(source.reportModel().isNull());
    // Report cells that are no JSON and a report without the table.
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("Bad/Report.KTB"),
                                    {table("ZJZC_DBFXB", {field("XH"), field("MC"), field("YYSX")},
                                           QJsonArray() << QJsonValue(QJsonArray{"{not json", "[1,2]", "\"x\""}))}))) << app.error().toStdString();
    // This report has just three of the six fields, and none of its cells is a report item. The
    // row is kept all the same: its texts are empty, its amounts show the marker, and the input
    // tax falls back to 0.00.
    YGZProject *bad = project(QStringLiteral("河北"), QStringLiteral("Bad"), 10);
    addRow(bad->ygzModel(), "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}});
    source.setProject(bad);
    source.refresh();
    ASSERT_EQ(source.rowCount(), 3);
    EXPECT_EQ(rowTexts(source, 2), (QStringList{"", "", "----", "----", "----", "----", "0.00"}));
    // The report file opens, but the composition table is not in it; the result is the same as
    // with no report, the two header rows.
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("NoTable/Report.KTB"), {table("Other", {field("A")}, {})}))) << app.error().toStdString();
    source.setProject(project(QStringLiteral("河北"), QStringLiteral("NoTable"), 10));
    source.refresh();
    EXPECT_EQ(source.rowCount(), 2);
}

// 北京 and 重庆 catalogues without widgets: sums over two records, markers, input-tax entries.
TEST_F(TaxReformResultRules, FixedCompositionCatalogues)
{
    YGZProject *bj = project(QStringLiteral("北京"), QStringLiteral("BJ"), 10);
    KTBModel model = bj->ygzModel();
    addRow(model, "BidNode", {{"BidNodeID", 1}, {"NodeType", 1}});
    addRow(model, "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}});
    addRow(model, "BidNode", {{"BidNodeID", 101}, {"NodeType", 2}});
    // Fields that are left out count as zero in the sums. CSFSF in the VAT record decides for each
    // unit whether its measures (the _Csxm amounts) add to the input tax; unit 100 has 1 and unit
    // 101 has 0.
    addRow(model, "SalesTax", {{"BidNodeID", 100}, {"Amount_Fbfx", 100}, {"MaterialAmount_Fbfx", 60}, {"MachineAmount_Fbfx", 20},
                               {"MaterialAmount_Csxm", 30}, {"MachineAmount_Csxm", 10}});
    addRow(model, "SalesTax", {{"BidNodeID", 101}, {"Amount_Fbfx", 300}, {"MaterialAmount_Fbfx", 40}, {"MaterialAmount_Csxm", 50}});
    addRow(model, "AddedTax", {{"BidNodeID", 100}, {"Amount_Fbfx", 90}, {"MaterialAmount_Fbfx", 50}, {"MachineAmount_Fbfx", 18},
                               {"MaterialAmount_Csxm", 20}, {"MachineAmount_Csxm", 8}, {"CSFSF", 1}});
    addRow(model, "AddedTax", {{"BidNodeID", 101}, {"Amount_Fbfx", 280}, {"MaterialAmount_Fbfx", 30}, {"MaterialAmount_Csxm", 40},
                               {"CSFSF", 0}});
    TabZJZCDataSource source;
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
    source.setProject(bj);
    source.refresh();
    ASSERT_EQ(source.rowCount(), 23);
    EXPECT_EQ(source.layout(), TabZJZCDataSource::Beijing);
    // (100 + 300) / 10 = 40.00 and (90 + 280) / 10 = 37.00, and the rate is the difference over
    // the business-tax value: -3 / 40 = -7.50%.
    EXPECT_EQ(rowTexts(source, 2).mid(2), (QStringList{"40.00", "37.00", "-3.00", "-7.50%", "----"}));
    // Material: (10 + 10) / 10; machine 2 / 10; measures only from the unit with CSFSF 1.
    EXPECT_EQ(source.data(source.index(4, 6)).toString(), QStringLiteral("2.00"));
    EXPECT_EQ(source.data(source.index(5, 6)).toString(), QStringLiteral("0.20"));
    // Unit 100 gives (30 - 20) / 10 = 1.00. Unit 101 has the same difference of 10, so counting it
    // in spite of its CSFSF 0 would show 2.00.
    EXPECT_EQ(source.data(source.index(10, 6)).toString(), QStringLiteral("1.00"));
    EXPECT_EQ(source.data(source.index(11, 6)).toString(), QStringLiteral("0.20"));
    // These rows exist on the VAT side alone: the business-tax cell is marked, and with it the
    // difference and the rate, which would need both sides.
    for (int row : {18, 19, 20}) {
        const QStringList texts = rowTexts(source, row);
        EXPECT_EQ(texts.at(2), QStringLiteral("----")) << row;
        EXPECT_NE(texts.at(3), QStringLiteral("----")) << row;
        EXPECT_EQ(texts.at(4), QStringLiteral("----")) << row;
        EXPECT_EQ(texts.at(5), QStringLiteral("----")) << row;
    }
    EXPECT_EQ(source.data(source.index(1, 3), Qt::BackgroundRole).value<QColor>(), QColor(60, 157, 246));

    // Area 0 again leaves the sums undivided, so the cells can be compared directly with the
    // amounts below. No bid nodes are added: this catalogue gets its values from the tax tables
    // alone.
    YGZProject *cq = project(QStringLiteral("重庆"), QStringLiteral("CQ"), 0);
    KTBModel cqModel = cq->ygzModel();
    addRow(cqModel, "SalesTax", {{"BidNodeID", 100}, {"Amount", 1000}, {"JSCS", 50}});
    addRow(cqModel, "AddedTax", {{"BidNodeID", 100}, {"Amount", 1100}, {"JSCS", 40}, {"SUM_Amount", 900}, {"InputTax_Kdk", 80},
                                 {"JFG", 3}, {"JAQ", 5}, {"JZLYS", 7}});
    source.setProject(cq);
    source.refresh();
    ASSERT_EQ(source.rowCount(), 36);
    // The total and the input tax rows read SUM_Amount and InputTax_Kdk of the VAT record, which
    // have no business-tax counterpart, so every cell that would compare the two is marked.
    EXPECT_EQ(rowTexts(source, 31), (QStringList{"五", " 合计", "----", "900.00", "----", "----", "----"}));
    EXPECT_EQ(rowTexts(source, 32), (QStringList{"六", " 进项税", "----", "80.00", "----", "----", "----"}));
    EXPECT_EQ(rowTexts(source, 21), (QStringList{" 7", "  技术措施费", "50.00", "40.00", "-10.00", "-20.00%", "----"}));
    // JFG, JAQ and JZLYS each go to the input tax cell of one particular row. Their values differ
    // from each other, so an entry put in the wrong row would be noticed.
    EXPECT_EQ(source.data(source.index(6, 6)).toString(), QStringLiteral("3.00"));
    EXPECT_EQ(source.data(source.index(12, 6)).toString(), QStringLiteral("5.00"));
    EXPECT_EQ(source.data(source.index(20, 6)).toString(), QStringLiteral("7.00"));
    // The last row compares the two "Amount" totals: (1100 - 1000) / 1000 = 10.00%.
    EXPECT_EQ(rowTexts(source, 35).mid(2, 4), (QStringList{"1000.00", "1100.00", "100.00", "10.00%"}));
}

// ---- rate blocks ----

TEST_F(TaxReformResultRules, PlainRateBlocks)
{
    YGZProject *bj = project(QStringLiteral("北京"), QStringLiteral("BJ"), 10);
    const KTBModel model = bj->ygzModel();
    // The group carries a trade name too, with a NormTradeID that has no rates. If group nodes
    // counted, 建筑 would show zeros instead of the rates of unit 100.
    addRow(model, "BidNode", {{"BidNodeID", 1}, {"NodeType", 1}, {"NormTradeName", "建筑"}, {"NormTradeID", 9}, {"JFJS", 1}});
    addRow(model, "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}, {"NormTradeName", "建筑"}, {"NormTradeID", 1}, {"JFJS", 1}});
    // The same trade name as unit 100 but other rates. A trade gets one row, filled from its first
    // unit, so these values must not appear.
    addRow(model, "BidNode", {{"BidNodeID", 101}, {"NodeType", 2}, {"NormTradeName", "建筑"}, {"NormTradeID", 2}, {"JFJS", 0}});
    addRow(model, "BidNode", {{"BidNodeID", 102}, {"NodeType", 2}, {"NormTradeName", "安装"}, {"NormTradeID", 2}, {"JFJS", 2}});
    addRow(model, "TempRate", {{"NormTradeID", 1}, {"AQWMSGFFL", "1.5"}, {"QYGLFFL", "8"}});
    // A text that is no number and an empty text both read as 0.00%.
    addRow(model, "TempRate", {{"NormTradeID", 2}, {"AQWMSGFFL", "abc"}, {"QYGLFFL", ""}});
    TabGCXXRate rate;
    rate.setProject(bj);
    ASSERT_EQ(rate.rowCount(), 3);
    // Holds a reference to the block, so the same helper reads the rows of whichever project was
    // set last.
    const auto row = [&](int r) {
        QStringList out;
        for (int c = 0; c < rate.columnCount(); ++c)
            out << rate.data(r, c);
        return out;
    };
    EXPECT_EQ(row(0), (QStringList{"", "安全文明施工费费率", "管理费费率", "利润率"}));
    // 安全文明施工费 and 管理费 come from the TempRate record with the unit's NormTradeID. The profit rate
    // comes from JFJS instead: 1 gives 24.00% here and 2 gives 0.00% in the next row.
    EXPECT_EQ(row(1), (QStringList{" 建筑", "1.50%", "8.00%", "24.00%"}));
    EXPECT_EQ(row(2), (QStringList{" 安装", "0.00%", "0.00%", "0.00%"}));
    EXPECT_EQ(rate.data(9, 0), QString());

    YGZProject *ln = project(QStringLiteral("辽宁"), QStringLiteral("LN"), 10);
    const KTBModel lnModel = ln->ygzModel();
    addRow(lnModel, "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}, {"TradeSummaryID", 5}, {"TradeSummaryDesc", "土建"}});
    // 辽宁 groups by TradeSummaryID, so this unit joins the first one and the description of the
    // first is shown. Trade 6 below has no rates and gets no row.
    addRow(lnModel, "BidNode", {{"BidNodeID", 101}, {"NodeType", 2}, {"TradeSummaryID", 5}, {"TradeSummaryDesc", "土建二"}});
    addRow(lnModel, "BidNode", {{"BidNodeID", 102}, {"NodeType", 2}, {"TradeSummaryID", 6}, {"TradeSummaryDesc", "空"}});
    addRow(lnModel, "ProjectRate", {{"BidNodeID", 100}, {"RateCode", "aqwm"}, {"RateZZS", 2}});
    addRow(lnModel, "ProjectRate", {{"BidNodeID", 100}, {"RateCode", "ly"}, {"RateZZS", 7.5}});
    rate.setProject(ln);
    ASSERT_EQ(rate.rowCount(), 2);
    EXPECT_EQ(row(0), (QStringList{"", "安全文明施工费", "企业管理费", "利润"}));
    // The rates are found by code, "aqwm" for the first column and "ly" for the last. A code
    // without a record reads 0.00, and this layout shows no percent sign.
    EXPECT_EQ(row(1), (QStringList{"土建", "2.00", "0.00", "7.50"}));

    YGZProject *yn = project(QStringLiteral("云南"), QStringLiteral("YN"), 10);
    addRow(yn->ygzModel(), "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}, {"NormTradeName", "a"}, {"TradeSummaryDesc", "土建"}, {"GLFRate", "3"}});
    // 云南 groups by the trade description: the two units have different NormTradeNames but share
    // 土建, and so give one row.
    addRow(yn->ygzModel(), "BidNode", {{"BidNodeID", 101}, {"NodeType", 2}, {"NormTradeName", "b"}, {"TradeSummaryDesc", "土建"}, {"GLFRate", "3"}});
    rate.setProject(yn);
    ASSERT_EQ(rate.rowCount(), 2);
    EXPECT_EQ(row(0), (QStringList{"", "税率", "", ""}));
    EXPECT_EQ(row(1), (QStringList{" 土建", "3.00%", "", ""}));
    // Going back to an earlier project has to bring its titles back; a block that kept the single
    // 税率 column would fail here.
    rate.setProject(bj);
    EXPECT_EQ(row(0).at(1), QStringLiteral("安全文明施工费费率"));
}

// The Beijing page copies a rate table's "PercentRate" as it stands ("2.5%" or "2.5"): the block
// shows the rate either way; only a text that is no number reads 0.
TEST_F(TaxReformResultRules, BeijingRateTextsWithOrWithoutTheirPercentSign)
{
    // Outer blanks and one percent sign at the end are accepted, with or without a blank before
    // it. "8%%" still has a sign after the first is removed and so is no number, and a sign in
    // front, as in "%8", is not accepted.
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {{"2.5%", "2.50%"}, {"8%", "8.00%"}, {"2.5", "2.50%"}, {" 3 % ", "3.00%"}, {"12.5%", "12.50%"},
                 {"-1%", "-1.00%"}, {"%", "0.00%"}, {"8%%", "0.00%"}, {"%8", "0.00%"}, {"abc%", "0.00%"}, {"", "0.00%"}};
    YGZProject *bj = project(QStringLiteral("北京"), QStringLiteral("BJ"), 10);
    const KTBModel model = bj->ygzModel();
    int trade = 0;
    for (const auto &c : cases) {
        // The counter serves as trade name, as NormTradeID and as the expected row. Distinct names
        // keep each case in a row of its own, in the order of the bid nodes, which is why row r
        // belongs to case r - 1.
        ++trade;
        addRow(model, "BidNode", {{"BidNodeID", 100 + trade}, {"NodeType", 2}, {"NormTradeName", QString::number(trade)},
                                  {"NormTradeID", trade}, {"JFJS", 1}});
        // The same text as both rates: the two columns read alike.
        addRow(model, "TempRate", {{"NormTradeID", trade}, {"AQWMSGFFL", c.stored}, {"QYGLFFL", c.stored}});
    }
    TabGCXXRate rate;
    rate.setProject(bj);
    ASSERT_EQ(rate.rowCount(), trade + 1);
    for (int r = 1; r <= trade; ++r) {
        const auto &c = cases[r - 1];
        EXPECT_EQ(rate.data(r, 1), QString::fromUtf8(c.shown)) << '"' << c.stored << '"';
        EXPECT_EQ(rate.data(r, 2), QString::fromUtf8(c.shown)) << '"' << c.stored << '"';
        // The profit rate depends on JFJS and not on the stored texts, so it stays the same even
        // where the other two read 0.
        EXPECT_EQ(rate.data(r, 3), QStringLiteral("24.00%")) << '"' << c.stored << '"';
    }
}

QJsonObject rateNames(bool width)
{
    QJsonArray fields{field("Code"), field("Name")};
    if (width)
        fields.append(field("Width", "integer"));
    // With the width column, B gets a null width, which checks that a rate without a width is left
    // out of the width map and not entered as 0.
    QJsonArray rows{QJsonArray{"A", "安全费"}, QJsonArray{"B", "管理费"}};
    if (width)
        rows = QJsonArray{QJsonArray{"A", "安全费", 120}, QJsonArray{"B", "管理费", QJsonValue()}};
    return table("RateNameDict", fields, rows);
}

// Code C is not among the rate names and must not make a column. Trade 7 has a rate for B alone,
// so its cell for A stays empty.
QJsonObject tradeRates()
{
    return table("TradeRate", {field("TradeID", "integer"), field("RateCode"), field("RateZZS", "double")},
                 {QJsonArray{5, "A", 2}, QJsonArray{5, "C", 9}, QJsonArray{7, "B", 3.5}, QJsonArray{6, "A", 1}});
}

// Without the middle record, trade 6 has a rate but no description, and so cannot get a row.
QJsonObject tradeDict(bool middle)
{
    QJsonArray rows{QJsonArray{5, "土建"}, QJsonArray{7, "安装"}};
    if (middle)
        rows.append(QJsonArray{6, "市政"});
    return table("TradeSummaryDict", {field("TradeSummaryID", "integer"), field("Description")}, rows);
}

TEST_F(TaxReformResultRules, ConfiguredRateBlocks)
{
    // Collects the whole block including its title row, so one comparison covers the number of
    // rows and columns as well as their texts.
    const auto rows = [](const TabGCXXRate &block) {
        QList<QStringList> out;
        for (int r = 0; r < block.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < block.columnCount(); ++c)
                row << block.data(r, c);
            out << row;
        }
        return out;
    };
    // Trade ids from the bid nodes: 5, 6 (no dictionary record), 7.
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("SD/RegionalSpecial.KTB"), {rateNames(true), tradeRates(), tradeDict(false)}))) << app.error().toStdString();
    YGZProject *sd = project(QStringLiteral("山东"), QStringLiteral("SD"), 10);
    int node = 100;
    // Trade 5 comes twice and still gives a single row, and 6 is skipped for want of a
    // description.
    for (int id : {5, 6, 7, 5})
        addRow(sd->ygzModel(), "BidNode", {{"BidNodeID", node++}, {"NodeType", 2}, {"TradeSummaryID", id}});
    {
        TabGCXXRateConfig block;
        block.setProject(sd);
        // A rate that is missing leaves its cell empty here, where the plain blocks show a zero.
        EXPECT_EQ(rows(block), (QList<QStringList>{{"", "安全费", "管理费"}, {"  土建", "2.00%", ""}, {"  安装", "", "3.50%"}}));
        // Rate A stands in column 1 of the block but its width is entered under 3, so the key is
        // not the column number within the block.
        EXPECT_EQ(block.columnWidths(), (QMap<int, int>{{3, 120}}));
        EXPECT_EQ(block.data(-1, 0), QString());
    }
    // A project-trade table names the trades, whatever the bid nodes say.
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("HN/RegionalSpecial.KTB"),
                                    {rateNames(false), tradeRates(), tradeDict(true),
                                     table("ProjectTrade", {field("TradeSummaryID", "integer")}, QJsonArray() << QJsonValue(QJsonArray{6}))}))) << app.error().toStdString();
    YGZProject *hn = project(QStringLiteral("河南"), QStringLiteral("HN"), 10);
    // The unit belongs to trade 5, while the project-trade table lists just 6. The single row 市政
    // shows that the table wins and that the two are not merged.
    addRow(hn->ygzModel(), "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}, {"TradeSummaryID", 5}});
    {
        TabGCXXRateConfig block;
        block.setProject(hn);
        EXPECT_EQ(rows(block), (QList<QStringList>{{"", "安全费", "管理费"}, {"  市政", "1.00%", ""}}));
        EXPECT_TRUE(block.columnWidths().isEmpty());
    }
    // No rate names but trade tables: rows without cells, nothing written outside them.
    ASSERT_TRUE(app.write(modelFile(QStringLiteral("GS/RegionalSpecial.KTB"), {tradeRates(), tradeDict(false)}))) << app.error().toStdString();
    YGZProject *gs = project(QStringLiteral("甘肃"), QStringLiteral("GS"), 10);
    // The trade can be named, so its row is counted next to the title row, but without rate names
    // there are no columns. Reading a cell there must give an empty text.
    addRow(gs->ygzModel(), "BidNode", {{"BidNodeID", 100}, {"NodeType", 2}, {"TradeSummaryID", 5}});
    {
        TabGCXXRateConfig block;
        block.setProject(gs);
        EXPECT_EQ(block.columnCount(), 0);
        EXPECT_EQ(block.rowCount(), 2);
        EXPECT_EQ(block.data(1, 0), QString());
    }
    // 广东: one row per configured trade, also without rates; no regional model at all: nothing.
    ASSERT_TRUE(app.write(modelFile(
        QStringLiteral("GD/RegionalSpecial.KTB"),
        {rateNames(false), tradeRates(),
         table("GCXXTrade", {field("GCXXTradeID", "integer"), field("Description")}, {QJsonArray{1, "房建"}, QJsonArray{2, "市政"}}),
         table("GCXXRate", {field("GCXXTradeID", "integer"), field("RateCode"), field("Value", "double")},
               {QJsonArray{1, "B", 4.25}, QJsonArray{1, "Z", 1}})}))) << app.error().toStdString();
    // No bid nodes are added, because this province takes its rows from GCXXTrade. The ordinary
    // trade rates are in the same file and must be ignored, and code Z, which has no name, is
    // dropped.
    YGZProject *gd = project(QStringLiteral("广东"), QStringLiteral("GD"), 10);
    {
        TabGCXXRateConfig block;
        block.setProject(gd);
        EXPECT_EQ(rows(block), (QList<QStringList>{{"", "安全费", "管理费"}, {"  房建", "", "4.25%"}, {"  市政", "", ""}}));
    }
    YGZProject *bare = project(QStringLiteral("湖北"), QStringLiteral("None"), 10);
    {
        TabGCXXRateConfig block;
        block.setProject(bare);
        EXPECT_EQ(block.columnCount(), 0);
        // The title row is counted even when there is no regional model and no column to show in
        // it.
        EXPECT_EQ(block.rowCount(), 1);
        EXPECT_FALSE(block.conversionModel().isNull());
    }
}

// The cost-change expressions of a unit share one scope: one that increments a name must not
// change what the next one sees.
TEST_F(TaxReformResultRules, ChangeExpressionsSeeTheUnitsOwnAmounts)
{
    YGZProject *p = changeRowsOfTwoUnits({"++A", "A", "A--", "A"});
    ASSERT_NE(p, nullptr);
    const KTBModel model = p->ygzModel();
    // A goes from 10 to 20, so a row reading plain A gives (20 - 10) / 10 = 1.0. If the "++A" of
    // the row before leaked, it would see 11 and 21 and give about 0.91.
    addRow(model, "Summary", {{"BidNodeID", 100}, {"RateType", 0}, {"CostCode", "A"}, {"Amount", 10}});
    addRow(model, "Summary", {{"BidNodeID", 100}, {"RateType", 1}, {"CostCode", "A"}, {"Amount", 20}});
    addRow(model, "Summary", {{"BidNodeID", 101}, {"RateType", 1}, {"CostCode", "A"}, {"Amount", 5}});
    TabZJBFDataSource source;
    source.setProject(p);
    // The outer index is the node and the inner one the report row, so rates.at(1).at(3) is the
    // fourth expression of the first unit.
    const QList<QVector<double>> rates = source.rates();
    ASSERT_EQ(rates.size(), 3); // the group, then the two units
    EXPECT_DOUBLE_EQ(rates.at(1).at(1), 1.0);
    EXPECT_DOUBLE_EQ(rates.at(1).at(3), 1.0);
    // The second unit has no business-tax A: nothing of the first unit's scope reaches it.
    EXPECT_DOUBLE_EQ(rates.at(2).at(1), 0.0);
}

// Each unit binds the codes the rows read, a name first read by a later row included; a later
// line of a code wins, and a code a unit lacks is missing there (its row evaluates to 0), never
// the amount of another unit.
TEST_F(TaxReformResultRules, ChangeExpressionsReadEachUnitsCodesAsTheyAppear)
{
    YGZProject *p = changeRowsOfTwoUnits({"A", "B + A", "A / B", "C"});
    ASSERT_NE(p, nullptr);
    const KTBModel model = p->ygzModel();
    // B has two business-tax lines in unit 100, so that the later one, 5, has to win. Unit 100 has
    // no C at all and unit 101 has no B on the VAT side, which gives a missing name on both sides
    // and on one side.
    const struct {
        int unit, rateType;
        const char *code;
        int amount;
    } lines[] = {{100, 0, "A", 10}, {100, 0, "B", 4}, {100, 0, "B", 5}, {100, 1, "A", 30}, {100, 1, "B", 10},
                 {101, 0, "A", 8},  {101, 0, "B", 2}, {101, 0, "C", 1}, {101, 1, "A", 12}, {101, 1, "C", 3}};
    for (const auto &l : lines)
        addRow(model, "Summary", {{"BidNodeID", l.unit}, {"RateType", l.rateType}, {"CostCode", l.code}, {"Amount", l.amount}});
    TabZJBFDataSource source;
    source.setProject(p);
    // Each value is the change over the business-tax result. If unit 101 took over the VAT amount
    // 10 of B from unit 100, its "B + A" would go from 10 to 22 and give 1.2 instead of -1.
    const QList<QVector<double>> rates = source.rates();
    ASSERT_EQ(rates.size(), 3); // the group, then the two units
    // Unit 100: A 10 -> 30; B + A 15 -> 40; A / B 10/5 -> 30/10; no C on either side (0 -> 0).
    const QVector<double> first{2.0, 25.0 / 15.0, 0.5, 0.0};
    // Unit 101: A 8 -> 12; B + A 10 -> 0 and A / B 4 -> 0 (no value-added B); C 1 -> 3.
    const QVector<double> second{0.5, -1.0, -1.0, 2.0};
    // The sizes are asserted first because the loop below indexes both vectors directly.
    ASSERT_EQ(rates.at(1).size(), 4);
    ASSERT_EQ(rates.at(2).size(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_DOUBLE_EQ(rates.at(1).at(r), first.at(r)) << r;
        EXPECT_DOUBLE_EQ(rates.at(2).at(r), second.at(r)) << r;
    }
}

} // namespace taxreformresultrules_test
