// The cost-summary and cost-change tabs as a user sees them: over projects converted by the whole
// road (北京 the kit's two-unit pricing file, 重庆 the kit's Chongqing sample), over hand-made
// projects of report-defined provinces, and over demonstration data; display texts, spans, widths
// and the table JSON.
#include "core/yfilehandler.h"
#include "core/ygzproject.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "kbyhand.h"
#include "kfixturedescription.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "result/tabzjbf.h"
#include "result/tabzjhz.h"
#include "result/ygzmodelreaders.h"
#include "ktestsupport.h"
#include <QAbstractItemModelTester>
#include <QColor>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTableView>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace taxreformcosttabs_test {

QApplication *application()
{
    static QTemporaryDir home;
    return &ktest::application<QApplication>("taxreform_resulttabs_tests",
                                             [] { qputenv("XDG_DATA_HOME", QFile::encodeName(home.path())); });
}

using kbyhand::Fraction;
// The shared two-unit Beijing conversion.
using ktaxreform::addRow;
using ktaxreform::confirmBeijing;
using ktaxreform::dbTable;
inline QString conversionFolders() { return ktaxreform::beijingConversionFolders(); }

QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->data(model->index(row, c)).toString();
    return out;
}

QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->data(model->index(r, column)).toString();
    return out;
}

QByteArray jsonText(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

// The checked-in table JSON; KTR_UPDATE_GOLDEN=1 writes what the tab gives instead, for review.
QByteArray goldenJson(const char *name, const QJsonObject &actual)
{
    const QString path = QStringLiteral(KTR_SOURCE_DIR "/result/widgettests/golden/") + QString::fromLatin1(name);
    QFile file(path);
    if (qgetenv("KTR_UPDATE_GOLDEN") == "1" && file.open(QIODevice::WriteOnly))
        file.write(jsonText(actual));
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing golden file ") + name;
    return QJsonDocument::fromJson(file.readAll()).toJson(QJsonDocument::Indented);
}


// One report item's JSON text.
QString item(int type, const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"eType", type}, {"nAlign", 0}, {"strFormat", ""}, {"strText", text}})
                                 .toJson(QJsonDocument::Compact));
}

QJsonObject textField(const char *name)
{
    return QJsonObject{{"name", QString::fromLatin1(name)}, {"type", "text"}};
}

// A report definition: the cost-summary expressions and the cost-change rows (XH, MC, DXGC).
QString reportDescription(const QString &path, const QStringList &zjhz, const QList<QStringList> &zjbf)
{
    QJsonArray zjbfRows;
    for (const QStringList &row : zjbf)
        zjbfRows.append(QJsonArray{item(4, row[0]), item(4, row[1]), item(row[2] == QLatin1String("----") ? 3 : 0, row[2])});
    const QJsonObject zjhzTable{{"name", "ZJHZ"},
                                {"fields", QJsonArray{QJsonObject{{"name", "ID"}, {"kind", "key"}}, textField("YYSX"),
                                                      textField("ZZSX"), textField("YYSCJZB"), textField("ZZSZHSL")}},
                                {"columns", QJsonArray{"YYSX", "ZZSX", "YYSCJZB", "ZZSZHSL"}},
                                {"rows", QJsonArray{QJsonArray{item(0, zjhz[0]), item(0, zjhz[1]), item(0, zjhz[2]), item(0, zjhz[3])}}}};
    const QJsonObject zjbfTable{{"name", "ZJBF_FXB"},
                                {"fields", QJsonArray{QJsonObject{{"name", "ID"}, {"kind", "key"}}, textField("XH"),
                                                      textField("MC"), textField("DXGC")}},
                                {"columns", QJsonArray{"XH", "MC", "DXGC"}},
                                {"rows", zjbfRows}};
    const QJsonObject model{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", QJsonArray{zjhzTable, zjbfTable}}}}}};
    const QJsonObject description{{"models", QJsonObject{{"report", model}}},
                                  {"outputs", QJsonArray{QJsonObject{{"path", path}, {"model", "report"}, {"format", "binary"}}}}};
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}

// Bid nodes: one single project per entry of groups, its units numbered on from 100.
void addNodes(const KTBModel &model, const QList<QStringList> &groups)
{
    int id = 100;
    int single = 10;
    for (const QStringList &units : groups) {
        addRow(model, "BidNode", {{"BidNodeID", single}, {"PID", 1}, {"NodeType", 1}, {"NodeName", "单项"}});
        for (const QString &unit : units)
            addRow(model, "BidNode", {{"BidNodeID", id++}, {"PID", single}, {"NodeType", 2}, {"NodeName", unit}});
        ++single;
    }
}

void addSummary(const KTBModel &model, int node, int rateType, const char *code, double amount)
{
    addRow(model, "Summary", {{"BidNodeID", node}, {"RateType", rateType}, {"CostCode", code}, {"Amount", amount}});
}

// Saves what a tab shows for a look at it, when the run asks for it.
void grabTab(QWidget &tab, const char *name)
{
    const QByteArray folder = qgetenv("KTR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    tab.resize(900, 500);
    tab.show();
    tab.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

class TaxReformCostTabsUi : public ::testing::Test {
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
        g_mapProjCity.remove(QStringLiteral("cq"));
        for (auto &p : projects)
            p->clear();
        projects.clear();
        YGZProject::setApplicationFolder(QString());
    }
    // The kit's two-unit file converted for the province: unzip, the Beijing confirmation, the
    // calculation of every unit.
    YGZProject *converted(const QString &province)
    {
        if (!written) {
            EXPECT_TRUE(app.write(conversionFolders())) << app.error().toStdString();
            EXPECT_TRUE(app.addLedgerTally({QStringLiteral("Beijing")})) << app.error().toStdString();
            written = true;
        }
        // 重庆 converts the kit's Chongqing sample, every other province the Beijing one.
        const bool chongqing = province == QStringLiteral("重庆");
        g_mapProjCity.insert(QStringLiteral("bj"), province);
        g_mapProjCity.insert(QStringLiteral("cq"), province);
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *project = projects.back().get();
        project->setFiles({chongqing ? QStringLiteral(KTR_FIXTURE_DIR "/taxreform/chongqing.KCE5") : app.path() + QStringLiteral("/bj2.KCE5")});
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
    // A project on the template with the rows given, its province folder "folder" below the
    // application folder.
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

// A summary row of the 500 m2 as worked out by hand: business tax a and VAT b per m2, their
// difference and its rate, c over a, and d over e; each held exact and rounded once.
QStringList summaryRow(const char *name, const Fraction &a, const Fraction &b, const Fraction &c, const Fraction &d, const Fraction &e)
{
    const auto money = [](const Fraction &v) { return kbyhand::rounded(v, 2); };
    const auto percent = [](const Fraction &v) { return kbyhand::rounded(v * 100, 2) + QLatin1Char('%'); };
    return QStringList{QString::fromUtf8(name), money(a / 500), money(b / 500), money((b - a) / 500),
                       percent((b - a) / a), percent(c / a), percent(d / e)};
}

// A tax factor as written ("1.0341" is 10341/10000).
Fraction exact(const char *decimal) { return Fraction::of(QString::fromLatin1(decimal)); }

double approximately(const Fraction &f) { return double(f.n) / double(f.d); }

// Converted by the whole road (北京 the kit's two-unit file, 重庆 the kit's Chongqing sample), both
// provinces' tables as the golden files hold them.
TEST_F(TaxReformCostTabsUi, ConvertedProjectsMatchTheirGoldenTables)
{
    const struct {
        const char *province;
        const char *summaryGolden;
        const char *changeGolden;
        int changeRows;
    } cases[] = {{"北京", "zjhz-beijing.json", "zjbf-beijing.json", 16}, {"重庆", "zjhz-chongqing.json", "zjbf-chongqing.json", 25}};
    for (const auto &c : cases) {
        YGZProject *project = converted(QString::fromUtf8(c.province));
        ASSERT_EQ(project->province(), QString::fromUtf8(c.province));
        TabZJHZ summary;
        summary.setProject(project);
        QAbstractItemModelTester summaryTester(summary.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        if (QString::fromUtf8(c.province) == QStringLiteral("北京")) {
            // The kit's fee files over each unit's bills (labour 1000, steel 2500, cement 300,
            // machines 1170, overhead 70, profit 40: 5080) and measures (300 + 200 + 100 + 40 +
            // 20 = 660), other items and levies 500 + 100 and 200 + 50. Business tax with 3.41 %:
            // 6556.194 and 6194.259. VAT: steel and machines without their 17 %, cement (not
            // deductible) with its tax; 建筑工程's measures priced item by item lose 17 % on
            // materials and machines, 装饰工程's stay; 11 % on top. The share is the business-tax
            // materials and machines (2800 + 1170 + 200 + 100 = 4270) over the cost; the composite
            // rate the input tax (deductible: what the 17 % took from steel, machines and the
            // measures; not deductible: 300 - 300 / 1.13) over the materials and machines under
            // VAT. Over the single project's 500 m2.
            const Fraction v = exact("1.17"), tax = exact("1.0341"), vat = exact("1.11");
            const Fraction bills = 1000 + 2500 / v + 300 + 1170 / v + 110;
            const Fraction a1 = (5080 + 660 + 600) * tax, a2 = (5080 + 660 + 250) * tax;
            const Fraction b1 = (bills + 300 + 200 / v + 100 / v + 60 + 600) * vat, b2 = (bills + 660 + 250) * vat;
            const Fraction billsInput = (2500 - 2500 / v) + (1170 - 1170 / v) + (300 - 300 / exact("1.13"));
            const Fraction d1 = billsInput + (200 - 200 / v) + (100 - 100 / v), d2 = billsInput;
            const Fraction e1 = 2500 / v + 300 + 1170 / v + 200 / v + 100 / v, e2 = 2500 / v + 300 + 1170 / v + 300;
            QAbstractItemModel *m = summary.tableView()->model();
            EXPECT_EQ(rowTexts(m, 2), summaryRow("单项工程", a1 + a2, b1 + b2, 2 * 4270, d1 + d2, e1 + e2));
            EXPECT_EQ(rowTexts(m, 3), summaryRow("  建筑工程", a1, b1, 4270, d1, e1));
            EXPECT_EQ(rowTexts(m, 4), summaryRow("  装饰工程", a2, b2, 4270, d2, e2));
            EXPECT_EQ(rowTexts(m, 2).mid(0, 7),
                      (QStringList{"单项工程", "25.50", "24.91", "-0.59", "-2.32%", "66.98%", "15.87%"}));
            double yys = 0, zzs = 0;
            summary.getUnitAmount(yys, zzs);
            EXPECT_NEAR(yys, approximately((a1 + a2) / 500), 1e-9);
            EXPECT_NEAR(zzs, approximately((b1 + b2) / 500), 1e-9);
        }
        if (QString::fromUtf8(c.province) == QStringLiteral("重庆")) {
            // The kit's Chongqing sample: per unit 5910 for the bills, 300 + 460 for the
            // measures, other items and levies 500 + 100 and 200 + 50; business tax 3.41 % on
            // top. VAT takes off the input tax of the price differences (steel 17 %, sand 3 %,
            // machines the reader's 14.53 %, the measures' steel 17 %) and adds 11 %. The share is
            // the materials and machines at market amounts (2500 + 1130 + 1170 + 200 = 5000) over
            // the cost; the composite rate the input tax over them without their tax.
            const Fraction v = exact("1.17"), sand = exact("1.03"), machines = exact("1.1453");
            const Fraction input = (2500 - 2500 / v) + (1130 - 1130 / sand) + (1170 - 1170 / machines) + (200 - 200 / v);
            const Fraction e = 2500 / v + 1130 / sand + 1170 / machines + 200 / v;
            const int s1 = 5910 + 760 + 600, s2 = 5910 + 760 + 250;
            const Fraction a1 = s1 * exact("1.0341"), a2 = s2 * exact("1.0341"), b1 = (s1 - input) * exact("1.11"),
                           b2 = (s2 - input) * exact("1.11");
            QAbstractItemModel *m = summary.tableView()->model();
            EXPECT_EQ(rowTexts(m, 2), summaryRow("单项工程", a1 + a2, b1 + b2, 2 * 5000, 2 * input, 2 * e));
            EXPECT_EQ(rowTexts(m, 3), summaryRow("  建筑工程", a1, b1, 5000, input, e));
            EXPECT_EQ(rowTexts(m, 4), summaryRow("  装饰工程", a2, b2, 5000, input, e));
            EXPECT_EQ(rowTexts(m, 2), (QStringList{"单项工程", "29.35", "28.95", "-0.39", "-1.34%", "68.15%", "12.96%"}));
        }
        QJsonObject summaryJson;
        summary.toJson(summaryJson);
        EXPECT_EQ(jsonText(summaryJson), goldenJson(c.summaryGolden, summaryJson)) << c.province;
        TabZJBF change;
        change.setProject(project);
        QAbstractItemModelTester changeTester(change.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(change.tableView()->model()->rowCount(), 2 + c.changeRows) << c.province;
        QJsonObject changeJson;
        change.toJson(changeJson);
        EXPECT_EQ(jsonText(changeJson), goldenJson(c.changeGolden, changeJson)) << c.province;
        grabTab(summary, c.summaryGolden);
        grabTab(change, c.changeGolden);
    }
}

// 北京 by hand: units of 10000 / 9000 and 5000 / 6000 over 100 m2, one between them without a
// business-tax amount, which still has its row since its VAT amount counts; the group row sums
// and divides the sums.
TEST_F(TaxReformCostTabsUi, SummaryRowsGroupAndUnitAmountsByHand)
{
    YGZProject *project = handMade(QStringLiteral("北京"), QStringLiteral("BJ"), 100);
    const KTBModel model = project->ygzModel();
    addNodes(model, {{"土建", "空", "安装"}});
    addRow(model, "SalesTax", {{"BidNodeID", 100}, {"Amount", 10000}, {"MaterialAmount_Fbfx", 3000}, {"MachineAmount_Fbfx", 1000},
                               {"MaterialAmount_Csxm", 500}, {"MachineAmount_Csxm", 500}, {"CLJXHZ", 9999}});
    addRow(model, "AddedTax", {{"BidNodeID", 100}, {"Amount", 9000}, {"MaterialAmount_Fbfx", 2000}, {"MachineAmount_Fbfx", 800},
                               {"MaterialAmount_Csxm", 400}, {"MachineAmount_Csxm", 300}, {"InputAmount_Deductible", 300},
                               {"InputAmount_NoDeduction", 50}});
    addRow(model, "SalesTax", {{"BidNodeID", 101}, {"Amount", 0}, {"MaterialAmount_Fbfx", 10}});
    addRow(model, "AddedTax", {{"BidNodeID", 101}, {"Amount", 300}, {"MaterialAmount_Fbfx", 10}});
    addRow(model, "SalesTax", {{"BidNodeID", 102}, {"Amount", 5000}, {"MaterialAmount_Fbfx", 1000}});
    addRow(model, "AddedTax", {{"BidNodeID", 102}, {"Amount", 6000}, {"MaterialAmount_Fbfx", 1000}, {"InputAmount_Deductible", 100}});
    TabZJHZ tab;
    tab.setProject(project);
    QAbstractItemModel *m = tab.tableView()->model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->rowCount(), 6);
    EXPECT_EQ(rowTexts(m, 0), (QStringList{"名称", "平方米造价（元/m2）", "平方米造价（元/m2）", "平方米造价（元/m2）", "造价增减率",
                                          "营业税下材机占比", "增值税综合税率"}));
    EXPECT_EQ(rowTexts(m, 1), (QStringList{"名称", "营业税下", "增值税下", "增减额", "造价增减率", "营业税下材机占比", "增值税综合税率"}));
    // Group: a = 100 + 0 + 50 = 150, b = 90 + 3 + 60 = 153, c = 50 + 0.1 + 10 = 60.1 (60.1 / 150 =
    // 40.07 %), d / e = (3.5 + 0 + 1) / (35 + 0.1 + 10) = 4.5 / 45.1 = 9.98 %.
    EXPECT_EQ(rowTexts(m, 2), (QStringList{"单项工程", "150.00", "153.00", "3.00", "2.00%", "40.07%", "9.98%"}));
    EXPECT_EQ(rowTexts(m, 3), (QStringList{"  土建", "100.00", "90.00", "-10.00", "-10.00%", "50.00%", "10.00%"}));
    // No business-tax amount: no rate of change and no share; d / e = 0 / 0.1.
    EXPECT_EQ(rowTexts(m, 4), (QStringList{"  空", "0.00", "3.00", "3.00", "----", "----", "0.00%"}));
    EXPECT_EQ(rowTexts(m, 5), (QStringList{"  安装", "50.00", "60.00", "10.00", "20.00%", "20.00%", "10.00%"}));
    EXPECT_EQ(m->data(m->index(1, 3), Qt::BackgroundRole).value<QColor>(), QColor(60, 157, 246));
    EXPECT_FALSE(m->data(m->index(2, 3), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m->data(m->index(3, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(3, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(tab.tableView()->columnSpan(0, 1), 3);
    EXPECT_EQ(tab.tableView()->rowSpan(0, 0), 2);
    double yys = 0, zzs = 0;
    tab.getUnitAmount(yys, zzs);
    EXPECT_DOUBLE_EQ(yys, 150);
    EXPECT_DOUBLE_EQ(zzs, 153);
    grabTab(tab, "zjhz-hand");

    // A later project of area 0 shows nothing of this one.
    YGZProject *empty = handMade(QStringLiteral("北京"), QStringLiteral("BJ"), 0);
    addNodes(empty->ygzModel(), {{"土建"}});
    tab.setProject(empty);
    EXPECT_EQ(m->rowCount(), 2);
    tab.getUnitAmount(yys, zzs);
    EXPECT_EQ(yys, 0);
    EXPECT_EQ(zzs, 0);

    // A group whose units all lack a row: sums of 0, ratios without a value.
    YGZProject *none = handMade(QStringLiteral("火星"), QStringLiteral("BJ"), 10);
    addNodes(none->ygzModel(), {{"甲"}});
    tab.setProject(none);
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(rowTexts(m, 2), (QStringList{"单项工程", "0.00", "0.00", "0.00", "----", "----", "----"}));
}

// Every unit that counts in the project's figures has its row, and the table's group rows add up
// to the unit amounts the upload carries: a labour-only unit has no material or machine cost under
// VAT (the composite rate has no base), but its costs count.
class TaxReformCostSummaryRows : public TaxReformCostTabsUi {};

TEST_F(TaxReformCostSummaryRows, EveryCountedUnitHasItsRowAndTheSumsMatchTheUpload)
{
    YGZProject *project = handMade(QStringLiteral("北京"), QStringLiteral("BJ"), 1200);
    const KTBModel model = project->ygzModel();
    addNodes(model, {{"土建", "劳务"}});
    addRow(model, "SalesTax", {{"BidNodeID", 100}, {"Amount", 40000}, {"MaterialAmount_Fbfx", 20000}, {"MachineAmount_Fbfx", 4000}});
    addRow(model, "AddedTax", {{"BidNodeID", 100}, {"Amount", 38000}, {"MaterialAmount_Fbfx", 17000}, {"MachineAmount_Fbfx", 3000},
                               {"InputAmount_Deductible", 2000}});
    addRow(model, "SalesTax", {{"BidNodeID", 101}, {"Amount", 22000}});
    addRow(model, "AddedTax", {{"BidNodeID", 101}, {"Amount", 21000}});
    TabZJHZ tab;
    tab.setProject(project);
    QAbstractItemModel *m = tab.tableView()->model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->rowCount(), 5);
    // 土建: 40000 / 1200 = 33.33, 38000 / 1200 = 31.67, -2000 / 1200 = -1.67, -2000 / 40000 = -5 %,
    // (20000 + 4000) / 40000 = 60 %, 2000 / (17000 + 3000) = 10 %.
    EXPECT_EQ(rowTexts(m, 3), (QStringList{"  土建", "33.33", "31.67", "-1.67", "-5.00%", "60.00%", "10.00%"}));
    // 劳务: 22000 / 1200 = 18.33, 21000 / 1200 = 17.50, -1000 / 1200 = -0.83, -1000 / 22000 = -4.55 %,
    // 0 / 22000 = 0 %, and no composite rate without a material and machine cost.
    EXPECT_EQ(rowTexts(m, 4), (QStringList{"  劳务", "18.33", "17.50", "-0.83", "-4.55%", "0.00%", "----"}));
    // Group: 62000 / 1200 = 51.67, 59000 / 1200 = 49.17, -3000 / 1200 = -2.50, -3000 / 62000 = -4.84 %,
    // 24000 / 62000 = 38.71 %, 2000 / 20000 = 10 %.
    EXPECT_EQ(rowTexts(m, 2), (QStringList{"单项工程", "51.67", "49.17", "-2.50", "-4.84%", "38.71%", "10.00%"}));
    // What the upload carries: the tab's unit amounts and the model's, both the group row's.
    double yys = 0, zzs = 0;
    tab.getUnitAmount(yys, zzs);
    EXPECT_NEAR(yys, 62000.0 / 1200, 1e-9);
    EXPECT_NEAR(zzs, 59000.0 / 1200, 1e-9);
    KTBModel handle = model;
    double uploadedYys = 0, uploadedZzs = 0;
    readUnitAmounts(handle, uploadedYys, uploadedZzs);
    EXPECT_NEAR(uploadedYys, 62000.0 / 1200, 1e-9);
    EXPECT_NEAR(uploadedZzs, 59000.0 / 1200, 1e-9);
    grabTab(tab, "zjhz-rows");
}

// The VAT reader writes the whole bill-item material amount beside its deductible and
// non-deductible parts, so the cost-summary tab's material and machine cost under VAT holds it.
TEST_F(TaxReformCostSummaryRows, VatReaderWritesTheWholeMaterialAmount)
{
    YGZProject *project = converted(QStringLiteral("北京"));
    const KTBTable added = dbTable(project->ygzModel(), "AddedTax");
    ASSERT_EQ(added.recordCount(), 2);
    for (int i = 0; i < added.recordCount(); ++i) {
        const KTBRecord r = added.records(i);
        // M1 2500 at the deductible rate 17 %: 2500 / 1.17; M3 300 at the non-deductible 13 %:
        // 300 / 1.13. The fee file's 材料费 then keeps the non-deductible cement at its price with
        // its tax: 2500 / 1.17 + 300.
        EXPECT_NEAR(r.asFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible")), 2500 / 1.17, 1e-9);
        EXPECT_NEAR(r.asFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible")), 300 / 1.13, 1e-9);
        EXPECT_NEAR(r.asFloat(QStringLiteral("MaterialAmount_Fbfx")), 2500 / 1.17 + 300, 1e-9);
    }
}

// 重庆 takes the material and machine costs from CLJXHZ; the template's VAT table has no JJS or JFB,
// so the input tax reads 0 there.
TEST_F(TaxReformCostTabsUi, ChongqingSummaryTakesItsOwnFields)
{
    YGZProject *project = handMade(QStringLiteral("重庆"), QStringLiteral("CQ"), 10);
    const KTBModel model = project->ygzModel();
    addNodes(model, {{"土建"}});
    addRow(model, "SalesTax", {{"BidNodeID", 100}, {"Amount", 1000}, {"MaterialAmount_Fbfx", 1}, {"CLJXHZ", 250}});
    addRow(model, "AddedTax", {{"BidNodeID", 100}, {"Amount", 1100}, {"MaterialAmount_Fbfx", 1}, {"CLJXHZ", 200},
                               {"InputAmount_Deductible", 7}});
    TabZJHZ tab;
    tab.setProject(project);
    QAbstractItemModel *m = tab.tableView()->model();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(rowTexts(m, 3), (QStringList{"  土建", "100.00", "110.00", "10.00", "10.00%", "25.00%", "0.00%"}));
}

// 河南's report: the cost codes bound at full precision, the later of a repeated code, a fraction
// taken apart, codes that are no identifiers left out; a unit without lines evaluates to 0.
TEST_F(TaxReformCostTabsUi, ReportDefinedSummaryAndChange)
{
    ASSERT_TRUE(app.write(reportDescription(QStringLiteral("Henan/Report.KTB"), {"HJ", "HJ", "CJ/HJ", "JX/CJ"},
                                            {{"1", "人工;费", "A-B"},
                                             {"2", "无效", "----"},
                                             {"3", "循环", "(function(){while(true){}})()"},
                                             {"4", "文本", "'abc'"},
                                             {"5", "除零", "A/0"},
                                             {"6", "空", ""}})));
    YGZProject *project = handMade(QStringLiteral("河南"), QStringLiteral("Henan"), 10);
    const KTBModel model = project->ygzModel();
    addNodes(model, {{"土建", "安装"}});
    addSummary(model, 100, 0, "HJ", 1000);
    addSummary(model, 100, 0, "CJ", 400);
    addSummary(model, 100, 1, "HJ", 5);
    addSummary(model, 100, 1, "HJ", 1100);
    addSummary(model, 100, 1, "CJ", 300);
    addSummary(model, 100, 1, "JX", 30);
    addSummary(model, 100, 1, "1X", 1);
    addSummary(model, 100, 1, "while", 1);
    // Differences that six significant digits would lose.
    addSummary(model, 100, 0, "A", 2000001);
    addSummary(model, 100, 0, "B", 2000000);
    addSummary(model, 100, 1, "A", 2000003);
    addSummary(model, 100, 1, "B", 2000000);

    TabZJHZ summary;
    summary.setProject(project);
    QAbstractItemModel *m = summary.tableView()->model();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(rowTexts(m, 2), (QStringList{"单项工程", "100.00", "110.00", "10.00", "10.00%", "40.00%", "10.00%"}));
    EXPECT_EQ(rowTexts(m, 3), (QStringList{"  土建", "100.00", "110.00", "10.00", "10.00%", "40.00%", "10.00%"}));

    TabZJBF change;
    change.setProject(project);
    QAbstractItemModel *c = change.tableView()->model();
    QAbstractItemModelTester tester(c, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(c->rowCount(), 8);
    EXPECT_EQ(rowTexts(c, 1), (QStringList{"序号", "名称", "单项工程", "土建", "安装"}));
    EXPECT_EQ(rowTexts(c, 2), (QStringList{"1", "人工  费", "200.00%", "200.00%", "0.00%"}));
    EXPECT_EQ(rowTexts(c, 3), (QStringList{"2", "无效", "----", "----", "----"}));
    for (int r = 4; r < 8; ++r)
        EXPECT_EQ(rowTexts(c, r).mid(2), (QStringList{"0.00%", "0.00%", "0.00%"})) << r;
    EXPECT_EQ(change.tableView()->columnSpan(0, 2), 3);
    grabTab(change, "zjbf-report");

    // An empty province takes the report too.
    YGZProject *unnamed = handMade(QString(), QStringLiteral("Henan"), 10);
    addNodes(unnamed->ygzModel(), {{"土建"}});
    change.setProject(unnamed);
    ASSERT_EQ(c->rowCount(), 8);
    EXPECT_EQ(rowTexts(c, 3), (QStringList{"2", "无效", "----", "----"}));
}

// 北京 over three single projects: each group column before its units, rates of the summed values,
// a business-tax value of 0, and a unit without a VAT record.
TEST_F(TaxReformCostTabsUi, ChangeColumnsPerSingleProject)
{
    YGZProject *project = handMade(QStringLiteral("北京"), QStringLiteral("BJ"), 10);
    const KTBModel model = project->ygzModel();
    addNodes(model, {{"甲"}, {"乙", "丙"}, {"丁"}});
    const struct {
        int node;
        double yys;
        double zzs;
    } values[] = {{100, 100, 110}, {101, 200, 180}, {102, 100, 130}};
    for (const auto &v : values) {
        addRow(model, "SalesTax", {{"BidNodeID", v.node}, {"Amount_Fbfx", v.yys}, {"LaborAmount_Fbfx", 0}});
        addRow(model, "AddedTax", {{"BidNodeID", v.node}, {"Amount_Fbfx", v.zzs}, {"LaborAmount_Fbfx", 50}});
    }
    addRow(model, "SalesTax", {{"BidNodeID", 103}, {"Amount_Fbfx", 100}});
    TabZJBF tab;
    tab.setProject(project);
    QAbstractItemModel *m = tab.tableView()->model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->rowCount(), 18);
    EXPECT_EQ(rowTexts(m, 1), (QStringList{"序号", "名称", "单项工程", "甲", "单项工程", "乙", "丙", "单项工程", "丁"}));
    EXPECT_EQ(rowTexts(m, 2), (QStringList{"一", "  分部分项工程费", "10.00%", "10.00%", "3.33%", "-10.00%", "30.00%", "----", "----"}));
    EXPECT_EQ(rowTexts(m, 3).mid(2, 5), (QStringList{"0.00%", "0.00%", "0.00%", "0.00%", "0.00%"}));
    for (const QString &text : columnTexts(m, 8).mid(2))
        EXPECT_EQ(text, QStringLiteral("----"));
    EXPECT_EQ(m->data(m->index(2, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(2, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(2, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(tab.tableView()->rowSpan(0, 0), 2);
    EXPECT_EQ(tab.tableView()->columnSpan(0, 2), 7);
    // Every column 20 pixels wider than its contents.
    QTableView probe;
    probe.setStyleSheet(tab.tableView()->styleSheet());
    probe.setModel(m);
    probe.resizeColumnsToContents();
    for (int col = 0; col < m->columnCount(); ++col)
        EXPECT_EQ(tab.tableView()->columnWidth(col), probe.columnWidth(col) + 20) << col;
}

// A province folder with demonstration data: its tables, the cost-change titles of its first
// record, no unit amounts; a later project without such data computes its own again.
TEST_F(TaxReformCostTabsUi, DemonstrationTablesAndBack)
{
    const QString demo = QStringLiteral(R"({"models": {"demo": {"databases": [{"name": "DB", "tables": [
  {"name": "ZJBF", "fields": [{"name": "ID", "kind": "key"}, {"name": "A", "type": "string", "unicode": true},
    {"name": "B", "type": "string", "unicode": true}, {"name": "C", "type": "string", "unicode": true},
    {"name": "D", "type": "string", "unicode": true}],
   "columns": ["A", "B", "C", "D"],
   "rows": [["序号", "名称", "1号楼", "2号楼"], ["一", "分部;分项", "1.00%", "2.00%"]]},
  {"name": "ZJHZ", "fields": [{"name": "ID", "kind": "key"}, {"name": "A", "type": "string", "unicode": true},
    {"name": "B", "type": "string"}, {"name": "C", "type": "string"}],
   "columns": ["A", "B", "C"], "rows": [["示例", "1.00", "2.00"]]}]}]}},
 "outputs": [{"path": "Demo/Data.KTB", "model": "demo", "format": "binary"}]})");
    ASSERT_TRUE(app.write(demo)) << app.error().toStdString();
    YGZProject *own = handMade(QStringLiteral("北京"), QStringLiteral("BJ"), 100);
    addNodes(own->ygzModel(), {{"土建"}});
    addRow(own->ygzModel(), "SalesTax", {{"BidNodeID", 100}, {"Amount", 10000}, {"MaterialAmount_Fbfx", 10}});
    addRow(own->ygzModel(), "AddedTax", {{"BidNodeID", 100}, {"Amount", 9000}, {"MaterialAmount_Fbfx", 10}});
    YGZProject *shown = handMade(QStringLiteral("北京"), QStringLiteral("Demo"), 100);
    addNodes(shown->ygzModel(), {{"土建"}});

    TabZJHZ summary;
    TabZJBF change;
    summary.setProject(own);
    change.setProject(own);
    summary.setProject(shown);
    change.setProject(shown);
    QAbstractItemModel *s = summary.tableView()->model();
    QAbstractItemModelTester summaryTester(s, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(s->rowCount(), 3);
    EXPECT_EQ(rowTexts(s, 2), (QStringList{"示例", "1.00", "2.00", "", "", "", ""}));
    double yys = -1, zzs = -1;
    summary.getUnitAmount(yys, zzs);
    EXPECT_EQ(yys, 0);
    EXPECT_EQ(zzs, 0);
    QAbstractItemModel *c = change.tableView()->model();
    QAbstractItemModelTester changeTester(c, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(c->rowCount(), 3);
    EXPECT_EQ(rowTexts(c, 0), (QStringList{"序号", "名称", "平方米造价变化率", "平方米造价变化率"}));
    EXPECT_EQ(rowTexts(c, 1), (QStringList{"序号", "名称", "1号楼", "2号楼"}));
    EXPECT_EQ(rowTexts(c, 2), (QStringList{"一", "分部  分项 ", "1.00%", "2.00%"}));
    EXPECT_EQ(change.tableView()->columnSpan(0, 2), 2);
    QJsonObject json;
    change.toJson(json);
    EXPECT_EQ(json.value(QLatin1String("data")).toArray().size(), 1);
    EXPECT_EQ(json.value(QLatin1String("tableName")).toString(), QStringLiteral("造价变幅分析表"));
    grabTab(change, "zjbf-demo");

    summary.setProject(own);
    change.setProject(own);
    EXPECT_EQ(summary.tableView()->model()->rowCount(), 4);
    EXPECT_EQ(change.tableView()->model()->rowCount(), 18);
    summary.getUnitAmount(yys, zzs);
    EXPECT_EQ(yys, 100);
}

} // namespace taxreformcosttabs_test
